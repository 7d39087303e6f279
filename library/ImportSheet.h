#pragma once

#include "library/LabelledField.h"
#include "library/SheetBase.h"
#include "player/PlayerModel.h"

#include <memory>
#include <vector>

namespace orvanthe
{

/** The naming sheet of staged imports: one row per file with its title, soloist and
    instrument; "Add" hands the edited rows to the model, which copies them into the library.
    Message thread only. */
class ImportSheet : public SheetBase
{
public:
    /** One staged file. */
    class Row : public juce::Component
    {
    public:
        explicit Row (const StagedImport& staged);
        ~Row() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The video's name with "audio + video" while the video file exists, else the source's name. */
        juce::String fileLine() const;
        /** The staged item with the texts typed into the row (not trimmed). */
        StagedImport edited() const;

        const StagedImport item;
        LabelledField titleField { "Title" };
        LabelledField soloistField { "Soloist" };
        LabelledField instrumentField { "Instrument" };
    };

    static constexpr int rowHeight = 74;

    explicit ImportSheet (PlayerModel& model);
    ~ImportSheet() override;

    void paint (juce::Graphics&) override;
    void layoutBody (juce::Rectangle<int> area) override;
    int bodyHeight() const override;
    void focusFirst() override;
    bool hasTitleRule() const override;

    PlayerModel& model;
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<Row>> rows;
};

} // namespace orvanthe
