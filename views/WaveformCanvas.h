#pragma once

#include "player/PlayerModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

namespace orvanthe
{

/** The central surface of the player: the selected track's waveform at the current zoom with
    the loop, notes, markers, return point and playhead over it, or the live level columns while
    a system recording runs. It keeps no player state: every paint reads the model afresh and
    every gesture calls a model operation; only the waveform geometry is cached, per view.

    Drawing lives in WaveformCanvas.cpp, pointer handling in WaveformCanvas_Gestures.cpp and
    the context menu in WaveformCanvas_Menu.cpp. Message thread only. */
class WaveformCanvas : public juce::Component, public PlayerModel::Listener, public juce::SettableTooltipClient
{
public:
    enum class DragMode : int
    {
        None = 0,
        Press = 1,
        PressInLoop = 2,
        Select = 3,
        LoopStart = 4,
        LoopEnd = 5,
        MoveLoop = 6,
        Marker = 7,
        LoopPlayButton = 8
    };

    enum class CursorKind : int
    {
        Normal = 0,
        ResizeEdge = 1,
        PointingHand = 2,
        LoopHover = 3,
        LoopDrag = 4
    };

    /** What a cached drawing was built for. */
    struct DrawingKey
    {
        std::optional<juce::Uuid> trackId;
        double viewStart = 0.0;
        double viewSpan = 0.001;
        int width = 0;
        int height = 0;
        int pyramidSamples = 0;
        int peakBins = 0;

        bool operator== (const DrawingKey& other) const;
        bool operator!= (const DrawingKey& other) const { return ! (*this == other); }
    };

    /** The waveform geometry of one view; colours are applied while painting. */
    struct Drawing
    {
        bool smooth = false; // a curve through samples, else a filled min/max envelope
        juce::Path envelope;
        juce::Path curve;
        std::optional<juce::Path> dots; // only when samples lie at least 3 px apart
    };

    /** A note's name as the canvas shows it, in one of the rows along the top edge. */
    struct NoteLabel
    {
        juce::Uuid noteId;
        juce::String text; // the name, or cut with "…"
        juce::Rectangle<float> textArea;
        juce::Rectangle<float> plate; // hides the waveform behind the text
        juce::Colour background; // the plate's colour: what the loop band and the washes give there
        juce::Colour ink;
    };

    /** Everything the geometry depends on. */
    struct DrawingSource
    {
        const WaveformPyramid* pyramid = nullptr;
        const WaveformPeaks* peaks = nullptr;
        double duration = 0.0;
        double viewStart = 0.0;
        double viewSpan = 0.001;
        int width = 0;
        int height = 0;
    };

    explicit WaveformCanvas (PlayerModel& model);
    ~WaveformCanvas() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void paint (juce::Graphics&) override;
    void resized() override { }

    /** Repaints only the strips of the playhead and the return point that changed. */
    void playheadMoved (double) override;
    void viewportChanged() override { repaint(); }

    float xForTime (double seconds) const;
    double timeAtX (float x) const;
    static void paintDrawing (juce::Graphics& g, const Drawing& drawing, juce::Colour colour);
    /** The waveform geometry for a view: from the pyramid when it has samples, else from the
        peaks when they have bins and the duration is positive, else none. */
    static std::optional<Drawing> buildDrawing (const DrawingSource& source);
    /** The bars of the live view: the newest min(max(1, width / 2), columns) columns, the newest
        ending at width − 0.4, one every 2 px. */
    static std::vector<juce::Rectangle<float>> liveBars (
        const std::vector<float>& minima, const std::vector<float>& maxima, int width, int height);
    /** The note label's text for the room it has: the name, the name cut with "…", or empty. */
    static juce::String fittedLabel (const juce::String& name, const juce::Font& font, float room);
    /** The labels of the selected track's notes as paint draws them now. Taken by start, each
        goes whole into the first row where it clears the loop's play button (by moving past
        it) and the labels before it; failing that, cut to the most room a row leaves at its
        start; failing that, none. */
    std::vector<NoteLabel> noteLabels() const;

    std::optional<Marker> markerChipAt (juce::Point<float> p) const;
    std::optional<Note> noteTagAt (juce::Point<float> p) const;
    bool insideLoopBand (float x) const;
    void setCursor (CursorKind kind);

    /** The menu of a popup click, built from the model of this moment. */
    juce::PopupMenu buildContextMenu();
    void showContextMenu();

private:
    // Tests read the gesture and drawing state through it.
    friend struct WaveformCanvasProbe;

    /** The loop ends as drawn: the drag preview where one is set, else the committed ends. */
    std::pair<std::optional<double>, std::optional<double>> shownLoop() const;
    double shownMarkerTime (const Marker& marker) const;
    std::vector<Note> selectedNotes() const;
    bool inLoopPlayButton (juce::Point<float> p) const;
    /** The loop play button's circle, when the loop is enabled and wide enough to show it. */
    std::optional<juce::Rectangle<float>> loopPlayCircle() const;
    /** The colour the loop band and the note washes give the canvas at x, over the panel. */
    juce::Colour washAt (float x, const std::vector<Note>& notes) const;
    bool inDeleteSquare (const Marker& marker, juce::Point<float> p) const;
    void resetDragState();
    /** Seeks, and while playing with audio loaded moves the return point there too. */
    void seekAndMark (double seconds);
    void clickAt (juce::Point<float> press, juce::Point<float> release, const juce::ModifierKeys& mods);
    void releaseCursor (float x);
    void paintLive (juce::Graphics& g);
    void paintNotes (juce::Graphics& g, const std::vector<Note>& notes);
    void paintNoteLabels (juce::Graphics& g);
    void paintWaveform (juce::Graphics& g, std::optional<double> a, std::optional<double> b);
    void paintLoopEdges (juce::Graphics& g, double a, double b);
    void paintMarkers (juce::Graphics& g);
    void paintPlayheadAndReturn (juce::Graphics& g);

    /** The pixel columns of the playhead and the return point as paint draws them for the
        model of this moment; none for a mark that is not drawn. */
    struct PlayheadMarks
    {
        std::optional<int> playhead;
        std::optional<int> returnPoint;

        bool operator== (const PlayheadMarks& other) const
        {
            return playhead == other.playhead && returnPoint == other.returnPoint;
        }
    };
    PlayheadMarks currentMarks() const;
    void repaintMarks (const PlayheadMarks& marks);

    std::vector<float> liveMinima;
    std::vector<float> liveMaxima;
    std::optional<DrawingKey> drawingKey;
    std::optional<Drawing> drawing;
    DragMode dragMode = DragMode::None;
    double pressTime = 0.0;
    double anchorTime = 0.0;
    double grabOffset = 0.0;
    double loopLength = 0.0;
    juce::Uuid dragMarkerId;
    std::optional<juce::Uuid> hoveredNote;
    std::optional<juce::Uuid> hoveredMarker;
    PlayheadMarks paintedMarks; // what the last paint drew
    bool panning = false;
    float lastPanX = 0.0f;
    PlayerModel& model;

    JUCE_DECLARE_NON_COPYABLE (WaveformCanvas)
};

} // namespace orvanthe
