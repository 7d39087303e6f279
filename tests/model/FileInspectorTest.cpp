/*
 * Checks the function returned by defaultInspector() against real media files built on the spot:
 * tagged, untagged, empty-tagged, without sound, and random bytes. makeCases() writes the files
 * into a temporary folder and lists beside them what should be reported; expectInspected()
 * compares the two. The second test runs that comparison on two threads while both also decode
 * through sharedFormatManager(), then compares the decoded samples. Both tests need ffmpeg to make
 * their files.
 */
#include "model/FileInspector.h"
#include "../support/MediaFixtures.h"
#include "../support/TestFiles.h"
#include "model/SharedFormatManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace orvanthe
{
namespace
{

constexpr double rate = 44100.0;
// This is 88977 frames, about 2.018 s. It is no multiple of the 1152 samples in an MP3 frame or
// the 1024 in an AAC frame, so the encoders must pad, and a duration that counted the padding
// would miss the expected one.
constexpr juce::int64 frames = 2 * 44100 + 777;

struct Case
{
    juce::String fileName;
    std::optional<AudioFileInfo> expected;
};

// Puts an ID3v2.3 tag of Latin-1 text frames before the file's bytes. Written by hand because
// ffmpeg and TagLib both leave out a frame whose text is empty.
bool prependTag (const juce::File& file, const std::vector<std::pair<const char*, juce::String>>& frames)
{
    juce::MemoryOutputStream body;
    for (const auto& [id, text] : frames)
    {
        body.write (id, 4);
        // The frame size counts the encoding byte too, so an empty text gives 1 and a single blank
        // gives 2.
        body.writeIntBigEndian ((int) text.length() + 1);
        body.writeShort (0);
        body.writeByte (0); // Latin-1
        // The count is in characters but the data is in bytes. The two agree for ASCII, which the
        // texts passed in below are.
        body.write (text.toRawUTF8(), text.length());
    }
    const auto size = (int) body.getDataSize();
    juce::MemoryOutputStream tag;
    tag.write ("ID3\x03\x00\x00", 6);
    // For blank.mp3 the body is 11 + 12 = 23 bytes, sent as 0, 0, 0, 23. A size of 300 would go
    // out as 0, 0, 2, 44.
    for (const auto shift : { 21, 14, 7, 0 }) // a "synchsafe" size: seven bits a byte
        tag.writeByte ((char) ((size >> shift) & 0x7f));
    // The audio is read into memory here, before replaceWithData overwrites the same file.
    tag << body.getMemoryBlock() << test::readBytes (file);
    return file.replaceWithData (tag.getData(), tag.getDataSize());
}

AudioFileInfo info (std::optional<juce::String> title, std::optional<juce::String> artist)
{
    AudioFileInfo i;
    i.duration = (double) frames / rate;
    i.title = std::move (title);
    i.artist = std::move (artist);
    return i;
}

// Every kind of file the inspector meets, made in `folder`; false when one cannot be made.
bool makeCases (const test::TempFolder& folder, std::vector<Case>& cases)
{
    const auto wav = folder / "plain.wav";
    const auto silent = folder / "silent.wav";
    // silent.wav gets a proper header but zero frames, so it is refused for its length and not for
    // its format.
    if (! test::writeSineWav (wav, rate, 2, (double) frames / rate, 330.0)
        || ! test::writeWav (silent, rate, 2, 0, [] (int, juce::int64) { return 0.0f; }))
        return false;

    const auto cafe = juce::String::fromUTF8 ("Caf\xc3\xa9 \xc3\x89lan");
    const auto jurgen = juce::String::fromUTF8 ("J\xc3\xbcrgen \xc3\x98");
    // The movie timescale equals the sample rate so that the MP4 header can state 88977 frames
    // exactly. blank.mp3 is encoded without an ID3v2 tag, so that the one from prependTag() stands
    // alone.
    if (! test::encodeWithFfmpeg (
            wav, folder / "tagged.mp3", { "-metadata", "title=Night Train", "-metadata", "artist=Oscar P" })
        || ! test::encodeWithFfmpeg (wav, folder / "tagged.m4a",
            { "-movie_timescale", "44100", "-metadata", "title=" + cafe, "-metadata", "artist=" + jurgen })
        || ! test::encodeWithFfmpeg (wav, folder / "blank.mp3", { "-id3v2_version", "0" })
        || ! prependTag (folder / "blank.mp3", { { "TIT2", "" }, { "TPE1", " " } }))
        return false;

    juce::MemoryBlock noise (32768);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random (11);
    for (auto& byte : noise)
        byte = (char) (random() & 0xff);
    if (! (folder / "noise.mp3").replaceWithData (noise.getData(), noise.getSize()))
        return false;

    cases = {
        { "plain.wav", info ({}, {}) },
        { "tagged.mp3", info ("Night Train", "Oscar P") },
        { "tagged.m4a", info (cafe, jurgen) },
        { "blank.mp3", info ({}, " ") }, // an empty title is no title; a blank artist stays
        { "silent.wav", std::nullopt },
        { "noise.mp3", std::nullopt },
    };
    return true;
}

void expectInspected (const std::optional<AudioFileInfo>& got, const Case& c)
{
    // A failed ASSERT leaves this helper and not the test, so the caller's loop goes on to the
    // next case.
    ASSERT_EQ (got.has_value(), c.expected.has_value()) << c.fileName;
    if (! got)
        return;
    EXPECT_DOUBLE_EQ (got->duration, c.expected->duration) << c.fileName;
    EXPECT_EQ (got->title, c.expected->title) << c.fileName;
    EXPECT_EQ (got->artist, c.expected->artist) << c.fileName;
}

TEST (DefaultInspector, ReadsDurationAndTagsAndRefusesWhatHoldsNoSound)
{
    ORVANTHE_REQUIRE_TOOL ("ffmpeg");
    test::TempFolder folder;
    std::vector<Case> cases;
    ASSERT_TRUE (makeCases (folder, cases));

    const auto inspect = defaultInspector();
    for (const auto& c : cases)
        expectInspected (inspect (folder / c.fileName), c);
}

TEST (DefaultInspector, InspectsAndDecodesOnTwoThreadsAtOnce)
{
    ORVANTHE_REQUIRE_TOOL ("ffmpeg");
    test::TempFolder folder;
    std::vector<Case> cases;
    ASSERT_TRUE (makeCases (folder, cases));

    // Both threads are the first to use the shared format manager, at the same moment.
    std::atomic<int> waiting { 2 };
    const auto work = [&] (std::vector<juce::AudioBuffer<float>>& decoded)
    {
        const auto inspect = defaultInspector();
        --waiting;
        // Each thread counts itself in and spins until the other has done so too, which lets their
        // first inspections overlap.
        while (waiting.load() > 0)
            std::this_thread::yield();

        for (int round = 0; round < 4; ++round)
        {
            for (const auto& c : cases)
                expectInspected (inspect (folder / c.fileName), c);

            // Buffers of earlier rounds are dropped, so the last round's two are what the test
            // compares.
            decoded.clear();
            for (const auto* name : { "tagged.mp3", "tagged.m4a" })
            {
                std::unique_ptr<juce::AudioFormatReader> reader (
                    sharedFormatManager().createReaderFor (folder / name));
                ASSERT_NE (reader, nullptr) << name;
                auto& buffer
                    = decoded.emplace_back ((int) reader->numChannels, (int) reader->lengthInSamples);
                EXPECT_TRUE (reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
            }
        }
    };

    std::vector<juce::AudioBuffer<float>> first, second;
    std::thread other ([&] { work (second); });
    work (first);
    // The join must come before `second` is read, and before any ASSERT that could return while
    // the thread is still joinable, which would end the program.
    other.join();

    ASSERT_EQ (first.size(), 2u);
    ASSERT_EQ (second.size(), 2u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        // Exact lengths show that the codec padding is gone, and they bound the memcmp below.
        ASSERT_EQ (first[i].getNumSamples(), (int) frames);
        ASSERT_EQ (second[i].getNumSamples(), (int) frames);
        for (int ch = 0; ch < first[i].getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (first[i].getReadPointer (ch), second[i].getReadPointer (ch),
                           sizeof (float) * (size_t) frames),
                0);
    }
}

} // namespace
} // namespace orvanthe
