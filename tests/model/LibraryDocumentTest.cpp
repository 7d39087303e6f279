#include "model/Identifiers.h"
#include "model/LibraryJson.h"

#include "../support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

juce::Uuid id (const char* text)
{
    return idFromString (text);
}

/** The document behind data/golden-library.json: every key, escapes and raw UTF-8. */
LibraryDocument goldenDocument()
{
    Track t;
    t.id = id ("11111111-2222-4333-8444-555555555555");
    t.fileName = "Blue in Green.m4a";
    t.videoFileName = "Blue in Green.mp4";
    t.title = juce::String::fromUTF8 ("Blue in Green \xe2\x99\xad");
    t.soloist = "Bill Evans";
    t.instrument = "Piano";
    t.year = 1959;
    t.colorLabel = 6;
    t.duration = 337.5;
    t.speed = 0.75;
    t.semitones = -2;
    t.cents = 15;
    t.loopA = 12.0;
    t.loopB = 16.25;
    t.loopEnabled = true;
    t.lastPosition = 14.1;
    t.notes = "line one\nline \"two\"\ttab\x1f";
    Note n;
    n.id = id ("AAAAAAAA-0000-4000-8000-000000000001");
    n.name = "Opening";
    n.a = 1.0;
    n.b = 2.5;
    n.colorLabel = 3;
    n.tags = { "voicing", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9") };
    t.licks.push_back (n);
    t.markers.push_back ({ id ("BBBBBBBB-0000-4000-8000-000000000002"), 2, 30.0 });
    t.monoSum = true;
    t.channelBlend = -0.5;
    t.trimEndSilence = true;
    t.eq.bands[1].gain = 4.5;
    t.noteGroups.push_back ({ id ("CCCCCCCC-0000-4000-8000-000000000003"), "Intro", 0, { n.id }, false });

    Track plain;
    plain.id = id ("22222222-3333-4444-8555-666666666666");
    plain.fileName = "b.wav";
    plain.title = "b";

    LibraryDocument doc;
    doc.version = 3;
    doc.tracks = { t, plain };
    doc.groups = { { id ("DDDDDDDD-0000-4000-8000-000000000004"), "Ballads", 2, { t.id }, true } };
    doc.selectedTrackID = t.id;
    doc.volume = 0.5;
    doc.darkMode = true;
    doc.notesPanelVisible = true;
    doc.heatmapEnabled = false;
    doc.videoVisible = true;
    doc.stopPausesInPlace = true;
    doc.videoFrame = { 0.25, 1.0, 0.34 };
    return doc;
}

std::string goldenText()
{
    return juce::File (ORVANTHE_TEST_DATA "/golden-library.json").loadFileAsString().toStdString();
}

LibraryDocument parse (const std::string& text)
{
    return json::parseDocument (text);
}

std::string withTrack (const std::string& fields)
{
    return R"({"tracks": [{"id": "11111111-2222-4333-8444-555555555555", "fileName": "a.wav")"
           + (fields.empty() ? "" : ", " + fields) + "}]}";
}

TEST (LibraryDocument, WritesTheGoldenTextByteForByte)
{
    const auto golden = goldenText();
    ASSERT_FALSE (golden.empty());
    EXPECT_EQ (json::writeDocument (goldenDocument()), golden);
    EXPECT_EQ (json::writeDocument (parse (golden)), golden);
}

TEST (LibraryDocument, ReadsTheGoldenDocumentBack)
{
    const auto doc = parse (goldenText());
    const auto& t = doc.tracks.at (0);
    EXPECT_EQ (t.title, juce::String::fromUTF8 ("Blue in Green \xe2\x99\xad"));
    EXPECT_EQ (t.notes, "line one\nline \"two\"\ttab\x1f");
    EXPECT_EQ (t.licks.at (0).tags.at (1), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ (t.noteGroups.at (0).trackIDs.at (0), t.licks.at (0).id);
    EXPECT_EQ (t.eq.bands.at (1).gain, 4.5);
    EXPECT_EQ (t.year, 1959);
    EXPECT_TRUE (t.trimEndSilence);
    EXPECT_FALSE (t.trimStartSilence);
    EXPECT_EQ (doc.selectedTrackID, t.id);
    EXPECT_EQ (doc.videoFrame.x, 0.25);
    EXPECT_FALSE (doc.linkToolDeclined);
}

TEST (LibraryDocument, ReaderDefaultsAndLenientConversions)
{
    auto t = parse (withTrack (R"("colorLabel": true, "year": 1999.7, "title": null, "artist": "Bird")")).tracks.at (0);
    EXPECT_EQ (t.colorLabel, 1);
    EXPECT_EQ (t.year, 1999);
    EXPECT_EQ (t.title, "a.wav");
    EXPECT_EQ (t.soloist, "Bird");
    EXPECT_EQ (t.speed, 1.0);

    t = parse (withTrack (R"("year": null, "soloist": null, "artist": "Bird")")).tracks.at (0);
    EXPECT_FALSE (t.year.has_value());
    EXPECT_EQ (t.soloist, "Bird");
    EXPECT_EQ (parse (withTrack (R"("soloist": "Trane", "artist": "Bird")")).tracks.at (0).soloist, "Trane");

    // Only exactly five bands replace the neutral ones; unknown kind texts read as peaks.
    const std::string band = R"({"kind": "LOWSHELF", "gain": 3.0})";
    const auto bands = [&] (int count) {
        std::string list;
        for (int i = 0; i < count; ++i)
            list += (i ? "," : "") + band;
        return R"("eq": {"bands": [)" + list + "]}";
    };
    for (const auto& eq : { bands (4), bands (6), std::string (R"("eq": 5)"), std::string (R"("eq": {"bands": null})") })
        EXPECT_EQ (parse (withTrack (eq)).tracks.at (0).eq.bands.at (0).kind, EQBand::LowShelf) << eq;
    const auto five = parse (withTrack (bands (5))).tracks.at (0).eq.bands;
    EXPECT_EQ (five.at (0).kind, EQBand::Peak);
    EXPECT_EQ (five.at (4).gain, 3.0);

    const auto note = parse (withTrack (R"("licks": [5])")).tracks.at (0).licks.at (0);
    EXPECT_FALSE (note.id.isNull());
    EXPECT_EQ (note.b, 0.0);

    auto doc = parse (R"({"videoFrame": {"x": 2, "y": -1, "w": 0.01}, "selectedTrackID": "00000000-0000-0000-0000-00000000000A"})");
    EXPECT_EQ (doc.videoFrame.x, 1.0);
    EXPECT_EQ (doc.videoFrame.y, 0.0);
    EXPECT_EQ (doc.videoFrame.w, 0.1);
    EXPECT_TRUE (doc.selectedTrackID.has_value());
    doc = parse (R"({"videoFrame": "big", "volume": 2})");
    EXPECT_EQ (doc.videoFrame.w, 0.34);
    EXPECT_EQ (doc.volume, 2.0);
    EXPECT_TRUE (doc.heatmapEnabled);
}

std::vector<std::string> malformedDocuments()
{
    return {
        "",
        "[]",
        "{\"tracks\": [",
        R"({"darkMode": 1})",
        R"({"volume": true})",
        R"({"tracks": {}})",
        R"({"tracks": [5]})",
        R"({"groups": [{"trackIDs": ["nope"]}]})",
        R"({"groups": [{"trackIDs": [7]}]})",
        R"({"selectedTrackID": ""})",
        R"({"version": "1"})",
        R"({"tracks": [{"fileName": "a.wav"}]})",
        R"({"tracks": [{"id": "", "fileName": "a.wav"}]})",
        R"({"tracks": [{"id": "11111111-2222-4333-8444-555555555555"}]})",
        withTrack (R"("title": 5)"),
        withTrack (R"("licks": [{"tags": [1]}])"),
        withTrack (R"("markers": {})"),
        withTrack (R"("eq": {"bands": 5})"),
        withTrack (R"("year": 1e20)"),
        withTrack (R"("cents": -99999999999)"),
        withTrack (R"("semitones": 18446744073709551615)"),
        "{} // comment",
    };
}

TEST (LibraryDocument, RejectsEveryIllTypedOrMalformedValue)
{
    for (const auto& text : malformedDocuments())
        EXPECT_THROW (parse (text), std::exception) << text;
}

TEST (LibraryDocument, WriterReplacesInvalidUtf8AndNonFiniteNumbers)
{
    LibraryDocument doc;
    Track t;
    t.fileName = "a.wav";
    t.title = juce::String (juce::CharPointer_UTF8 ("ok"));
    t.notes = juce::String::fromUTF8 ("bad \xff byte");
    t.duration = std::numeric_limits<double>::quiet_NaN();
    doc.tracks = { t };

    std::string text;
    ASSERT_NO_THROW (text = json::writeDocument (doc));
    const auto back = parse (text).tracks.at (0);
    EXPECT_EQ (back.duration, 0.0);
    EXPECT_TRUE (back.notes.startsWith ("bad "));
}

// Seeds for the document fuzzer: written where ORVANTHE_FUZZ_CORPUS points, checked here either way.
TEST (LibraryDocument, WritesFuzzSeedCorpus)
{
    test::TempFolder tmp;
    const auto* target = std::getenv ("ORVANTHE_FUZZ_CORPUS");
    const auto folder = target != nullptr ? juce::File (target) : tmp.path();
    folder.createDirectory();

    auto seeds = malformedDocuments();
    seeds.push_back (goldenText());
    seeds.push_back (json::writeDocument (LibraryDocument()));
    auto small = goldenDocument();
    small.tracks.resize (1);
    small.tracks[0].eq.bands.resize (2);
    seeds.push_back (json::writeDocument (small));

    int index = 0;
    for (const auto& seed : seeds)
        ASSERT_TRUE (folder.getChildFile ("seed-" + juce::String (index++)).replaceWithData (seed.data(), seed.size())
                     || seed.empty());
    EXPECT_GE (folder.getNumberOfChildFiles (juce::File::findFiles), (int) seeds.size() - 1);
}

} // namespace
} // namespace orvanthe
