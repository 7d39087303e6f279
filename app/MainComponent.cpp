#include "app/MainComponent.h"

#include "app/MainWindow.h"
#include "app/MediaKeys.h"
#include "look/OrvantheLookAndFeel.h"
#include "look/Theme.h"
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

MainComponent::MainComponent (std::unique_ptr<LibraryStore> store, std::optional<bool> recordingAvailable)
    : model (std::make_unique<PlayerModel> (std::move (store)))
{
    // The model keeps the setting; the look follows it from here. The views take their fields'
    // colours from the theme as they are built, so it is the library's before the first of them.
    lastDarkMode = model->darkMode;
    Theme::darkMode = lastDarkMode;
    sidebar = std::make_unique<Sidebar> (
        *model, recordingAvailable.has_value() ? *recordingAvailable : model->recordingAvailable());
    waveformPanel = std::make_unique<WaveformPanel> (*model);
    notesPanel = std::make_unique<NotesPanel> (*model);
    promptOverlay = std::make_unique<PromptOverlay> (*model, sidebar->recordRow != nullptr);
    addAndMakeVisible (*sidebar);
    addAndMakeVisible (*waveformPanel);
    waveformPanel->cheatSheetContent = [this] (bool pauseInPlace)
    {
        auto view = std::make_unique<CheatSheetView> (pauseInPlace);
        view->onClose = [this]
        {
            model->setCheatSheetOpen (false);
            handKeysBack();
        };
        cheatSheet = view.get();
        return view;
    };
    addChildComponent (*notesPanel);
    notesViewer = std::make_unique<NotesViewer> (*model);
    addChildComponent (*notesViewer);
    addChildComponent (*promptOverlay);
    dropOverlay = std::make_unique<DropOverlay>();
    addChildComponent (*dropOverlay);

    lastNotesPanelVisible = model->notesPanelVisible;
    lastEQPanelVisible = model->eqPanelVisible;
    lastKeyboardVisible = model->keyboardVisible;
    notesPanel->setVisible (model->notesPanelVisible);
    model->addChangeListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    setWantsKeyboardFocus (true);
    // It fills its whole area, so the window need not fill it first: a full-window fill less
    // on every paint that covers the content.
    setOpaque (true);
    addMouseListener (this, true);
    setSize (1180, 760);
    setAppAppearanceDark (Theme::darkMode);
}

MainComponent::~MainComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (this);
    model->removeChangeListener (this);
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updatePanels();
}

bool MainComponent::anySheetPending() const
{
    const auto& m = *model;
    return m.notePrompt || m.groupPrompt || m.noteGroupPrompt || m.infoPrompt || m.stagedImports || m.pendingDelete
           || m.pendingNoteDelete || m.linkToolPrompt;
}

void MainComponent::applyTheme()
{
    if (auto* lookAndFeel = dynamic_cast<OrvantheLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        lookAndFeel->applyTheme();
    setAppAppearanceDark (Theme::darkMode);
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()))
    {
        window->setBackgroundColour (Theme::windowBackground());
        window->setOpaque (true);
        window->repaint();
    }
    sendLookAndFeelChange();

    // Text fields keep the colours they were given, so they are told again.
    auto& search = sidebar->searchBox;
    search.setColour (juce::TextEditor::textColourId, Theme::ink());
    search.applyColourToAllText (Theme::ink());
    search.setTextToShowWhenEmpty ("Search", Theme::inkMuted());
    sidebar->clearButton.colour = Theme::inkMuted();
    sidebar->sortButton.colour = Theme::inkMuted();
    sidebar->linkField.themeChanged();
    sidebar->repaint();
    notesPanel->applyTheme();
    notesPanel->repaint();
    notesViewer->applyTheme();
    notesViewer->repaint();
    repaint();

    // Windows of their own, the about window among them, draw in the theme of the moment.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        desktop.getComponent (i)->repaint();
}

void MainComponent::updatePanels()
{
    auto& m = *model;
    if (m.darkMode != lastDarkMode)
    {
        lastDarkMode = m.darkMode;
        Theme::darkMode = lastDarkMode;
        applyTheme();
    }

    const bool notesPanelChanged = m.notesPanelVisible != lastNotesPanelVisible;
    if (notesPanelChanged)
    {
        lastNotesPanelVisible = m.notesPanelVisible;
        notesPanel->setVisible (m.notesPanelVisible);
    }

    if (notesPanelChanged || m.eqPanelVisible != lastEQPanelVisible || m.keyboardVisible != lastKeyboardVisible)
    {
        lastEQPanelVisible = m.eqPanelVisible;
        lastKeyboardVisible = m.keyboardVisible;
        if (auto* window = dynamic_cast<MainWindow*> (getTopLevelComponent()))
            window->applyResizeLimits();
        resized();
    }

    if (m.notesViewerOpen != lastNotesViewerOpen)
    {
        lastNotesViewerOpen = m.notesViewerOpen;
        notesViewer->setVisible (m.notesViewerOpen);
        if (m.notesViewerOpen)
            notesViewer->toFront (false);
        promptOverlay->toFront (false);
        if (isShowing())
            grabKeyboardFocus();
    }

    // A sheet raised meanwhile (files handed over by a second launch) needs the keys, which the
    // cheat sheet's call-out holds while it is up.
    if (anySheetPending())
        if (auto* sheet = cheatSheet.getComponent())
            sheet->close();

    notesViewer->refresh();
    sidebar->refresh();
    waveformPanel->refresh();
    // The cheat sheet's call-out takes only the window system's focus; a call-out dismissed because
    // the user went to another program gives nothing back.
    if (lastCheatSheetOpen && ! m.cheatSheetOpen && juce::Process::isForegroundProcess())
        handKeysBack();
    lastCheatSheetOpen = m.cheatSheetOpen;
    notesPanel->refresh();
    promptOverlay->update();

    if (const auto track = m.selectedTrack())
        MediaKeys::setNowPlaying (m.playing, track->title, track->soloist);
    else
        MediaKeys::setNowPlaying (false, {}, {});
    repaint();
}

juce::Point<int> MainComponent::minimumSize() const
{
    return minimumSize (lastNotesPanelVisible, lastEQPanelVisible, lastKeyboardVisible);
}

void MainComponent::setRecordingAvailable (bool available)
{
    sidebar->setRecordingAvailable (available);
    promptOverlay->setRecordingAvailable (available);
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

void MainComponent::globalFocusChanged (juce::Component* focused)
{
    // Whatever closes with the focus inside it (a sheet and its text field, the about or a licence
    // window) leaves the focus with nobody, and so does a search field that lets go of it with
    // Escape: keys would go nowhere until a click. The key map takes them back here, in one
    // place; a pending sheet gets them on from focusGained. Not when the user went to another
    // program: the last holder is still shown there, and neither this program nor its window
    // has the keys any more.
    auto* previous = lastFocused.getComponent();
    const bool closed = hadFocus && (previous == nullptr || ! previous->isShowing());
    const bool inFront = juce::Process::isForegroundProcess()
        || (previous != nullptr && previous->getPeer() != nullptr && previous->getPeer()->isFocused());
    lastFocused = focused;
    hadFocus = focused != nullptr;
    if (focused == nullptr && (closed || inFront))
        handKeysBack();
}

void MainComponent::handKeysBack()
{
    if (! isShowing())
        return;
    // A window or call-out that had the window system's focus leaves it with nobody when it goes,
    // and without a window manager no one gives it back to this window.
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
    grabKeyboardFocus();
}

void MainComponent::focusGained (FocusChangeType)
{
    // A sheet raised before the window had the focus (files on the command line) could not take
    // it then; the window's focus goes to the sheet as soon as the window gets it.
    if (auto* sheet = promptOverlay->sheet.get(); sheet != nullptr && promptOverlay->isVisible())
    {
        sheet->focusFirst();
        if (! sheet->hasKeyboardFocus (true))
            sheet->grabKeyboardFocus();
    }
}

void MainComponent::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight(), lastNotesPanelVisible);
    sidebar->setBounds (layout.sidebar);
    waveformPanel->setBounds (layout.waveformPanel);
    notesPanel->setBounds (layout.notesPanel);
    notesViewer->setBounds (layout.notesViewer);
    if (notesViewer->backAnchor != layout.notesViewerBackButton)
    {
        notesViewer->backAnchor = layout.notesViewerBackButton;
        notesViewer->resized();
    }
    promptOverlay->setBounds (layout.overlays);
    dropOverlay->setBounds (layout.overlays);
}

bool MainComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return std::any_of (files.begin(), files.end(), [] (const juce::String& path) { return DropOverlay::isImportable (path); });
}

void MainComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    dropOverlay->fileCount = DropOverlay::importableCount (files);
    dropOverlay->setVisible (true);
    dropOverlay->toFront (false);
    dropOverlay->repaint();
}

void MainComponent::fileDragExit (const juce::StringArray&)
{
    dropOverlay->setVisible (false);
}

void MainComponent::filesDropped (const juce::StringArray& files, int, int)
{
    dropOverlay->setVisible (false);
    std::vector<juce::File> dropped;
    for (const auto& path : files)
        dropped.emplace_back (path);
    model->importFiles (dropped);
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    if (anySheetPending())
        return;
    // A click outside a focused text field gives the keys back to the key map.
    auto* editor = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    if (editor != nullptr && e.eventComponent != editor && ! editor->isParentOf (e.eventComponent))
        grabKeyboardFocus();
}

} // namespace orvanthe
