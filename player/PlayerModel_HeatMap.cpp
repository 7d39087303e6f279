#include "player/PlayerModel.h"

#include "engine/PitchAnalyzer.h"
#include "player/HeatmapShift.h"
#include "player/LoopRules.h"

namespace orvanthe
{
namespace
{

/** Edits come in bursts (a drag, a row of key presses): only the last one is analysed. */
constexpr int heatmapDelayMilliseconds = 250;

/** What one analysis needs, copied on the message thread. */
struct HeatmapRequest
{
    int generation = 0;
    juce::File media;
    juce::Uuid trackId;
    EQSettings eq;
    double start = 0.0;
    double end = 0.0;
};

/** Scrolls the keyboard so that the strong notes of a new map sit in its middle. */
void centreKeyboard (PlayerModel& model)
{
    if (! model.heatmap || ! model.keyboardPitchToX || model.keyboardViewWidth <= 0.0)
        return;

    const auto centre = model.heatmap->hotCentreMidi();
    if (! centre)
        return;

    const auto scroll = HeatmapShift::centredScroll (
        model.keyboardPitchToX (*centre), model.keyboardViewWidth, model.keyboardScrollMax);
    if (scroll)
        model.scrollKeyboard (*scroll);
}

/** Takes a finished analysis unless something was scheduled since or another track was selected. */
void accept (PlayerModel& model, const HeatmapRequest& request, PitchHeatmap result)
{
    if (model.jobToken->heatmapGeneration != request.generation || model.selectedTrackID != request.trackId)
        return;

    model.rawHeatmap = std::move (result);
    model.refreshHeatmapPitch();
    centreKeyboard (model);
}

/** Runs the analysis on a worker, which reads only the request and the job token. */
void analyse (PlayerModel& model, const HeatmapRequest& request)
{
    model.pool.addJob (
        [token = model.jobToken, weak = juce::WeakReference<PlayerModel> (&model), request]() mutable
        {
            if (! token->alive || token->heatmapGeneration != request.generation)
                return;

            auto result = PitchAnalyzer::analyze (request.media, request.start, request.end, request.eq);
            juce::MessageManager::callAsync (
                [weak = std::move (weak), request = std::move (request), result = std::move (result)]() mutable
                {
                    if (auto* m = weak.get())
                        accept (*m, request, std::move (result));
                });
        });
}

} // namespace

void PlayerModel::scheduleHeatmap()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int generation = ++jobToken->heatmapGeneration;
    const auto track = selectedTrack();

    if (! heatmapEnabled || ! track || ! keyboardVisible || ! store->fileExists (*track) || ! loopA || ! loopB
        || *loopB - *loopA <= LoopRules::minimumLength)
    {
        rawHeatmap.reset();
        heatmap.reset();
        sendChangeMessage();
        return;
    }

    HeatmapRequest request { generation, store->mediaFile (*track), track->id, track->eq, *loopA, *loopB };
    juce::Timer::callAfterDelay (heatmapDelayMilliseconds,
        [weak = juce::WeakReference<PlayerModel> (this), request = std::move (request)]
        {
            // Superseded requests never reach the pool.
            if (auto* model = weak.get(); model != nullptr && model->jobToken->heatmapGeneration == request.generation)
                analyse (*model, request);
        });
}

void PlayerModel::refreshHeatmapPitch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (rawHeatmap)
        heatmap = HeatmapShift::shifted (*rawHeatmap, HeatmapShift::semitonesFor (semitones, cents));
    else
        heatmap.reset();

    sendChangeMessage();
}

} // namespace orvanthe
