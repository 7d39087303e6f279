#include "model/FileInspector.h"
#include "model/SharedFormatManager.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

// The import path on any bytes: the inspector, then a few block reads of what it accepted.
// A file is refused or read; nothing may crash, hang or take unbounded memory.
// The first byte picks the file's extension (FFmpeg's probing weighs it); the rest is the file.
namespace
{

const char* const extensions[] = { "wav", "aiff", "flac", "mp3", "m4a", "aac", "caf", "mp4", "mov" };

juce::File scratchFile (std::uint8_t selector)
{
    static const auto folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("orvanthe-media-fuzz-" + juce::String ((int) ::getpid()));
        f.createDirectory();
        return f;
    }();
    return folder.getChildFile (juce::String ("input.") + extensions[selector % std::size (extensions)]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto file = scratchFile (data[0]);
    if (! file.replaceWithData (data + 1, size - 1))
        return 0;

    const auto info = orvanthe::defaultInspector() (file);
    auto reader = orvanthe::openMediaReader (file);
    if (info.has_value() != (reader != nullptr))
        __builtin_trap(); // the inspector and the readers must agree on what is readable

    if (reader != nullptr)
    {
        constexpr int blockFrames = 4096;
        juce::AudioBuffer<float> block ((int) reader->numChannels, blockFrames);
        const auto length = reader->lengthInSamples;
        for (const auto start : { (juce::int64) 0, length / 2, length - 100, length / 3 })
            reader->read (&block, 0, blockFrames, std::max<juce::int64> (0, start), true, true);
    }
    file.deleteFile();
    return 0;
}
