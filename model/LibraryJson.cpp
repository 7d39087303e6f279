/*
 * Writes a library document as indented JSON text in one pass over its records. A field puts down
 * its separator and key, then picks the value overload for the type, which may open a nested
 * object or list and call field again. The nesting depth and one flag for "nothing written here
 * yet" are enough to place commas and line breaks. Room for the text is estimated and reserved
 * before the writing starts.
 */
#include "model/LibraryJson.h"

#include "model/Identifiers.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace orvanthe::json
{
namespace
{

using Json = nlohmann::json;

// A kind other than the two shelves becomes "peak", which mirrors the reader: it takes text it
// does not know as a peak.
const char* kindText (int kind)
{
    switch (kind)
    {
        case EQBand::LowShelf: return "lowShelf";
        case EQBand::HighShelf: return "highShelf";
        default: return "peak";
    }
}

/** Writes the document's text the way nlohmann/json's dump (indent 2, invalid UTF-8 replaced)
    writes the equivalent tree, without building the tree: a large library saves after every
    burst of edits, on the message thread. Every record writes its keys in byte order. */
class DocumentWriter
{
public:
    // The escaper below holds a reference to this string and appends to it directly. The string
    // must therefore be declared first, and a writer must not be copied or moved.
    std::string text;

    // The keys come out in the order of these calls, so a new field belongs where its bytes sort.
    // Some fields are left out at their default, which works because the reader falls back to the
    // same value.
    void value (const LibraryDocument& doc)
    {
        open ('{');
        field ("darkMode", doc.darkMode);
        field ("eqPanelVisible", doc.eqPanelVisible);
        field ("groups", doc.groups);
        field ("heatmapEnabled", doc.heatmapEnabled);
        field ("keyboardVisible", doc.keyboardVisible);
        if (doc.linkToolDeclined)
            field ("linkToolDeclined", true);
        field ("notesPanelVisible", doc.notesPanelVisible);
        if (doc.selectedTrackID)
            field ("selectedTrackID", *doc.selectedTrackID);
        if (doc.stopPausesInPlace)
            field ("stopPausesInPlace", true);
        field ("tracks", doc.tracks);
        field ("version", doc.version);
        const auto& frame = doc.videoFrame;
        // One differing number writes all three. The literals must stay equal to the defaults of
        // VideoFrame, or a frame left out here would be read back at another place.
        if (frame.x != 1.0 || frame.y != 1.0 || frame.w != 0.34)
            field ("videoFrame", frame);
        if (doc.videoVisible)
            field ("videoVisible", true);
        field ("volume", doc.volume);
        close ('}');
    }

private:
    int depth = 0;
    bool empty = true; // nothing written yet in the innermost open container

    // Strings that need escaping or hold non-ASCII bytes go through nlohmann's own serializer,
    // so escapes and the replacement of invalid UTF-8 stay exactly its own.
    Json scratch = Json::string_t();
    nlohmann::detail::serializer<Json> escaper { nlohmann::detail::output_adapter<char> (text), ' ',
                                                 Json::error_handler_t::replace };

    void open (char bracket)
    {
        text += bracket;
        ++depth;
        empty = true;
    }

    // The depth drops first, so that the bracket lines up with the line that opened it. An empty
    // container stays on one line as {} or []. The flag is cleared because the enclosing container
    // now holds this one.
    void close (char bracket)
    {
        --depth;
        if (! empty)
            newLine();
        text += bracket;
        empty = false;
    }

    void newLine()
    {
        text += '\n';
        text.append ((size_t) depth * 2, ' ');
    }

    // The flag is cleared before the value is written: a nested container sets it for itself and
    // clears it again when it closes.
    void nextItem()
    {
        if (! empty)
            text += ',';
        newLine();
        empty = false;
    }

    // The key is written unescaped, so it must be plain ASCII without quotes or backslashes.
    template <typename T>
    void field (const char* key, const T& v)
    {
        nextItem();
        text += '"';
        text += key;
        text += "\": ";
        value (v);
    }

    void value (bool b) { text += b ? "true" : "false"; }

    void value (int n)
    {
        // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of
        // room.
        char digits[16];
        text.append (digits, std::to_chars (digits, digits + sizeof (digits), n).ptr);
    }

    void value (double d)
    {
        // JSON has no NaN or infinity; the reader takes null as an absent key.
        if (! std::isfinite (d))
        {
            text += "null";
            return;
        }
        char digits[64];
        text.append (digits, nlohmann::detail::to_chars (digits, digits + sizeof (digits), d));
    }

    // Without this overload a const char* would convert to bool rather than to juce::String, since
    // the language prefers built-in conversions.
    void value (const char* plain) // constant texts: nothing to escape
    {
        text += '"';
        text += plain;
        text += '"';
    }

    // Plain text is copied whole; the first byte that needs care hands the entire string to the
    // escaper, before anything of it is written.
    void value (const juce::String& s)
    {
        const auto* bytes = s.toRawUTF8();
        const auto size = s.getNumBytesAsUTF8();
        for (size_t i = 0; i < size; ++i)
        {
            const auto c = (unsigned char) bytes[i];
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            {
                scratch.get_ref<Json::string_t&>().assign (bytes, size);
                // The arguments turn off pretty printing and ASCII-only output, so valid UTF-8
                // stays as it is. The escaper adds the quotes itself.
                escaper.dump (scratch, false, false, 0);
                return;
            }
        }
        text += '"';
        text.append (bytes, size);
        text += '"';
    }

    void value (const juce::Uuid& id)
    {
        char digits[36];
        // The id comes without a terminating zero, so it is appended by its length.
        idToChars (id, digits);
        text += '"';
        text.append (digits, sizeof (digits));
        text += '"';
    }

    template <typename Record>
    void value (const std::vector<Record>& records)
    {
        open ('[');
        for (const auto& record : records)
        {
            nextItem();
            value (record);
        }
        close (']');
    }

    void value (const Note& note)
    {
        open ('{');
        field ("a", note.a);
        field ("b", note.b);
        field ("colorLabel", note.colorLabel);
        field ("id", note.id);
        field ("name", note.name);
        if (! note.tags.empty())
            field ("tags", note.tags);
        close ('}');
    }

    void value (const Marker& marker)
    {
        open ('{');
        field ("id", marker.id);
        field ("number", marker.number);
        field ("time", marker.time);
        close ('}');
    }

    void value (const EQBand& band)
    {
        open ('{');
        field ("frequency", band.frequency);
        field ("gain", band.gain);
        field ("id", band.id);
        field ("kind", kindText (band.kind));
        field ("q", band.q);
        close ('}');
    }

    void value (const EQSettings& eq)
    {
        open ('{');
        field ("bands", eq.bands);
        close ('}');
    }

    void value (const ItemGroup& group)
    {
        open ('{');
        field ("collapsed", group.collapsed);
        field ("colorLabel", group.colorLabel);
        field ("id", group.id);
        field ("name", group.name);
        field ("trackIDs", group.trackIDs);
        close ('}');
    }

    void value (const VideoFrame& frame)
    {
        open ('{');
        field ("w", frame.w);
        field ("x", frame.x);
        field ("y", frame.y);
        close ('}');
    }

    void value (const Track& track)
    {
        open ('{');
        field ("cents", track.cents);
        field ("channelBlend", track.channelBlend);
        field ("colorLabel", track.colorLabel);
        field ("duration", track.duration);
        field ("eq", track.eq);
        field ("fileName", track.fileName);
        field ("id", track.id);
        field ("instrument", track.instrument);
        field ("lastPosition", track.lastPosition);
        field ("licks", track.licks);
        if (track.loopA)
            field ("loopA", *track.loopA);
        if (track.loopB)
            field ("loopB", *track.loopB);
        field ("loopEnabled", track.loopEnabled);
        field ("markers", track.markers);
        field ("monoSum", track.monoSum);
        // Upper case sorts before lower case in byte order: "noteGroups" precedes "notes" because
        // 'G' is less than 's'.
        field ("noteGroups", track.noteGroups);
        field ("notes", track.notes);
        field ("semitones", track.semitones);
        field ("soloist", track.soloist);
        field ("speed", track.speed);
        field ("title", track.title);
        if (track.trimEndSilence)
            field ("trimEndSilence", true);
        if (track.trimStartSilence)
            field ("trimStartSilence", true);
        if (track.videoFileName.isNotEmpty())
            field ("videoFileName", track.videoFileName);
        if (track.year)
            field ("year", *track.year);
        close ('}');
    }
};

/** Room for the text, rather more than it usually takes: growing a text of many megabytes copies
    it each time, while reserved pages that stay unwritten cost nothing. */
size_t expectedSize (const LibraryDocument& doc)
{
    // One track with two licks, five bands and no texts gives 4096 + 2048 + 768 + 960 = 7872
    // bytes. Too low an estimate only costs a regrowth.
    size_t size = 4096 + doc.groups.size() * 256;
    for (const auto& track : doc.tracks)
        size += 2048 + track.licks.size() * 384 + track.markers.size() * 192 + track.eq.bands.size() * 192
            + track.noteGroups.size() * 256
            + (size_t) (track.notes.getNumBytesAsUTF8() + track.title.getNumBytesAsUTF8()
                + track.soloist.getNumBytesAsUTF8() + track.instrument.getNumBytesAsUTF8());
    return size;
}

} // namespace

std::string writeDocument (const LibraryDocument& doc)
{
    DocumentWriter writer;
    writer.text.reserve (expectedSize (doc));
    writer.value (doc);
    // The text is a member, not a local, so without the move it would be copied.
    return std::move (writer.text);
}

} // namespace orvanthe::json
