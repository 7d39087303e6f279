#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The list of keyboard shortcuts and mouse gestures, keys in bold on the left. The rows are
    fixed when it is built. Shown in a call-out, which holds the keys while it is up: there ?
    and Escape close it. Message thread only. */
class CheatSheetView : public juce::Component, private juce::KeyListener
{
public:
    explicit CheatSheetView (bool pauseInPlace);
    ~CheatSheetView() override;

    /** Takes the call-out showing the sheet down now, not at the next message, so that a key
        typed straight after already reaches the window under it; then runs `onClose`. */
    void close();

    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    std::vector<std::pair<juce::String, juce::String>> rows;
    int keysWidth = 92;
    /** Run by `close`; the root view clears the model's flag here. */
    std::function<void()> onClose;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

    juce::Component::SafePointer<juce::CallOutBox> callOut; // the one it listens to, not owned
};

} // namespace orvanthe
