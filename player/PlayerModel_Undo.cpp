#include "player/PlayerModel.h"

namespace orvanthe
{
namespace
{
constexpr std::size_t undoDepth = 25;
} // namespace

void PlayerModel::pushUndo (const juce::String& label, std::function<void()> undo, std::function<void()> commit)
{
    JUCE_ASSERT_MESSAGE_THREAD
    undoSteps.push_back ({ label, std::move (undo), std::move (commit) });

    while (undoSteps.size() > undoDepth)
    {
        // Out of the history before its commit runs, so a commit that reaches the model finds it settled.
        auto oldest = std::move (undoSteps.front());
        undoSteps.erase (undoSteps.begin());
        if (oldest.commit)
            oldest.commit();
    }
}

void PlayerModel::undoLast()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (undoSteps.empty())
        return;

    auto step = std::move (undoSteps.back());
    undoSteps.pop_back();
    if (step.undo)
        step.undo();
    sendChangeMessage();
}

} // namespace orvanthe
