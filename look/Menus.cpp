#include "look/Menus.h"

#include "look/Theme.h"

namespace orvanthe
{
namespace
{

/** The nine swatches of a colour-label picker inside a popup menu. */
class SwatchRow : public juce::PopupMenu::CustomComponent
{
public:
    SwatchRow (int currentLabel, std::optional<juce::Colour> zero, std::function<void (int)> pick)
        : juce::PopupMenu::CustomComponent (false)
        , current (currentLabel)
        , zeroColour (zero)
        , onPick (std::move (pick))
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        idealWidth = 218;
        idealHeight = 26;
    }

    void paint (juce::Graphics& g) override
    {
        for (int k = 0; k <= 8; ++k)
            g.drawImageAt (Theme::swatchImage (k, k == current, zeroColour), 12 + 22 * k, 4);
        if (hoverIndex >= 0)
        {
            g.setColour (Theme::ink());
            g.drawRoundedRectangle ((float) (22 * hoverIndex) + 10.5f, 2.5f, 21.0f, 21.0f, 4.0f, 1.0f);
        }
    }

    void mouseMove (const juce::MouseEvent& e) override
    {
        const auto index = swatchAt (e.getPosition());
        if (index == hoverIndex)
            return;
        hoverIndex = index;
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        hoverIndex = -1;
        repaint();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        const auto index = swatchAt (e.getPosition());
        if (index < 0)
            return;

        // Closing the menu may delete this row (inside a sub-menu it always does).
        const auto pick = onPick;
        const auto picked = index == current ? 0 : index;
        const auto windows = openMenuWindows();
        triggerMenuItem();
        // JUCE leaves the top menu window on screen until its modal state is wound up
        // asynchronously; the pick must find the whole menu gone.
        for (const auto& window : windows)
            if (window != nullptr)
                window->setVisible (false);
        if (pick)
            pick (picked);
    }

private:
    int current;
    std::optional<juce::Colour> zeroColour;
    std::function<void (int)> onPick;
    int hoverIndex = -1;

    int swatchAt (juce::Point<int> p) const
    {
        if (p.x < 0 || p.x > 207 || p.y > getHeight())
            return -1;
        return (p.x - 10) / 22; // truncated toward zero: 0 to 31 is swatch 0
    }

    /** The windows of the menu holding this row: its own, and the menu windows stacked modally
        below it, down to the top-level one. */
    std::vector<juce::Component::SafePointer<juce::Component>> openMenuWindows()
    {
        std::vector<juce::Component::SafePointer<juce::Component>> windows { getTopLevelComponent() };
        for (int i = 0; i < juce::Component::getNumCurrentlyModalComponents(); ++i)
        {
            auto* modal = juce::Component::getCurrentlyModalComponent (i);
            if (modal == nullptr || modal->getName() != "menu")
                break;
            windows.emplace_back (modal);
        }
        return windows;
    }
};

} // namespace

bool Menus::isPopupClick (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown();
}

juce::PopupMenu::Options Menus::atMouse()
{
    const auto p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    return juce::PopupMenu::Options().withTargetScreenArea ({ juce::roundToInt (p.x), juce::roundToInt (p.y), 1, 1 });
}

void Menus::addColorSwatchRow (
    juce::PopupMenu& menu, int current, std::optional<juce::Colour> zeroColour, std::function<void (int)> onPick)
{
    menu.addCustomItem (
        1, std::make_unique<SwatchRow> (current, zeroColour, std::move (onPick)), nullptr, juce::String());
}

} // namespace orvanthe
