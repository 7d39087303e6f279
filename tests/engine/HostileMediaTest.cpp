/*
 * Feeds damaged and dishonest media files to the code that reads them, and checks that each is
 * refused or read within what it really holds. A table of cases builds one file per entry, by hand
 * or by patching what ffmpeg wrote, and one parameterised test takes that file through the
 * inspector, the reader, both waveform analyses, the engine and the extraction of a movie's sound.
 * Two further tests cover non-finite samples in an otherwise sound file, and the limits on claimed
 * rate, channels and length. Small real files with huge claims make a believed claim show up as a
 * length far beyond the bound.
 */
#include "engine/AudioEngine.h"
#include "engine/VideoAudio.h"
#include "engine/WaveformLoader.h"
#include "engine/WaveformPyramid.h"
#include "model/FileInspector.h"
#include "model/SharedFormatManager.h"
#include "SyntheticFormat.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace orvanthe
{
namespace hostile_media_test
{

constexpr double rate = 44100.0;
constexpr int baseFrames = 400;

// Writes a RIFF chunk: four characters, a little-endian size, then the data. `claimedSize` changes
// only the number in the header, so 800 bytes of samples can claim 1000000000. The padding byte
// follows the real size, which keeps the next chunk on an even offset.
juce::MemoryBlock chunk (const char* id, const juce::MemoryBlock& data, std::optional<juce::uint32> claimedSize = {})
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt ((int) claimedSize.value_or ((juce::uint32) data.getSize()));
    out << data;
    if (data.getSize() % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock waveFile (std::initializer_list<juce::MemoryBlock> chunks)
{
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    for (const auto& c : chunks)
        body << c;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The outer size is always honest, counting "WAVE" and the chunks as written, so that the only
    // lies are those inside the chunks.
    out.writeInt ((int) body.getDataSize());
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

// The 16-byte body of a "fmt " chunk for 16-bit PCM. With 65535 channels the byte rate would be
// 5780187000, which wraps to 1485219704 in 32 bits, and the frame size of 131070 is stored as
// 65534. The product is formed in 64 bits so that the wrap happens in the unsigned cast and not as
// signed overflow.
juce::MemoryBlock format (int channels)
{
    juce::MemoryOutputStream out;
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (juce::uint32) ((juce::int64) rate * channels * 2)); // wraps, as a damaged header may
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    return out.getMemoryBlock();
}

// 400 mono frames of a sine, 800 bytes in all, peaking near 10000 of 32767.
juce::MemoryBlock samples()
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < baseFrames; ++i)
        out.writeShort ((short) (10000.0 * std::sin (i * 0.05)));
    return out.getMemoryBlock();
}

// 32-bit little-endian values, as RIFF stores them.
juce::MemoryBlock words (std::initializer_list<juce::uint32> values)
{
    juce::MemoryOutputStream out;
    for (auto v : values)
        out.writeInt ((int) v);
    return out.getMemoryBlock();
}

// Takes the text without its terminating zero, which would shift every field after it.
juce::MemoryBlock concat (const char* text, const juce::MemoryBlock& rest)
{
    juce::MemoryBlock block (text, std::strlen (text));
    block.append (rest.getData(), rest.getSize());
    return block;
}

/** A file made by the ffmpeg tool from `in`, then changed by `patch`. */
juce::File made (const juce::File& in, const juce::File& out, const juce::StringArray& args,
    const std::function<void (juce::MemoryBlock&)>& patch)
{
    // An invalid file tells SetUp() that the case could not be made.
    if (! test::encodeWithFfmpeg (in, out, args))
        return {};
    auto bytes = test::readBytes (out);
    patch (bytes);
    out.replaceWithData (bytes.getData(), bytes.getSize());
    return out;
}

// Offset of the first occurrence. A tag that is absent is recorded as a failure of the test, so a
// case cannot silently run on an unpatched file.
size_t find (const juce::MemoryBlock& bytes, const char* tag)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* at = std::search (begin, end, tag, tag + std::strlen (tag));
    EXPECT_NE (at, end) << tag;
    return (size_t) (at - begin);
}

// CAF and AIFF store numbers with the high byte first: 0x7fffffff becomes 7f ff ff ff.
void putBigEndian (juce::MemoryBlock& bytes, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (char) (value >> (24 - 8 * i));
}

// One damaged file and what may be expected of it. `make` gets the test's folder and the sound
// base file, and returns an invalid file when it fails. `trueFrames` is the real content, not the
// claim, and bounds the lengths checked later.
struct Case
{
    const char* name;
    std::function<juce::File (const juce::File& folder, const juce::File& base)> make;
    bool readable = true; // false: refused at once, as nothing sound can be read from it
    juce::int64 trueFrames = baseFrames; // what the file really holds
};

const Case cases[] = {
    { "smpl chunk claiming 2^31 loops", [] (const juce::File& folder, const juce::File&) {
         const auto file = folder.getChildFile ("loops.wav");
         // The eighth word is the loop count. The chunk ends one word later without a single loop
         // record, so a reader that trusts the count would run far past it.
         const auto data = waveFile ({ chunk ("fmt ", format (1)),
             chunk ("smpl", words ({ 0, 0, 22675, 60, 0, 0, 0, 0x7ffffff0u, 0 })), chunk ("data", samples()) });
         file.replaceWithData (data.getData(), data.getSize());
         return file;
     } },
    { "adtl label of size 0x7FFFFFFF", [] (const juce::File& folder, const juce::File&) {
         const auto file = folder.getChildFile ("label.wav");
         // The label claims almost 2 GB, while the LIST chunk around it is only 16 bytes long.
         const auto label = concat ("adtllabl", words ({ 0x7fffffffu, 1 }));
         const auto data = waveFile ({ chunk ("fmt ", format (1)), chunk ("LIST", label), chunk ("data", samples()) });
         file.replaceWithData (data.getData(), data.getSize());
         return file;
     } },
    { "65535 channels", [] (const juce::File& folder, const juce::File&) {
         const auto file = folder.getChildFile ("channels.wav");
         // One frame would take 131070 bytes and the file has 800, so there is not even one to
         // read.
         const auto data = waveFile ({ chunk ("fmt ", format (65535)), chunk ("data", samples()) });
         file.replaceWithData (data.getData(), data.getSize());
         return file;
     },
        false },
    { "data size of 1 GB", [] (const juce::File& folder, const juce::File&) {
         const auto file = folder.getChildFile ("long.wav");
         // Believed, this would be 500000000 frames where 400 exist. The case is readable, so the
         // length has to be cut to what the file holds.
         const auto data = waveFile ({ chunk ("fmt ", format (1)), chunk ("data", samples(), 1000000000u) });
         file.replaceWithData (data.getData(), data.getSize());
         return file;
     } },
    { "CAF with 2^31 frames per packet", [] (const juce::File& folder, const juce::File& base) {
         return made (base, folder.getChildFile ("packets.caf"), { "-c:a", "alac" },
             [] (juce::MemoryBlock& b) { putBigEndian (b, find (b, "alac") + 12, 0x7fffffffu); });
     } },
    // One flipped bit in the rate: 44100 Hz reads as 172 Hz, which resampled would be minutes.
    { "CAF whose rate reads 172 Hz", [] (const juce::File& folder, const juce::File& base) {
         return made (base, folder.getChildFile ("rate.caf"), { "-c:a", "pcm_s16le" },
             [] (juce::MemoryBlock& b) { b[find (b, "desc") + 13] ^= (char) 0x80; });
     },
        false },
    { "FLAC claiming 8 channels", [] (const juce::File& folder, const juce::File& base) {
         return made (base, folder.getChildFile ("channels.flac"), { "-ac", "2", "-c:a", "flac" },
             [] (juce::MemoryBlock& b) { b[20] = (char) ((b[20] & ~0x0e) | (7 << 1)); });
     } },
    { "AIFF of negative length", [] (const juce::File& folder, const juce::File& base) {
         return made (base, folder.getChildFile ("negative.aiff"), { "-c:a", "pcm_s16be" },
             [] (juce::MemoryBlock& b) { putBigEndian (b, find (b, "COMM") + 10, 0xfffffff0u); });
     },
        false },
    { "movie of loud float sound", [] (const juce::File& folder, const juce::File&) {
         // Built from raw floats, as the 16-bit base file cannot carry a level of 4.0e8. The sound
         // is finite but far outside -1 to 1, so it must survive by clipping.
         juce::MemoryOutputStream raw;
         for (int i = 0; i < 6000; ++i)
             raw.writeFloat ((float) (4.0e8 * std::sin (i * 0.05)));
         const auto rawFile = folder.getChildFile ("loud.f32");
         rawFile.replaceWithData (raw.getData(), raw.getDataSize());
         const auto out = folder.getChildFile ("loud.mov");
         const auto ok = test::runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "f32le", "-ar", "44100",
             "-ac", "1", "-i", rawFile.getFullPathName(), "-c:a", "pcm_f32le", out.getFullPathName() });
         return ok ? out : juce::File();
     },
        true, 6000 },
    { "movie with undecodable sound", [] (const juce::File& folder, const juce::File& base) {
         return made (base, folder.getChildFile ("damaged.mp4"), { "-c:a", "aac" }, [] (juce::MemoryBlock& b) {
             // The box size stands before the tag and counts its own 8-byte header. With the tag
             // at 40 and a size of 108, bytes 44 to 143 are overwritten: the sound is ruined while
             // the structure around it stays valid.
             const auto at = find (b, "mdat");
             juce::uint32 size = 0;
             for (int i = 0; i < 4; ++i)
                 size = (size << 8) | (juce::uint8) b[at - 4 + (size_t) i];
             for (auto i = at + 4; i < at - 4 + size && i < b.getSize(); ++i)
                 b[i] = (char) 0xff;
         });
     },
        false },
};

class HostileMedia : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ORVANTHE_REQUIRE_TOOL ("ffmpeg");
        ASSERT_TRUE (test::useFakeSharedOutput (rate));
        base = folder / "base.wav";
        const auto data = waveFile ({ chunk ("fmt ", format (1)), chunk ("data", samples()) });
        ASSERT_TRUE (base.replaceWithData (data.getData(), data.getSize()));
        file = GetParam().make (folder.path(), base);
        // A fatal failure here keeps the test body from running on a missing file.
        ASSERT_TRUE (file.existsAsFile()) << "could not make the file";
    }

    // Read within its true length: a little slack for codecs that pad their last frame.
    juce::int64 mostFrames() const { return GetParam().trueFrames + 4096; }

    test::TempFolder folder;
    juce::File base, file;
};

// GoogleTest finds this by the argument's namespace and prints the name, not the bytes of the
// struct.
void PrintTo (const Case& c, std::ostream* out) { *out << c.name; }

// The inspector and the reader must agree with `readable`. The analyses and the engine may decline
// a file, but whatever they accept is held to the bound and to finite output.
TEST_P (HostileMedia, IsRefusedOrReadWithinItsTrueLength)
{
    const auto info = defaultInspector() (file);
    EXPECT_EQ (info.has_value(), GetParam().readable);
    if (info.has_value())
    {
        EXPECT_LE (info->duration, (double) mostFrames() / rate);
    }

    auto reader = openMediaReader (file);
    EXPECT_EQ (reader != nullptr, GetParam().readable);
    if (reader != nullptr)
    {
        EXPECT_LE (reader->lengthInSamples, mostFrames());
        // A fixed seed repeats the same reads in every run, so a failure can be reproduced.
        std::mt19937 random (5);
        juce::AudioBuffer<float> block ((int) reader->numChannels, 5000);
        for (int i = 0; i < 30; ++i)
        {
            // Starts reach 100 frames past the end and counts go up to 5000, so many reads cross
            // the end or lie wholly beyond it. Those must give finite values too.
            const auto start = std::uniform_int_distribution<juce::int64> (0, reader->lengthInSamples + 100) (random);
            const auto count = std::uniform_int_distribution<int> (1, 5000) (random);
            reader->read (&block, 0, count, start, true, true);
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int k = 0; k < count; ++k)
                    ASSERT_TRUE (std::isfinite (block.getSample (ch, k)));
        }
    }

    if (const auto loaded = WaveformLoader::load (file, folder / "peaks"))
    {
        EXPECT_EQ ((int) loaded->peaks.minima.size(), WaveformPeaks::binCount);
    }
    if (const auto pyramid = WaveformPyramid::build (file, {}))
    {
        EXPECT_LE ((juce::int64) pyramid->samples.size(), mostFrames());
    }

    AudioEngine engine;
    test::EngineDriver driver (engine, rate);
    if (engine.load (file, 0.0))
    {
        EXPECT_LE (engine.duration(), (double) mostFrames() / rate);
        driver.start();
        const auto heard = driver.render (2048);
        engine.seekTo (engine.duration() / 2);
        // The braces are evaluated after the seek, so the second block is heard from the middle of
        // the file and the first from its start.
        for (const auto& output : { heard, driver.render (2048) })
            for (const auto& channel : output)
                ASSERT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }));
    }

    // Extraction opens whatever FFmpeg opens: what the reader refuses gets no further there.
    if (isVideoFile (file) || ! GetParam().readable)
    {
        const auto out = folder / "extracted";
        juce::File written;
        const auto problem = extractVideoAudio (file, out, written, 60.0);
        if (GetParam().readable)
        {
            ASSERT_EQ (problem, "");
            const auto sound = openMediaReader (written);
            ASSERT_NE (sound, nullptr);
            juce::AudioBuffer<float> all (1, (int) sound->lengthInSamples);
            sound->read (&all, 0, all.getNumSamples(), 0, true, true);
            EXPECT_GT (all.getMagnitude (0, all.getNumSamples()), 0.5f) << "the sound is kept, clipped";
        }
        else
        {
            EXPECT_EQ (problem, "Couldn't read the audio in " + file.getFileName() + ".");
            // A refused extraction must leave nothing behind, not even a partly written file.
            EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 0);
        }
    }
}

// A float file with flipped bytes: NaN and infinities amid sound, read as silence by everything.
TEST (NonFiniteSamples, ReachNeitherTheAnalysesNorTheDevice)
{
    test::TempFolder folder;
    ASSERT_TRUE (test::useFakeSharedOutput (rate));
    const auto file = folder / "flipped.wav";
    // Bad frames come every 97 from frame 5, and 97 leaves 1 when divided by 3, so they take
    // turns: frame 5 is negative infinity, 102 is NaN, 199 is positive infinity.
    const float broken[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity() };
    const auto isBroken = [] (juce::int64 frame) { return frame % 97 == 5; };
    const auto sound = [] (juce::int64 frame) { return (float) (0.5 * std::sin ((double) frame * 0.05)); };
    constexpr juce::int64 frames = 22050;
    ASSERT_TRUE (test::writeWav (
        file, rate, 2, frames,
        [&] (int, juce::int64 frame) { return isBroken (frame) ? broken[frame % 3] : sound (frame); }, 32));

    auto reader = openMediaReader (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, frames);
    juce::AudioBuffer<float> all (2, (int) frames);
    reader->read (&all, 0, (int) frames, 0, true, true);
    // Exact equality holds because the file stores 32-bit floats, so nothing is rounded. It also
    // shows that the good neighbours of a bad frame are untouched.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < (int) frames; ++i)
            ASSERT_EQ (all.getSample (ch, i), isBroken (i) ? 0.0f : sound (i)) << "frame " << i;

    const auto loaded = WaveformLoader::load (file, folder / "peaks");
    ASSERT_TRUE (loaded.has_value());
    for (const auto* values : { &loaded->peaks.minima, &loaded->peaks.maxima })
        EXPECT_TRUE (std::all_of (values->begin(), values->end(), [] (float x) { return std::isfinite (x); }));
    const auto pyramid = WaveformPyramid::build (file, {});
    ASSERT_NE (pyramid, nullptr);
    // The sine alone would be about 0.12 at frame 5, so the zero can only come from the replaced
    // sample.
    EXPECT_EQ (pyramid->samples[5], 0);
    EXPECT_EQ (pyramid->samples[5 + 97], 0);

    AudioEngine engine;
    test::EngineDriver driver (engine, rate);
    ASSERT_TRUE (engine.load (file, 0.0));
    driver.start();
    const auto heard = driver.render (8192);
    for (const auto& channel : heard)
    {
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }));
        // Guards against passing by silence: finite output alone would also be met by an engine
        // that played nothing.
        EXPECT_GT (*std::max_element (channel.begin(), channel.end()), 0.1f) << "the sound around them plays";
    }
}

// The claims themselves, through a format that believes whatever it is told.
TEST (MediaLimits, ClaimsBeyondWhatAFileCanHoldAreRefused)
{
    test::TempFolder folder;
    struct Claim
    {
        const char* name;
        double sampleRate;
        int channels;
        juce::int64 frames;
        juce::int64 fileBytes; // the handle file is cut to this size; −1 keeps it as made
        bool opens;
    };
    const Claim claims[] = {
        { "honest", rate, 2, 10 * (juce::int64) rate, -1, true },
        { "one frame too many for 4 KB", rate, 1, 4096 * 4096, 4096, false },
        { "just within 4 KB", rate, 1, 4096 * 4096 - 1, 4096, true },
        { "33 channels", rate, 33, 1000, -1, false },
        { "32 channels", rate, 32, 1000, -1, true },
        { "500 Hz", 500.0, 1, 1000, -1, false },
        { "no frames", rate, 1, 0, -1, false },
        { "NaN rate", std::nan (""), 1, 1000, -1, false },
    };
    for (const auto& c : claims)
    {
        test::SyntheticSource source;
        source.sampleRate = c.sampleRate;
        source.channels = c.channels;
        source.frames = c.frames;
        const auto file = folder / (juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789") + ".synth");
        test::makeSyntheticFile (file, source);
        if (c.fileBytes >= 0)
        {
            auto bytes = test::readBytes (file);
            // Sets the exact size: a shorter file is filled up with zeros, a longer one cut. The
            // claims come from the source, so this changes only the size they are weighed against.
            bytes.setSize ((size_t) c.fileBytes, true);
            file.replaceWithData (bytes.getData(), bytes.getSize());
        }
        EXPECT_EQ (openMediaReader (file) != nullptr, c.opens) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Files, HostileMedia, ::testing::ValuesIn (cases), [] (const auto& info) {
    // Test names may hold only letters, digits and underscores, so "65535 channels" becomes
    // "65535channels". Case names must still differ once the rest is dropped.
    return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
});

} // namespace hostile_media_test
} // namespace orvanthe
