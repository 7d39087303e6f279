#include "views/SheetHolder.h"

namespace orvanthe
{

SheetHolder::SheetHolder (PlayerModel& model, std::unique_ptr<juce::Component> contentIn)
    : weakModel (&model)
    , content (std::move (contentIn))
{
    addAndMakeVisible (*content);
    setSize (content->getWidth(), content->getHeight());
}

SheetHolder::~SheetHolder()
{
    if (auto* m = weakModel.get())
        m->setCheatSheetOpen (false);
}

void SheetHolder::resized()
{
    content->setBounds (getLocalBounds());
}

} // namespace orvanthe
