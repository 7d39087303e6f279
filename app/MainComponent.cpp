#include "app/MainComponent.h"

#include "app/MainWindow.h"
#include "app/MediaKeys.h"
#include "app/OrvantheLookAndFeel.h"
#include "app/Theme.h"
#include "app/WindowAppearance.h"

namespace orvanthe
{

MainComponent::Layout MainComponent::layoutFor (int width, int height, bool notesPanelVisible)
{
    constexpr int margin = 10, sidebarWidth = 260, notesPanelWidth = 220;
    Layout layout;
    const int innerW = std::max (0, width - 2 * margin);
    const int innerH = std::max (0, height - 2 * margin);

    const int sidebarW = std::min (innerW, sidebarWidth);
    layout.sidebar = { margin, margin, sidebarW, innerH };
    int rest = innerW - sidebarW;
    const int gap = std::min (rest, margin);
    rest -= gap;

    if (notesPanelVisible)
    {
        const int panelW = std::min (rest, notesPanelWidth);
        layout.notesPanel = { innerW - panelW + margin, margin, panelW, innerH };
        rest -= panelW;
        rest -= std::min (rest, margin);
    }
    layout.waveformPanel = { sidebarW + gap + margin, margin, rest, innerH };
    layout.notesViewer = { margin, margin, innerW, innerH };

    const int a = std::min (innerW, notesPanelWidth);
    const int t = std::max (0, height - 22);
    layout.notesViewerBackButton
        = { innerW - a + 11, std::max (0, t - 74) + 1, std::max (0, a - 22), std::min (t, 40) };
    layout.overlays = { 0, 0, width, height };
    return layout;
}

juce::Point<int> MainComponent::minimumSize (bool notesPanelVisible, bool eqPanelVisible, bool keyboardVisible)
{
    return { notesPanelVisible ? 1080 : 850, 520 + (eqPanelVisible ? 181 : 0) + (keyboardVisible ? 85 : 0) };
}

MainComponent::MainComponent()
    : model (std::make_unique<PlayerModel> (nullptr))
{
    lastDarkMode = model->darkMode;
    lastNotesPanelVisible = model->notesPanelVisible;
    lastEQPanelVisible = model->eqPanelVisible;
    lastKeyboardVisible = model->keyboardVisible;
    model->addChangeListener (this);
    setWantsKeyboardFocus (true);
    setSize (1180, 760);
    setAppAppearanceDark (Theme::darkMode);
}

MainComponent::~MainComponent()
{
    model->removeChangeListener (this);
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updatePanels();
}

void MainComponent::updatePanels()
{
    auto& m = *model;
    auto* window = dynamic_cast<MainWindow*> (getTopLevelComponent());
    if (m.darkMode != lastDarkMode)
    {
        lastDarkMode = m.darkMode;
        if (auto* lookAndFeel = dynamic_cast<OrvantheLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            lookAndFeel->applyTheme();
        setAppAppearanceDark (Theme::darkMode);
        if (window != nullptr)
        {
            window->setBackgroundColour (Theme::windowBackground());
            window->repaint();
        }
        sendLookAndFeelChange();
        repaint();
    }

    if (m.notesPanelVisible != lastNotesPanelVisible || m.eqPanelVisible != lastEQPanelVisible
        || m.keyboardVisible != lastKeyboardVisible)
    {
        lastNotesPanelVisible = m.notesPanelVisible;
        lastEQPanelVisible = m.eqPanelVisible;
        lastKeyboardVisible = m.keyboardVisible;
        if (window != nullptr)
            window->applyResizeLimits();
        resized();
    }

    if (const auto track = m.selectedTrack())
        MediaKeys::setNowPlaying (m.playing, track->title, track->soloist);
    else
        MediaKeys::setNowPlaying (false, {}, {});
}

juce::Point<int> MainComponent::minimumSize() const
{
    return minimumSize (lastNotesPanelVisible, lastEQPanelVisible, lastKeyboardVisible);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::windowBackground());
}

void MainComponent::parentHierarchyChanged()
{
    if (isShowing())
        grabKeyboardFocus();
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    // Matched on the key code: X11 delivers Ctrl+letter as a control character.
    if (key.getKeyCode() == juce::KeyPress::F11Key && ! key.getModifiers().isAnyModifierKeyDown())
    {
        toggleNativeFullScreen (*this);
        return true;
    }
    if (key.getModifiers() == juce::ModifierKeys::ctrlModifier && (key.getKeyCode() == 'Q' || key.getKeyCode() == 'q'))
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
        return true;
    }
    return false;
}

} // namespace orvanthe
