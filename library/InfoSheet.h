#pragma once

#include "library/LabelledField.h"
#include "library/SheetBase.h"
#include "library/SwatchButton.h"
#include "player/PlayerModel.h"

#include <memory>
#include <vector>

namespace orvanthe
{

/** "Edit info": a track's title, soloist, instrument, year and colour label, saved through the
    model's info prompt. Message thread only. */
class InfoSheet : public SheetBase
{
public:
    explicit InfoSheet (PlayerModel& model);
    ~InfoSheet() override;

    void paint (juce::Graphics&) override;
    void layoutBody (juce::Rectangle<int> area) override;
    int bodyHeight() const override;
    void focusFirst() override;

    /** Makes `label` the chosen colour and marks its swatch. */
    void chooseColour (int label);

    PlayerModel& model;
    LabelledField songField { "Song" };
    LabelledField soloistField { "Soloist" };
    LabelledField instrumentField { "Instrument" };
    LabelledField yearField { "Year (optional)" };
    std::vector<std::unique_ptr<SwatchButton>> swatches;
    juce::Rectangle<int> colourCaptionArea;
    int colour = 0;
};

} // namespace orvanthe
