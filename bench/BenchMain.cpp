#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// One entry point for every benchmark; JUCE is set up as in the program, with this
// thread as the message thread.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
