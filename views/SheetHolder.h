#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvanthe
{

/** The cheat-sheet call-out's content: holds the sheet and clears the model's open flag as soon as
    the call-out is hidden (a click outside or Escape hides it at once and deletes it later) or
    goes away, if the model still exists, so the next refresh drops the popup and un-toggles the
    help button instead of taking the hidden call-out for a closed one the flag wants open again.
    Message thread only. */
class SheetHolder : public juce::Component, private juce::ComponentListener
{
public:
    SheetHolder (PlayerModel& model, std::unique_ptr<juce::Component> content);
    ~SheetHolder() override;

    void resized() override;
    void parentHierarchyChanged() override;

private:
    void componentVisibilityChanged (juce::Component& component) override;
    void closeFlag();

    juce::WeakReference<PlayerModel> weakModel;
    std::unique_ptr<juce::Component> content;
    juce::Component::SafePointer<juce::Component> callOut; // the parent it listens to, not owned
};

} // namespace orvanthe
