#pragma once

#include "look/Controls.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The base of every modal sheet: a square panel with a title row, a body that the subclass
    lays out, and Cancel and a primary button at the bottom right. Return runs the primary
    action and Escape the cancel action, from the sheet itself or (through SheetKeys::wire) from
    any of its fields. A sheet never deletes itself: its actions change the player model, and the
    prompt overlay, told by `onAnswered`, replaces or removes it. Message thread only. */
class SheetBase : public juce::Component
{
public:
    SheetBase (const juce::String& title, int width);
    ~SheetBase() override;

    /** Places the subclass's children inside the body area. */
    virtual void layoutBody (juce::Rectangle<int> area) = 0;
    /** The height the body wants; the overlay adds the fixed frame of `frameHeight`. */
    virtual int bodyHeight() const = 0;
    /** Gives the keyboard focus to the first field; called once, right after the sheet is shown. */
    virtual void focusFirst();
    virtual bool hasTitleRule() const;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** The rectangle the title is drawn in; subclasses draw beside it. */
    juce::Rectangle<int> titleArea() const;

    /** Margins, title row, gap and button row around the body. */
    static constexpr int frameHeight = 18 + 26 + 12 + 22 + 18;

    std::function<void()> onPrimary;
    std::function<void()> onCancel;
    /** Run after either action, by a button, Return or Escape, within that click or key: the
        overlay takes a sheet the model no longer asks for off at once, so that the next key
        already reaches whatever comes after it. */
    std::function<void()> onAnswered;
    juce::String title; // the link-tool sheet retitles itself per step
    const int width;
    SmallButton cancelButton { "Cancel" };
    SmallButton primaryButton { "Save" };

private:
    /** Runs the primary or the cancel action (either may be empty), then `onAnswered`. */
    void answer (const std::function<void()>& action);
};

} // namespace orvanthe
