/*
 * Wraps a component as call-out content and watches whichever parent it is placed in. A parent
 * change moves the listener from the old parent to the new one; hiding that parent or destroying
 * the holder clears the model's flag.
 */
#include "views/SheetHolder.h"

namespace orvanthe
{

SheetHolder::SheetHolder (PlayerModel& model, std::unique_ptr<juce::Component> contentIn)
    : weakModel (&model)
    , content (std::move (contentIn))
{
    addAndMakeVisible (*content);
    // The holder takes its size from the content once, so the content must be sized before it is
    // passed in.
    setSize (content->getWidth(), content->getHeight());
}

SheetHolder::~SheetHolder()
{
    if (auto* parent = callOut.getComponent())
        parent->removeComponentListener (this);
    closeFlag();
}

void SheetHolder::resized()
{
    content->setBounds (getLocalBounds());
}

void SheetHolder::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    if (parent == callOut.getComponent())
        return;
    if (auto* previous = callOut.getComponent())
        previous->removeComponentListener (this);
    callOut = parent;
    if (parent != nullptr)
        parent->addComponentListener (this);
}

void SheetHolder::componentVisibilityChanged (juce::Component& component)
{
    if (! component.isVisible())
        closeFlag();
}

void SheetHolder::closeFlag()
{
    if (auto* m = weakModel.get())
        m->setCheatSheetOpen (false);
}

} // namespace orvanthe
