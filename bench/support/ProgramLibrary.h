#pragma once

#include "tests/support/TestFiles.h"

#include <functional>

namespace orvanthe::bench
{

/** The library of a bench that runs the real program: one track, selected, with a few notes and
    markers, in folders of its own for the library, data, configuration and home. */
class ProgramLibrary
{
public:
    struct Options
    {
        double seconds = 240.0;
        /** Sample (channel, frame) of the track at 44.1 kHz, stereo. */
        std::function<float (int channel, juce::int64 frame)> sound;
        bool allPanels = false; // the keyboard, EQ and notes shown
        double speed = 1.0;
        int semitones = 0;
        double position = 0.0; // where the track was left
    };

    explicit ProgramLibrary (const Options& options);

    bool isReady() const { return ready; }

    /** This process's environment (with the private sound server) and the run's folders, no
        session bus. */
    juce::StringArray environment() const;

private:
    test::TempFolder folder;
    bool ready = false;
};

} // namespace orvanthe::bench
