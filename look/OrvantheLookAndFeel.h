#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvanthe
{

/** The look of JUCE's stock components (popup menus and the in-window menu bar, text editors,
    labels, scrollbars, text buttons, combo boxes, alert windows, tooltips, call-out boxes, and the
    file chooser's window, list, path and file boxes): flat rounded shapes in the theme's colours
    with the program's fonts. Its colour table is a copy of the palette; applyTheme rewrites it
    after every theme change. Message thread only. */
class OrvantheLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvantheLookAndFeel();
    ~OrvantheLookAndFeel() override;

    /** Writes the JUCE colour ids this look uses from the current palette. */
    void applyTheme();

    /** Whether pop-up windows (menus, tooltips, call-outs) may have rounded corners that show
        what lies below, given the window that owns the compositing manager's selection (0 for
        none): only a compositing manager blends a window's transparent pixels. Without one the
        X server shows them black, or as whatever was drawn there before. */
    static bool roundedPopups (unsigned long compositingManager);

    /** Tells the look which window owns the compositing manager's selection (0 for none); pop-ups
        opened later follow. Until told, pop-ups are opaque and square. */
    void setCompositingManager (unsigned long owner);

    /** Gives a pop-up window the opacity its shape needs: see-through only when rounded. Menus
        get it from preparePopupMenuWindow; the owner of a tooltip window calls it. */
    void preparePopupWindow (juce::Component& window);

    bool areScrollbarButtonsVisible() override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (
        juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawAlertBox (
        juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
        bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
        const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
        int& idealWidth, int& idealHeight) override;

    void drawMenuBarBackground (
        juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
        bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
        int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** A window JUCE draws without a title bar of the system's (the file chooser's) is a panel
        of its own: the window background, edged in the line colour. */
    void fillResizableWindowBackground (
        juce::Graphics&, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&) override;

    juce::AttributedString createFileChooserHeaderText (
        const juce::String& title, const juce::String& instructions) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
        juce::FilePreviewComponent*, juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox,
        juce::Button* goUpButton) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
        juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
        bool isDirectory, bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    juce::Rectangle<int> getTooltipBounds (
        const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

private:
    /** A pop-up's panel: rounded with `corner` while pop-ups are rounded, else square. */
    void drawPopupPanel (juce::Graphics&, float width, float height, float corner) const;

    bool rounded = false;
};

} // namespace orvanthe
