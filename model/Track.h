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

/** A numbered point on a track. */
struct Marker
{
    juce::Uuid id;
    int number = 1;
    double time = 0.0;
};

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

} // namespace orvanthe
