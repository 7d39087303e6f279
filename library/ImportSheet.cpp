/*
 * Lists the staged imports as editable rows in a viewport and hands the result to the model. The
 * constructor copies each staged item into a row, and typed text stays in that row's editors. The
 * primary action collects edited() from the rows in staged order and commits them as one list;
 * cancelling goes to the model without reading the rows.
 */
#include "library/ImportSheet.h"

#include "look/AppFonts.h"
#include "look/Theme.h"
#include "library/SheetKeys.h"

#include <algorithm>

namespace orvanthe
{

namespace
{
// False for an empty File, a missing path and a folder; fileLine then names the source.
bool isExistingFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}
} // namespace

ImportSheet::Row::Row (const StagedImport& staged)
    : item (staged)
{
    for (auto* field : { &titleField, &soloistField, &instrumentField })
        addAndMakeVisible (*field);
    // Passing false sends no change message, since filling in the staged values is not an edit by
    // the user.
    titleField.editor.setText (item.title, false);
    soloistField.editor.setText (item.soloist, false);
    instrumentField.editor.setText (item.instrument, false);
}

ImportSheet::Row::~Row() = default;

juce::String ImportSheet::Row::fileLine() const
{
    return isExistingFile (item.video)
        ? item.video.getFileName() + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  audio + video"))
        : item.source.getFileName();
}

StagedImport ImportSheet::Row::edited() const
{
    // Starts from the whole staged item, so what the row cannot edit, such as the source and the
    // duration, passes through unchanged.
    auto result = item;
    result.title = titleField.editor.getText();
    result.soloist = soloistField.editor.getText();
    result.instrument = instrumentField.editor.getText();
    return result;
}

void ImportSheet::Row::resized()
{
    // The fields are placed from the right and the title gets what remains, so it is the first to
    // shrink. In a row 558 px wide, iw is 522: the instrument starts at 430, the soloist at 272,
    // and the title runs from 18 to 264.
    const int iw = std::max (getWidth() - 36, 0);
    const int fh = std::min (std::max (getHeight(), 28) - 28, 36);
    int rest = iw;
    int right = 18 + iw;

    const int instrumentWidth = std::min (rest, 110);
    instrumentField.setBounds (right - instrumentWidth, 28, instrumentWidth, fh);
    rest -= instrumentWidth;
    right -= instrumentWidth;
    const int gap1 = std::min (rest, 8);
    rest -= gap1;
    right -= gap1;

    const int soloistWidth = std::min (rest, 150);
    soloistField.setBounds (right - soloistWidth, 28, soloistWidth, fh);
    rest -= soloistWidth;
    rest -= std::min (rest, 8);

    titleField.setBounds (18, 28, rest, fh);
}

void ImportSheet::Row::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int th = h < 10 ? 0 : std::min (h - 9, 13);
    const int iw = std::max (w - 36, 0);
    const int durationWidth = std::min (iw, 40);

    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    g.drawText (PlayerModel::timeString (item.duration), 18 + iw - durationWidth, 9, durationWidth, th,
        juce::Justification::centredRight, false);
    g.drawText (fileLine(), 18, 9, iw - durationWidth, th, juce::Justification::centredLeft, true);

    g.setColour (Theme::ink().withAlpha ((juce::uint8) 0x26));
    g.fillRect (0, h - 1, w, 1);
}

ImportSheet::ImportSheet (PlayerModel& playerModel)
    : SheetBase (playerModel.importSheetTitle.isNotEmpty() ? playerModel.importSheetTitle : "Name these files", 560)
    , model (playerModel)
{
    primaryButton.text = "Add";
    primaryButton.repaint();

    addAndMakeVisible (viewport);
    // Passing false leaves ownership here: content is a member, and the viewport must not delete
    // it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setWantsKeyboardFocus (false);

    for (const auto& staged : model.stagedImports.value_or (std::vector<StagedImport> {}))
    {
        // Rows live on the heap because content keeps pointers to its children, which must not
        // move when the vector grows.
        auto row = std::make_unique<Row> (staged);
        for (auto* field : { &row->titleField, &row->soloistField, &row->instrumentField })
            SheetKeys::wire (field->editor, *this);
        content.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }

    onPrimary = [this]
    {
        std::vector<StagedImport> items;
        for (const auto& row : rows)
            items.push_back (row->edited());
        model.commitStagedImports (items);
    };
    onCancel = [this] { model.cancelStagedImports(); };
}

ImportSheet::~ImportSheet()
{
    // Rows leave content, and content leaves the viewport, while both parents are still alive.
    while (! rows.empty())
        rows.pop_back();
    viewport.setViewedComponent (nullptr, false);
}

bool ImportSheet::hasTitleRule() const
{
    return true;
}

int ImportSheet::bodyHeight() const
{
    // None or one row gets 120 px. From two on the height follows the rows, 370 for five, until
    // the cap: six would need 444 and scroll within 420.
    return rows.size() < 2 ? 120 : std::min (rowHeight * (int) rows.size(), 420);
}

void ImportSheet::layoutBody (juce::Rectangle<int> area)
{
    const int w = getWidth();
    viewport.setBounds (1, area.getY(), std::max (w - 2, 0), area.getHeight());
    const int total = rowHeight * (int) rows.size();
    // When the rows fit, content fills the viewport. Otherwise it is 8 px narrower, 550 instead of
    // 558 at w = 560, which leaves a strip at the right for the vertical scroll bar.
    if (total <= area.getHeight())
        content.setSize (std::max (w - 2, 0), area.getHeight());
    else
        content.setSize (std::max (w, 2) - 10, total);
    // Must follow the sizing of content, whose width the rows take.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, rowHeight * (int) i, content.getWidth(), rowHeight);
}

void ImportSheet::focusFirst()
{
    // The sheet may have no rows, and front() on an empty vector is undefined.
    if (! rows.empty())
        rows.front()->titleField.editor.grabKeyboardFocus();
}

void ImportSheet::paint (juce::Graphics& g)
{
    SheetBase::paint (g);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    g.drawText (juce::String ((int) rows.size()) + " to add", titleArea(), juce::Justification::centredRight, false);

    g.setColour (Theme::line());
    // The two rules lie just outside the viewport, because children paint after their parent and
    // would cover them.
    const auto list = viewport.getBounds();
    g.fillRect (1, list.getY() - 1, std::max (getWidth() - 2, 0), 1);
    g.fillRect (1, list.getBottom(), std::max (getWidth() - 2, 0), 1);
}

} // namespace orvanthe
