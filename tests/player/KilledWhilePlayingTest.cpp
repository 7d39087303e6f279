#include "PlayerHarness.h"

#include "../support/MediaFixtures.h"
#include "links/Subprocess.h"
#include "model/LibraryJson.h"

#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace orvanthe::test
{
namespace
{

constexpr const char* libraryVariable = "ORVANTHE_TEST_KILLED_LIBRARY";
constexpr const char* markerAdded = "orvanthe-test: marker added";

size_t savedMarkers (const juce::File& document)
{
    const auto text = document.loadFileAsString().toStdString();
    if (text.empty())
        return 0;
    const auto doc = json::parseDocument (text);
    return doc.tracks.empty() ? 0 : doc.tracks.front().markers.size();
}

// Run only by the test below, in a process of its own: plays a loop in the library the parent
// names, adds a marker, says so, and plays on until it is killed.
TEST (KilledWhilePlaying, DISABLED_PlaysALoopAndAddsAMarker)
{
    const auto root = juce::SystemStats::getEnvironmentVariable (libraryVariable, {});
    ASSERT_TRUE (root.isNotEmpty());
    LibraryStore::Options options;
    options.root = juce::File (root);
    PlayerHarness harness (std::move (options));
    const auto id = harness.addTrack ("Loop", 4.0);
    auto& model = harness.makeModel();
    model.select (id, true);
    harness.setLoop (1.0, 3.0);
    harness.play (0.5);
    ASSERT_TRUE (model.playing);
    model.addMarkerAtPlayhead();
    std::cout << markerAdded << std::endl;

    // About real time, with the message loop running the store's and the model's timers.
    while (model.playing)
    {
        harness.play (0.016);
        PlayerHarness::dispatch (16);
    }
}

TEST (KilledWhilePlaying, AMarkerAddedWhilePlayingIsOnDiskWhenTheProgramIsKilled)
{
    TempFolder temp;
    const auto library = temp / "Library";
    const auto document = library.getChildFile ("library.json");
    auto environment = processEnvironment();
    environment.add (juce::String (libraryVariable) + "=" + library.getFullPathName());

    links::Subprocess child;
    ASSERT_TRUE (child.start (
        { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=KilledWhilePlaying.DISABLED_PlaysALoopAndAddsAMarker", "--gtest_also_run_disabled_tests" },
        environment));

    // Generous waits: a sanitized child on a loaded machine starts slowly.
    std::string printed;
    const auto startLimit = juce::Time::getMillisecondCounter() + 60000;
    while (printed.find (markerAdded) == std::string::npos && juce::Time::getMillisecondCounter() < startLimit)
        if (child.read (printed, 1 << 16, 50) == 0 && ! child.isRunning())
            break;
    ASSERT_NE (printed.find (markerAdded), std::string::npos) << printed;

    // The store's deadline is two seconds after the edit; the loop never pauses, so only the
    // deadline or the quiet delay can have written the marker.
    std::this_thread::sleep_for (std::chrono::milliseconds (2500));
    const auto writeLimit = juce::Time::getMillisecondCounter() + 30000;
    while (savedMarkers (document) == 0 && juce::Time::getMillisecondCounter() < writeLimit)
        child.read (printed, 1 << 16, 50);

    ASSERT_TRUE (child.isRunning()) << "the child stopped playing:\n" << printed;
    child.kill();
    EXPECT_EQ (savedMarkers (document), 1u);
}

} // namespace
} // namespace orvanthe::test
