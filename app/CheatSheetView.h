#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The list of keyboard shortcuts and mouse gestures, keys in bold on the left. The rows are
    fixed when it is built. Message thread only. */
class CheatSheetView : public juce::Component
{
public:
    explicit CheatSheetView (bool pauseInPlace);
    ~CheatSheetView() override;

    void paint (juce::Graphics& g) override;

    std::vector<std::pair<juce::String, juce::String>> rows;
    int keysWidth = 92;
};

} // namespace orvanthe
