/*
 * Ends the program after a last save. A user's quit and a session's end both run save() and come
 * to finish(), which calls `quit` once at most. When the user's save fails, ask() shows the alert
 * and returns at once; the answer arrives later in answered(), or savedAgain() ends the wait. A
 * non-null `alert` means a question is open.
 */
#include "app/LastSave.h"

#include <utility>

namespace orvanthe
{
namespace
{

const juce::String whatIsLost = "The changes made since the library was last saved are lost if Orvanthe quits now.";

} // namespace

LastSave::LastSave (PlayerModel& m, juce::Component& w, std::function<void()> q)
    : model (m)
    , window (w)
    , quit (std::move (q))
{
    model.store->addListener (this);
}

LastSave::~LastSave()
{
    model.store->removeListener (this);
}

bool LastSave::save()
{
    // The position goes first so that the save after it can include it.
    model.persistPosition();
    model.store->saveNow();
    return ! model.store->saveFailed();
}

void LastSave::userQuits()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (alert != nullptr)
    {
        alert->toFront (true);
        return;
    }
    if (save())
        finish();
    else
        ask (model.store->saveProblem());
}

void LastSave::sessionEnds (std::ostream& errors)
{
    JUCE_ASSERT_MESSAGE_THREAD
    alert = nullptr;
    // The alert is gone by now, so a savedAgain() during this save would return early and leave
    // the ending to finish() below.
    if (! save())
    {
        const auto document = model.store->root().getChildFile ("library.json");
        errors << "Orvanthe was ended before the library could be saved, so the changes made since it was last saved "
                  "are lost. "
               << model.store->saveProblem() << " (" << document.getFullPathName() << ")" << std::endl;
    }
    finish();
}

void LastSave::savedAgain()
{
    // What the alert warns of can no longer happen: end as the user asked.
    if (alert == nullptr || done)
        return;
    alert = nullptr;
    finish();
}

void LastSave::ask (const juce::String& text)
{
    // A failed retry comes back here with the alert still alive, so only its text and modal state
    // are renewed.
    if (alert == nullptr)
    {
        alert = std::make_unique<juce::AlertWindow> (
            "Your changes are not saved", "", juce::MessageBoxIconType::WarningIcon, &window);
        alert->addButton ("Try Again", TryAgain, juce::KeyPress (juce::KeyPress::returnKey));
        alert->addButton ("Quit Without Saving", QuitWithoutSaving);
    }
    alert->setMessage (text + "\n\n" + whatIsLost);
    // The alert outlives every answer it gives; one taken from a deleted alert is dropped.
    alert->enterModalState (true,
        juce::ModalCallbackFunction::create (
            [this, asked = juce::Component::SafePointer<juce::AlertWindow> (alert.get())] (int answer)
            {
                if (asked != nullptr)
                    answered (answer);
            }),
        false);
}

void LastSave::answered (int answer)
{
    switch (answer)
    {
        case TryAgain:
            if (save())
                finish();
            else
                ask ("Tried again at " + juce::Time::getCurrentTime().formatted ("%H:%M:%S") + ". "
                    + model.store->saveProblem());
            break;
        case QuitWithoutSaving:
            finish();
            break;
        default:
            alert = nullptr;
            break;
    }
}

void LastSave::finish()
{
    // Two paths can get here for one quit, such as savedAgain() during a retry and then
    // answered(). The flag is set before `quit` runs, so a call from inside it stops here too.
    if (std::exchange (done, true))
        return;
    quit();
}

} // namespace orvanthe
