#pragma once

#include "links/LinkRouting.h"
#include "look/Controls.h"
#include "look/ProgressEasing.h"
#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The sidebar's box for a web link: a text box while idle; while a link import runs, its status
    line with an eased progress rail and a cancel button. Message thread only; the cancel
    button only stores into the model's atomic cancel flag. */
class LinkField : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    using Route = links::Route;

    explicit LinkField (PlayerModel& model);
    ~LinkField() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void submit();
    void refresh();
    void themeChanged();

    /** Fills the text box from the clipboard and submits it. */
    void pasteAndGo();

    /** The first menu item's label and whether it can be chosen. */
    static std::pair<juce::String, bool> updateItem (bool toolFound);

    juce::TextEditor editor;
    PlayerModel& model;
    IconButton cancelButton { Icon::Clear, 12.0f, 1.0f };
    ProgressEasing rail; // ticked every 33 ms while a link import runs

private:
    void timerCallback() override;
};

} // namespace orvanthe
