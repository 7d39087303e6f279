#pragma once

#include "model/EQSettings.h"
#include "model/ItemGroup.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

namespace orvanthe
{

/** A named passage of a track (kept in Track::licks). Times in seconds. */
struct Note
{
    juce::Uuid id;
    juce::String name;
    double a = 0.0;
    double b = 0.0;
    int colorLabel = 0;
    std::vector<juce::String> tags;
};

inline bool operator== (const Note& x, const Note& y)
{
    return x.id == y.id && x.name == y.name && x.a == y.a && x.b == y.b && x.colorLabel == y.colorLabel
           && x.tags == y.tags;
}

inline bool operator!= (const Note& x, const Note& y) { return ! (x == y); }

/** A numbered point on a track. */
struct Marker
{
    juce::Uuid id;
    int number = 1;
    double time = 0.0;
};

inline bool operator== (const Marker& x, const Marker& y)
{
    return x.id == y.id && x.number == y.number && x.time == y.time;
}

inline bool operator!= (const Marker& x, const Marker& y) { return ! (x == y); }

/** One library entry. Nothing here enforces a range: commands clamp what users set. */
struct Track
{
    Track() = default;

    /** The import constructor used when staged files are committed. */
    Track (juce::String fileNameIn, juce::String titleIn, juce::String soloistIn,
           juce::String instrumentIn, std::optional<int> yearIn, double durationIn)
        : fileName (std::move (fileNameIn)), title (std::move (titleIn)),
          soloist (std::move (soloistIn)), instrument (std::move (instrumentIn)),
          year (yearIn), duration (durationIn)
    {
    }

    juce::Uuid id;
    juce::String fileName;      // bare name inside the library's Media folder
    juce::String videoFileName; // companion video inside Media, or empty
    juce::String title;
    juce::String soloist;
    juce::String instrument;
    std::optional<int> year;
    int colorLabel = 0;
    double duration = 0.0;
    double speed = 1.0;
    int semitones = 0;
    int cents = 0;
    std::optional<double> loopA;
    std::optional<double> loopB;
    bool loopEnabled = false;
    double lastPosition = 0.0;
    juce::String notes;         // free text; the Note records are `licks`
    std::vector<Note> licks;
    std::vector<Marker> markers;
    bool monoSum = false;
    double channelBlend = 0.0;  // -1 .. 1
    bool trimStartSilence = false;
    bool trimEndSilence = false;
    EQSettings eq = EQSettings::neutral();
    std::vector<ItemGroup> noteGroups; // trackIDs hold ids of `licks`
};

/** Field by field, so views can tell an unchanged list from a changed one. */
bool operator== (const Track& x, const Track& y);
inline bool operator!= (const Track& x, const Track& y) { return ! (x == y); }

} // namespace orvanthe
