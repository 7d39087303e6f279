#pragma once

#include "app/Acknowledgements.h"
#include "look/Controls.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace orvanthe
{

/** The about window's content: logo, name, version and tagline, then the libraries and typefaces
    the program is built with; a click on one opens its licence text. Follows the theme at every
    paint. Message thread only. */
class AboutView : public juce::Component
{
public:
    /** One acknowledgement; its click opens the licence text in a dialog of its own, once the
        click has been handled, unless a licence is open by then. */
    class AckRow : public FlatButtonBase
    {
    public:
        explicit AckRow (Acknowledgement acknowledgement);
        ~AckRow() override;
        void paint (juce::Graphics& g) override;

        const Acknowledgement acknowledgement;
    };

    /** The switch for automatic update checks; made only where update checks are set up. */
    class AutoUpdateRow : public FlatButtonBase
    {
    public:
        AutoUpdateRow();
        ~AutoUpdateRow() override;
        void paint (juce::Graphics& g) override;

        bool on = false;
    };

    /** Sizes itself for its rows. */
    AboutView();
    ~AboutView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The height for `rows` acknowledgements, with or without the auto-update row. */
    static int heightFor (int rows, bool withAutoUpdateRow);

    /** Opens the licence text of `acknowledgement` in a dialog that lives on its own until it is
        dismissed, and then gives the keys back to `opener`'s window if it is still there (the
        window manager would, where there is one); returns the dialog. */
    static juce::DialogWindow* showLicence (const Acknowledgement& acknowledgement, juce::Component* opener = nullptr);

    static constexpr int width = 380;

    std::vector<std::unique_ptr<AckRow>> rows;
    std::unique_ptr<AutoUpdateRow> autoUpdateRow;
    std::unique_ptr<juce::Drawable> logo;

private:
    juce::Colour logoInk; // the colour the logo's black parts carry now
};

} // namespace orvanthe
