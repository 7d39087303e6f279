/*
 * Turns an audio file into a record of its duration and tags. The inspector divides the frames a
 * media reader counts by the sample rate, then has title and artist filled into the same record.
 */
#include "model/FileInspector.h"

#include "model/SharedFormatManager.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace orvanthe
{

FileInspector defaultInspector()
{
    return [] (const juce::File& file) -> std::optional<AudioFileInfo> {
        auto reader = openMediaReader (file);
        if (reader == nullptr)
            return std::nullopt;

        AudioFileInfo info;
        info.duration = (double) reader->lengthInSamples / reader->sampleRate;
        // Closes the reader before TagLib opens the same file.
        reader.reset();
        readTags (file, info);
        return info;
    };
}

void readTags (const juce::File& file, AudioFileInfo& info)
{
    const auto path = file.getFullPathName().toStdString();
    TagLib::FileRef ref (path.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || ref.tag() == nullptr)
        return;

    const auto toText = [] (const TagLib::String& s) {
        const auto utf8 = s.to8Bit (true);
        return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    };
    // An empty tag counts as absent, so a title already in the record survives it.
    if (const auto title = ref.tag()->title(); ! title.isEmpty())
        info.title = toText (title);
    if (const auto artist = ref.tag()->artist(); ! artist.isEmpty())
        info.artist = toText (artist);
}

} // namespace orvanthe
