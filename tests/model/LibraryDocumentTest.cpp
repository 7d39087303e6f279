/*
 * Tests the library's JSON writer and reader against each other and against two outside measures:
 * a golden file and a second writer, treeDump(), built on nlohmann/json. goldenDocument() supplies
 * one hand-made library and generatedLibrary() many seeded ones. The reader is tried on whole
 * strings and on a stream that hands out small pieces, with good and malformed text alike. Where a
 * field is optional, both writers must leave out the same keys, so a format change has to be made
 * in the writer, the tree functions and the golden file together.
 */
#include "model/Identifiers.h"
#include "model/LibraryJson.h"

#include "../support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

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
    // This track sets the optional fields, except for the leading-silence flag, so that their keys
    // appear in the golden text.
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
    // Note groups use the same record as track groups, so trackIDs holds note ids here.
    t.noteGroups.push_back ({ id ("CCCCCCCC-0000-4000-8000-000000000003"), "Intro", 0, { n.id }, false });

    // The second track stays near the defaults and shows the short form, without year, loop points
    // or video file.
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
    // A single value off its default is enough for the whole frame to be written, so the default
    // 1.0 and 0.34 appear in the text too.
    doc.videoFrame = { 0.25, 1.0, 0.34 };
    return doc;
}

// The tree writer the text format was first defined by: records into an nlohmann/json tree,
// then its dump. The writer must give the same bytes without the tree.
using Json = nlohmann::json;

std::string utf8 (const juce::String& s)
{
    return s.toStdString();
}

Json tree (const juce::Uuid& id)
{
    return utf8 (idToString (id));
}

Json tree (const juce::String& s)
{
    return utf8 (s);
}

// These must be declared before the template below. When it is instantiated, argument-dependent
// lookup searches the namespaces of the record types and not this unnamed one, so an overload
// declared later would be missed.
Json tree (const Note& note);
Json tree (const Marker& marker);
Json tree (const EQBand& band);
Json tree (const ItemGroup& group);
Json tree (const Track& track);

template <typename Record>
Json tree (const std::vector<Record>& records)
{
    // Starting from an array makes an empty list come out as [] and not as null.
    auto list = Json::array();
    for (const auto& record : records)
        list.push_back (tree (record));
    return list;
}

Json tree (const Note& note)
{
    // The order here does not matter: nlohmann/json keeps object keys sorted, and the writer under
    // test has to emit them in that same order.
    Json o { { "id", tree (note.id) }, { "name", tree (note.name) }, { "a", note.a }, { "b", note.b },
             { "colorLabel", note.colorLabel } };
    // Empty tags leave the key out, unlike a track's licks and markers, which are written even
    // when empty.
    if (! note.tags.empty())
        o["tags"] = tree (note.tags);
    return o;
}

Json tree (const Marker& marker)
{
    return Json { { "id", tree (marker.id) }, { "number", marker.number }, { "time", marker.time } };
}

Json tree (const EQBand& band)
{
    // A kind other than the two shelves is written as "peak". The test that sets kind 7 relies on
    // the writer doing the same.
    const char* kind = band.kind == EQBand::LowShelf ? "lowShelf" : band.kind == EQBand::HighShelf ? "highShelf" : "peak";
    return Json { { "id", band.id }, { "kind", kind }, { "frequency", band.frequency }, { "gain", band.gain },
                  { "q", band.q } };
}

Json tree (const ItemGroup& group)
{
    return Json { { "id", tree (group.id) }, { "name", tree (group.name) }, { "colorLabel", group.colorLabel },
                  { "trackIDs", tree (group.trackIDs) }, { "collapsed", group.collapsed } };
}

Json tree (const Track& track)
{
    // These keys are written whatever their values are; the ones added below depend on the track.
    Json o { { "id", tree (track.id) }, { "fileName", tree (track.fileName) }, { "title", tree (track.title) },
             { "soloist", tree (track.soloist) }, { "instrument", tree (track.instrument) },
             { "colorLabel", track.colorLabel }, { "duration", track.duration }, { "speed", track.speed },
             { "semitones", track.semitones }, { "cents", track.cents }, { "loopEnabled", track.loopEnabled },
             { "lastPosition", track.lastPosition }, { "notes", tree (track.notes) }, { "licks", tree (track.licks) },
             { "markers", tree (track.markers) }, { "monoSum", track.monoSum }, { "channelBlend", track.channelBlend },
             { "eq", Json { { "bands", tree (track.eq.bands) } } }, { "noteGroups", tree (track.noteGroups) } };
    if (track.videoFileName.isNotEmpty())
        o["videoFileName"] = tree (track.videoFileName);
    // The test is for presence, not value: a year of 0 or a loop point of 0.0 is still written.
    if (track.year)
        o["year"] = *track.year;
    if (track.loopA)
        o["loopA"] = *track.loopA;
    if (track.loopB)
        o["loopB"] = *track.loopB;
    // The silence flags appear when true and are otherwise left out, while monoSum above is
    // written either way.
    if (track.trimStartSilence)
        o["trimStartSilence"] = true;
    if (track.trimEndSilence)
        o["trimEndSilence"] = true;
    return o;
}

std::string treeDump (const LibraryDocument& doc)
{
    Json o { { "version", doc.version }, { "tracks", tree (doc.tracks) }, { "groups", tree (doc.groups) },
             { "volume", doc.volume }, { "darkMode", doc.darkMode }, { "keyboardVisible", doc.keyboardVisible },
             { "notesPanelVisible", doc.notesPanelVisible }, { "eqPanelVisible", doc.eqPanelVisible },
             { "heatmapEnabled", doc.heatmapEnabled } };
    if (doc.selectedTrackID)
        o["selectedTrackID"] = tree (*doc.selectedTrackID);
    if (doc.videoVisible)
        o["videoVisible"] = true;
    if (doc.linkToolDeclined)
        o["linkToolDeclined"] = true;
    if (doc.stopPausesInPlace)
        o["stopPausesInPlace"] = true;
    const auto& frame = doc.videoFrame;
    // The frame is left out when it equals the default exactly. Comparing doubles with != works
    // here because these values are stored and not computed.
    if (frame.x != 1.0 || frame.y != 1.0 || frame.w != 0.34)
        o["videoFrame"] = Json { { "x", frame.x }, { "y", frame.y }, { "w", frame.w } };
    // Indents by two blanks and leaves non-ASCII text as raw UTF-8. The replace handler puts
    // U+FFFD in place of invalid bytes, where the default handler would throw. Non-finite numbers
    // come out as null.
    return o.dump (2, ' ', false, Json::error_handler_t::replace);
}

/** A library with every field set, from a seed: awkward numbers (shortest forms, exponents,
    negative zero, extremes) and texts (escapes, control characters, raw UTF-8). Optional
    fields are left out now and then so both forms occur. Numbers are finite, so the text
    reads back to itself. */
LibraryDocument generatedLibrary (int seed)
{
    // The seed fixes the values but not the ids, since juce::Uuid() draws a new one each time. Two
    // calls with the same seed therefore give different texts, and a test must keep the one it
    // compares with.
    juce::Random random (seed);
    const double numbers[] = { 0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 1e-300, 5e-324, 1.7976931348623157e308,
                               123456789.125, -1e21, 1e16, 44100.0, 0.34 };
    // Both ends of the int range must survive reading; one step beyond, 2147483648, is among the
    // malformed documents.
    const int integers[] = { 0, 1, -1, 7, INT_MAX, INT_MIN, 1959, -1200 };
    const char* texts[] = { "", "plain", "quote \" backslash \\ slash /", "tab\tline\nreturn\rfeed\f\b",
                            "\x01\x1f\x7f control", "\xc3\xa9t\xc3\xa9 \xe2\x99\xad \xf0\x9f\x8e\xb7",
                            "Blue in Green.m4a" };
    // Half the time the number is scaled by a factor below 1, which gives long decimal forms and
    // cannot overflow, even from the largest double.
    const auto number = [&] { return numbers[random.nextInt (juce::numElementsInArray (numbers))] * (random.nextBool() ? 1 : random.nextDouble()); };
    const auto integer = [&] { return integers[random.nextInt (juce::numElementsInArray (integers))]; };
    const auto text = [&] { return juce::String::fromUTF8 (texts[random.nextInt (juce::numElementsInArray (texts))]); };
    // nextInt (4) gives 0 to 3, so this is true three times in four.
    const auto now = [&] { return random.nextInt (4) != 0; }; // most of the time

    const auto group = [&] (int members) {
        ItemGroup g { juce::Uuid(), text(), integer(), {}, random.nextBool() };
        for (int i = 0; i < members; ++i)
            g.trackIDs.push_back (juce::Uuid());
        return g;
    };

    LibraryDocument doc;
    doc.version = integer();
    // The count of twelve is checked again after the read-back test.
    for (int i = 0; i < 12; ++i)
    {
        Track t (text(), text(), text(), text(), now() ? std::optional (integer()) : std::nullopt, number());
        // text() can itself be empty, and an empty name leaves the key out just as a missing one
        // does.
        t.videoFileName = now() ? text() : juce::String();
        t.colorLabel = integer();
        t.speed = number();
        t.semitones = integer();
        t.cents = integer();
        if (now())
            t.loopA = number();
        if (now())
            t.loopB = number();
        t.loopEnabled = random.nextBool();
        t.lastPosition = number();
        t.notes = text();
        // The count is drawn once and then run down: a draw of 3 runs the body with n at 2, 1 and
        // 0, and a draw of 0 skips it.
        for (int n = random.nextInt (4); --n >= 0;)
        {
            Note note { juce::Uuid(), text(), number(), number(), integer(), {} };
            for (int k = random.nextInt (3); --k >= 0;)
                note.tags.push_back (text());
            t.licks.push_back (note);
        }
        for (int m = random.nextInt (3); --m >= 0;)
            t.markers.push_back ({ juce::Uuid(), integer(), number() });
        t.monoSum = random.nextBool();
        t.channelBlend = number();
        t.trimStartSilence = random.nextBool();
        t.trimEndSilence = random.nextBool();
        // The values change but the number of bands stays at five, because the reader keeps its
        // own bands for other counts and the text would not come back the same.
        for (auto& band : t.eq.bands)
            band = { integer(), random.nextInt (3), number(), number(), number() };
        for (int g = random.nextInt (3); --g >= 0;)
            t.noteGroups.push_back (group (random.nextInt (3)));
        doc.tracks.push_back (t);
    }
    // The groups get 0, 1 and 2 members, so an empty trackIDs list occurs in each library.
    for (int g = 0; g < 3; ++g)
        doc.groups.push_back (group (g));
    doc.selectedTrackID = juce::Uuid();
    doc.volume = number();
    // One draw sets all four flags, and another the four below.
    doc.darkMode = doc.keyboardVisible = doc.notesPanelVisible = doc.eqPanelVisible = random.nextBool();
    doc.heatmapEnabled = doc.videoVisible = doc.linkToolDeclined = doc.stopPausesInPlace = random.nextBool();
    // The values stay within what the reader accepts unchanged. Outside that range it clamps them,
    // and the text would differ after a round trip.
    doc.videoFrame = { random.nextDouble(), random.nextDouble(), 0.1 + 0.9 * random.nextDouble() };
    return doc;
}

std::string goldenText()
{
    // A missing file loads as an empty text, which is why the golden test first asserts that it is
    // not empty.
    return juce::File (ORVANTHE_TEST_DATA "/golden-library.json").loadFileAsString().toStdString();
}

LibraryDocument parse (const std::string& text)
{
    return json::parseDocument (text);
}

std::string withTrack (const std::string& fields)
{
    // The extra fields follow id and fileName, so a caller can repeat either key. The last one
    // counts, so passing "id": null replaces the valid id.
    return R"({"tracks": [{"id": "11111111-2222-4333-8444-555555555555", "fileName": "a.wav")"
           + (fields.empty() ? "" : ", " + fields) + "}]}";
}

TEST (LibraryDocument, WritesTheGoldenTextByteForByte)
{
    const auto golden = goldenText();
    ASSERT_FALSE (golden.empty());
    EXPECT_EQ (json::writeDocument (goldenDocument()), golden);
    // This second check covers the reader as well: whatever it lost or changed would show up in
    // the rewritten text.
    EXPECT_EQ (json::writeDocument (parse (golden)), golden);
}

TEST (LibraryDocument, ReadsTheGoldenDocumentBack)
{
    const auto doc = parse (goldenText());
    const auto& t = doc.tracks.at (0);
    EXPECT_EQ (t.title, juce::String::fromUTF8 ("Blue in Green \xe2\x99\xad"));
    EXPECT_EQ (t.notes, "line one\nline \"two\"\ttab\x1f");
    EXPECT_EQ (t.licks.at (0).tags.at (1), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    // The group inside the track refers to the note by id, so both must have been read to the same
    // value.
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
    // True reads as 1, 1999.7 is cut to 1999, and a null title counts as missing and falls back to
    // the file name. "artist" fills in for a missing soloist.
    auto t = parse (withTrack (R"("colorLabel": true, "year": 1999.7, "title": null, "artist": "Bird")")).tracks.at (0);
    EXPECT_EQ (t.colorLabel, 1);
    EXPECT_EQ (t.year, 1999);
    EXPECT_EQ (t.title, "a.wav");
    EXPECT_EQ (t.soloist, "Bird");
    EXPECT_EQ (t.speed, 1.0);

    // A null soloist counts as missing too, so the artist is used; a soloist that is present wins.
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
    // The kind of the first band tells which bands were kept. The neutral set starts with a low
    // shelf, while "LOWSHELF" in the wrong case reads as a peak.
    for (const auto& eq : { bands (4), bands (6), std::string (R"("eq": 5)"), std::string (R"("eq": {"bands": null})") })
        EXPECT_EQ (parse (withTrack (eq)).tracks.at (0).eq.bands.at (0).kind, EQBand::LowShelf) << eq;
    const auto five = parse (withTrack (bands (5))).tracks.at (0).eq.bands;
    EXPECT_EQ (five.at (0).kind, EQBand::Peak);
    EXPECT_EQ (five.at (4).gain, 3.0);

    // A lick that is no object becomes a default note with a fresh id. The same 5 in the tracks
    // list is an error.
    const auto note = parse (withTrack (R"("licks": [5])")).tracks.at (0).licks.at (0);
    EXPECT_FALSE (note.id.isNull());
    EXPECT_EQ (note.b, 0.0);

    // Each value is clamped on its own: 2 to 1.0, -1 to 0.0 and 0.01 to 0.1.
    auto doc = parse (R"({"videoFrame": {"x": 2, "y": -1, "w": 0.01}, "selectedTrackID": "00000000-0000-0000-0000-00000000000A"})");
    EXPECT_EQ (doc.videoFrame.x, 1.0);
    EXPECT_EQ (doc.videoFrame.y, 0.0);
    EXPECT_EQ (doc.videoFrame.w, 0.1);
    EXPECT_TRUE (doc.selectedTrackID.has_value());
    // A frame of the wrong type gives the default frame. The volume is not clamped, so 2 stays 2.
    doc = parse (R"({"videoFrame": "big", "volume": 2})");
    EXPECT_EQ (doc.videoFrame.w, 0.34);
    EXPECT_EQ (doc.volume, 2.0);
    EXPECT_TRUE (doc.heatmapEnabled);
}

TEST (LibraryDocument, WriterAgreesWithATreeDumpOnGeneratedLibraries)
{
    for (int seed = 1; seed <= 40; ++seed)
    {
        auto doc = generatedLibrary (seed);
        // Both writers get the same document, so its random ids do not matter here.
        EXPECT_EQ (json::writeDocument (doc), treeDump (doc)) << "seed " << seed;

        // What only a program can hold: non-finite numbers, invalid UTF-8, EQs of other sizes,
        // unknown kinds, no tracks at all.
        auto& t = doc.tracks[(size_t) seed % doc.tracks.size()];
        t.duration = std::numeric_limits<double>::quiet_NaN();
        t.loopA = seed % 2 == 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        t.title = juce::String::fromUTF8 ("bad \xff\xfe tail \xc3");
        // The size runs from 0 to 6. Seed 7 leaves no bands, hence the check before bands[0] is
        // touched, and seed 12 leaves the usual five.
        t.eq.bands.resize ((size_t) seed % 7);
        if (! t.eq.bands.empty())
            t.eq.bands[0].kind = 7;
        // Clearing comes last because `t` refers to an element of this vector.
        if (seed % 5 == 0)
            doc.tracks.clear();
        EXPECT_EQ (json::writeDocument (doc), treeDump (doc)) << "seed " << seed;
    }
}

TEST (LibraryDocument, GeneratedLibrariesReadBackToTheSameText)
{
    for (int seed = 1; seed <= 40; ++seed)
    {
        // The generated library is written once and its text kept, since generating it again would
        // bring new ids.
        const auto text = json::writeDocument (generatedLibrary (seed));
        const auto doc = parse (text);
        EXPECT_EQ (json::writeDocument (doc), text) << "seed " << seed;
        EXPECT_EQ (doc.tracks.size(), 12u);
    }
}

TEST (LibraryDocument, LastOfARepeatedKeyCountsAndUnknownValuesAreSkipped)
{
    // The "future" object holds known keys with bad values, yet it is skipped whole. The second
    // videoFrame is an array, so the frame returns to its defaults and the earlier 0.5 is gone.
    // The three loose groups become default groups.
    auto doc = parse (R"({"volume": 0.1, "future": {"tracks": [5], "deep": [[{"darkMode": 7}], {}]}, "volume": 0.2,
                         "tracks": [{"id": "11111111-2222-4333-8444-555555555555", "fileName": "x"}], "tracks": [],
                         "videoFrame": {"x": 0.5}, "videoFrame": [{"x": "no"}], "groups": ["loose", [1], {"later": {}}]})");
    EXPECT_EQ (doc.volume, 0.2);
    EXPECT_TRUE (doc.tracks.empty());
    EXPECT_EQ (doc.videoFrame.x, 1.0);
    ASSERT_EQ (doc.groups.size(), 3u);
    EXPECT_EQ (doc.groups[1].name, "Group");

    // A later null undoes an earlier year or title. The second licks list replaces the first, and
    // its inner array is skipped unread, so the bad name in it does no harm. The same goes for the
    // bands inside the last eq. The numeric artist passes because a soloist is present.
    auto t = parse (withTrack (R"("year": 1999, "year": null, "title": "T", "title": null, "licks": [{}], "licks": [[{"name": 5}], 3],
                                 "eq": {"bands": [], "bands": null}, "eq": [{"bands": 5}], "soloist": "Trane", "artist": 5)")).tracks.at (0);
    EXPECT_FALSE (t.year.has_value());
    EXPECT_EQ (t.title, "a.wav");
    ASSERT_EQ (t.licks.size(), 2u);
    EXPECT_EQ (t.licks[0].name, "");
    EXPECT_EQ (t.eq.bands.size(), 5u);
    EXPECT_EQ (t.soloist, "Trane");
}

// Some entries are close to text that is accepted: darkMode must be a real boolean although
// colorLabel takes true, and a numeric artist fails here because no soloist is given. The fuzz
// corpus uses this list too, and allows for the one empty text in it.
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
        "{} {}",
        R"({"tracks": [null]})",
        R"({"videoFrame": {"x": "left"}})",
        R"({"groups": [{"trackIDs": [null]}]})",
        R"({"groups": [{"name": 5}]})",
        withTrack (R"("artist": 5)"),
        withTrack (R"("id": null)"),
        withTrack (R"("fileName": null)"),
        withTrack (R"("licks": [{"tags": [null]}])"),
        withTrack (R"("licks": [{"id": "nope"}])"),
        withTrack (R"("markers": [{"number": 2147483648}])"),
        withTrack (R"("eq": {"bands": [{"gain": "x"}]})"),
        withTrack (R"("eq": {"bands": [{"kind": 5}]})"),
        withTrack (R"("loopA": "1")"),
        withTrack (R"("speed": {})"),
    };
}

TEST (LibraryDocument, RejectsEveryIllTypedOrMalformedValue)
{
    // The exception type is left open here; just the cut-off stream further down asks for
    // json::ReadError.
    for (const auto& text : malformedDocuments())
        EXPECT_THROW (parse (text), std::exception) << text;
}

/** A text handed out at most `piece` bytes per read, as a pipe or a slow disk would. */
class PiecewiseStream : public juce::InputStream
{
public:
    PiecewiseStream (std::string t, int p) : text (std::move (t)), piece (p) {}

    juce::int64 getTotalLength() override { return (juce::int64) text.size(); }
    bool isExhausted() override { return position == text.size(); }
    juce::int64 getPosition() override { return (juce::int64) position; }
    bool setPosition (juce::int64 p) override
    {
        // A position past the end is moved to the end, which keeps the subtraction in read() from
        // wrapping round.
        position = std::min ((size_t) p, text.size());
        return true;
    }
    int read (void* destination, int wanted) override
    {
        // The smallest of the request, the piece size and what is left decides. At the end of the
        // text that is 0, which tells the reader that nothing more will come.
        const auto count = std::min ({ (size_t) wanted, (size_t) piece, text.size() - position });
        std::memcpy (destination, text.data() + position, count);
        position += count;
        return (int) count;
    }

private:
    std::string text;
    int piece;
    size_t position = 0;
};

LibraryDocument readInPieces (const std::string& text, int piece)
{
    PiecewiseStream in (text, piece);
    return json::readDocument (in);
}

TEST (LibraryDocument, ReadsTheSameFromAStreamInAnyPieces)
{
    // One library larger than the reader's buffer, so that texts, numbers and escapes straddle
    // its refills.
    auto large = generatedLibrary (1);
    // With the first library this makes 30 × 12 = 360 tracks. The loop keeps each temporary
    // library alive while its tracks are copied.
    for (int seed = 2; seed <= 30; ++seed)
        for (auto& track : generatedLibrary (seed).tracks)
            large.tracks.push_back (track);
    const auto largeText = json::writeDocument (large);
    // If the text ever shrank to below 200 KiB, the test might no longer cross a buffer boundary,
    // so it fails here instead.
    ASSERT_GT (largeText.size(), 200u * 1024u);

    // Pieces of 1 byte split escapes and UTF-8 sequences at each possible point, while 1 << 20
    // offers a full mebibyte at a time.
    for (const auto& text : { goldenText(), json::writeDocument (generatedLibrary (31)), largeText })
        for (const int piece : { 1, 7, 4096, 1 << 20 })
            EXPECT_EQ (json::writeDocument (readInPieces (text, piece)), text) << "pieces of " << piece;

    for (const auto& text : malformedDocuments())
        EXPECT_THROW (readInPieces (text, 3), std::exception) << text;
    // A stream that ends early, as a failing one does, reads as a damaged document.
    EXPECT_THROW (readInPieces (largeText.substr (0, largeText.size() / 2), 4096), json::ReadError);
}

TEST (LibraryDocument, WriterReplacesInvalidUtf8AndNonFiniteNumbers)
{
    LibraryDocument doc;
    Track t;
    t.fileName = "a.wav";
    t.title = juce::String (juce::CharPointer_UTF8 ("ok"));
    t.notes = juce::String::fromUTF8 ("bad \xff byte");
    // JSON has no NaN, so the duration is written as null and comes back as the default 0.0.
    t.duration = std::numeric_limits<double>::quiet_NaN();
    doc.tracks = { t };

    std::string text;
    ASSERT_NO_THROW (text = json::writeDocument (doc));
    const auto back = parse (text).tracks.at (0);
    EXPECT_EQ (back.duration, 0.0);
    // Just the part before the bad byte is compared, as the byte itself does not survive.
    EXPECT_TRUE (back.notes.startsWith ("bad "));
}

// Seeds for the document fuzzer: written where ORVANTHE_FUZZ_CORPUS points, checked here either way.
TEST (LibraryDocument, WritesFuzzSeedCorpus)
{
    test::TempFolder tmp;
    const auto* target = std::getenv ("ORVANTHE_FUZZ_CORPUS");
    // Without the variable the seeds go to the temporary folder and disappear with it.
    const auto folder = target != nullptr ? juce::File (target) : tmp.path();
    folder.createDirectory();

    auto seeds = malformedDocuments();
    seeds.push_back (goldenText());
    seeds.push_back (json::writeDocument (LibraryDocument()));
    auto small = goldenDocument();
    // Dropping the plain track and three of the five bands gives a small seed with a band count
    // that the reader does not take over.
    small.tracks.resize (1);
    small.tracks[0].eq.bands.resize (2);
    seeds.push_back (json::writeDocument (small));

    int index = 0;
    // Names are numbered by position, so a later run overwrites its seeds instead of adding to
    // them. The result of writing the empty seed is not required to be true.
    for (const auto& seed : seeds)
        ASSERT_TRUE (folder.getChildFile ("seed-" + juce::String (index++)).replaceWithData (seed.data(), seed.size())
                     || seed.empty());
    // The count allows one file fewer for the empty seed, and more files for a corpus folder that
    // already held some.
    EXPECT_GE (folder.getNumberOfChildFiles (juce::File::findFiles), (int) seeds.size() - 1);
}

} // namespace
} // namespace orvanthe
