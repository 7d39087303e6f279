#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvanthe
{

/** The cheat-sheet call-out's content: holds the sheet and clears the model's open flag when the
    call-out goes away, if the model still exists, so the next refresh drops the popup and
    un-toggles the help button. Message thread only. */
class SheetHolder : public juce::Component
{
public:
    SheetHolder (PlayerModel& model, std::unique_ptr<juce::Component> content);
    ~SheetHolder() override;

    void resized() override;

private:
    juce::WeakReference<PlayerModel> weakModel;
    std::unique_ptr<juce::Component> content;
};

} // namespace orvanthe
