/*
 * Reads library JSON straight into its records as the parser reports each token. Scalars and
 * container openings become a Value that goes to take(), which looks at the innermost frame and
 * passes it to the field or list method for that kind of record. Opening a container that a record
 * wants pushes a frame of its kind, another one pushes a Skip frame, and its end pops it. Defaults
 * that depend on several keys wait for the end of the object, because keys may come in any order.
 * Errors leave as exceptions, so a document is returned only when it was read whole.
 */
#include "model/LibraryJson.h"

#include "model/Identifiers.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <istream>
#include <streambuf>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanthe::json
{
namespace
{

using Json = nlohmann::json;

/** One value as the parser hands it over; containers carry only their type. */
struct Value
{
    enum Type { Null, Boolean, Integer, Unsigned, Float, String, Object, Array };

    Type type = Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double real = 0.0;
    // Points to the parser's own buffer and holds only during the callback, so whatever is kept
    // must be copied out of it.
    const std::string* string = nullptr;

    bool isNull() const { return type == Null; }

    const char* typeName() const
    {
        // Indexed by Type, so the order must follow the enum; the three numeric types share one
        // name.
        static constexpr const char* names[] = { "null", "boolean", "number", "number", "number", "string", "object", "array" };
        return names[type];
    }
};

// Being noreturn lets the switches below end in a call to it without returning a value.
[[noreturn]] void typeError (const char* expected, const Value& v)
{
    throw ReadError (std::string ("type must be ") + expected + ", but is " + v.typeName());
}

// Null is an error here as well, so callers that allow an absent value test for null first.
const std::string& textOf (const Value& v)
{
    if (v.type != Value::String)
        typeError ("string", v);
    return *v.string;
}

juce::String stringOf (const Value& v)
{
    const auto& text = textOf (v);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::String str (const Value& v, const juce::String& fallback)
{
    return v.isNull() ? fallback : stringOf (v);
}

// Unlike integer(), this takes no booleans: true at "volume" is a type error.
double num (const Value& v, double fallback)
{
    switch (v.type)
    {
        case Value::Null: return fallback;
        case Value::Integer: return (double) v.integer;
        case Value::Unsigned: return (double) v.unsignedInteger;
        case Value::Float: return v.real;
        default: typeError ("number", v);
    }
}

std::optional<double> optionalNum (const Value& v)
{
    // Null is dealt with here, so the fallback passed on below is never used.
    if (v.isNull())
        return std::nullopt;
    return num (v, 0.0);
}

/** Integers as they are, floats truncated toward zero, booleans as 0/1; a number outside
    the range of int is an error rather than an undefined conversion. */
int integer (const Value& v, int fallback, std::string_view key)
{
    const auto outOfRange = [key] { throw ReadError ("number out of range at key: " + std::string (key)); };
    switch (v.type)
    {
        case Value::Null: return fallback;
        case Value::Boolean: return v.boolean ? 1 : 0;
        // The parser reports whole numbers without a minus sign as unsigned and negative ones as
        // signed, so each case has its own check.
        case Value::Unsigned:
            if (v.unsignedInteger > (std::uint64_t) INT_MAX)
                outOfRange();
            return (int) v.unsignedInteger;
        case Value::Integer:
            if (v.integer < INT_MIN || v.integer > INT_MAX)
                outOfRange();
            return (int) v.integer;
        case Value::Float:
            // Comparisons with NaN are false, so NaN is out of range too.
            if (! (v.real > (double) INT_MIN - 1.0 && v.real < (double) INT_MAX + 1.0))
                outOfRange();
            return (int) v.real;
        default: typeError ("number", v);
    }
}

bool flag (const Value& v, bool fallback)
{
    if (v.isNull())
        return fallback;
    if (v.type != Value::Boolean)
        typeError ("boolean", v);
    return v.boolean;
}

juce::Uuid idOf (const Value& v, const std::string& whereMalformed)
{
    // Malformed text gives the null id, so an id written as 32 zeros is refused like a malformed
    // one.
    const auto id = idFromUtf8 (textOf (v));
    if (id.isNull())
        throw ReadError (whereMalformed);
    return id;
}

/** An id that may be absent. Absent stays null here; the record gets a new id at its end. */
juce::Uuid optionalId (const Value& v, std::string_view key)
{
    // Null can stand for "absent" because idOf never returns it.
    return v.isNull() ? juce::Uuid::null() : idOf (v, "malformed UUID at key: " + std::string (key));
}

/** A record whose id stayed absent gets a new one. */
template <typename Record>
void giveIdIfAbsent (Record& record)
{
    // A default-constructed juce::Uuid is a new random one.
    if (record.id.isNull())
        record.id = juce::Uuid();
}

/** Compared as the parser's bytes: every track has five bands, and a String each would cost
    an allocation. */
int kindFromText (std::string_view text)
{
    // The comparison is exact and case-sensitive; other text counts as a peak instead of raising
    // an error.
    if (text == "lowShelf")
        return EQBand::LowShelf;
    if (text == "highShelf")
        return EQBand::HighShelf;
    return EQBand::Peak;
}

/** nlohmann/json's SAX handler that fills the records as the parser goes. A stack of frames
    says where the parser is; the value of an unknown key, and any container no record
    takes, is skipped whole. */
class DocumentReader
{
public:
    LibraryDocument doc;

    // Like the callbacks after it, this wraps the token in a Value and returns true, which tells
    // the parser to go on; trouble is thrown rather than returned.
    bool null() { return take (Value {}); }

    bool boolean (bool b)
    {
        Value v { Value::Boolean };
        v.boolean = b;
        return take (v);
    }

    bool number_integer (Json::number_integer_t n)
    {
        Value v { Value::Integer };
        v.integer = n;
        return take (v);
    }

    bool number_unsigned (Json::number_unsigned_t n)
    {
        Value v { Value::Unsigned };
        v.unsignedInteger = n;
        return take (v);
    }

    bool number_float (Json::number_float_t d, const Json::string_t&)
    {
        Value v { Value::Float };
        v.real = d;
        return take (v);
    }

    bool string (Json::string_t& s)
    {
        Value v { Value::String };
        v.string = &s;
        return take (v);
    }

    // The SAX interface asks for this method, though JSON text has no binary values.
    bool binary (Json::binary_t&) { throw ReadError ("binary value in a text document"); }

    // The parser's size hint is ignored; for text it is not known at this point.
    bool start_object (std::size_t) { return open (Value::Object); }
    bool start_array (std::size_t) { return open (Value::Array); }

    bool key (Json::string_t& name)
    {
        // The parser clears its buffer before each token, so a swap spares a copy per key.
        frames.back().key.swap (name);
        // The name waits in the frame of the open object until its value arrives and take() reads
        // it.
        return true;
    }

    // Runs the checks that need the complete object before its frame goes. Ids are given here
    // rather than at the start, so a random one is made only for a record that turned out to have
    // none.
    bool end_object()
    {
        switch (frames.back().kind)
        {
            case Kind::Track: finishTrack(); break;
            case Kind::Note: giveIdIfAbsent (note()); break;
            case Kind::Marker: giveIdIfAbsent (track().markers.back()); break;
            case Kind::Group: giveIdIfAbsent (group()); break;
            case Kind::Eq:
                // Any other number of bands drops the whole EQ: four valid bands are replaced by
                // the neutral set, and so is an object without "bands", whose list is still empty.
                if (track().eq.bands.size() != EQSettings::neutral().bands.size())
                    track().eq = EQSettings::neutral();
                break;
            default: break;
        }
        frames.pop_back();
        return true;
    }

    bool end_array()
    {
        // Lists need no check at their end, since their elements were dealt with one by one.
        frames.pop_back();
        return true;
    }

    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        // Thrown from here, the parser's own message reaches the caller instead of a bare false.
        throw ReadError (error.what());
    }

private:
    // Plural kinds are lists and the others objects, apart from Skip, which stands for either, and
    // Eq, an object whose list is Bands.
    enum class Kind { Skip, Document, Tracks, Track, Groups, Group, TrackIDs, Licks, Note, Tags, Markers, Marker, Eq, Bands, Band, VideoFrame };

    struct Frame
    {
        Kind kind;
        std::string key; // the key whose value comes next, in objects
    };

    // The innermost open container is last. The stack is empty only before the root object opens
    // and after it closes.
    std::vector<Frame> frames;
    // Library groups and a track's note groups share one set of methods, and this says which list
    // is meant. Pointing into a track is sound while the frame is open, because no track can be
    // added before it closes.
    std::vector<ItemGroup>* groups = nullptr; // the list the open Groups frame fills

    // Keys of the open track whose meaning depends on others, resolved at its end.
    bool hasID = false, hasFileName = false, hasTitle = false, hasSoloist = false;
    // Held until the end of the track, where it becomes the soloist if no "soloist" was given.
    juce::String artist;
    const char* artistType = nullptr; // set when "artist" has a type other than string

    // This and the next two return the record being filled, which is the last of its list. They
    // need the matching frame to be open; on an empty list back() is undefined.
    Track& track() { return doc.tracks.back(); }
    Note& note() { return track().licks.back(); }
    ItemGroup& group() { return groups->back(); }

    bool open (Value::Type type)
    {
        // Whatever container the records do not take is skipped.
        const auto depth = frames.size();
        // take() enters a frame if some record wants the container. An unchanged depth means that
        // none did, and a Skip frame keeps the stack in step with the brackets. For an unknown key
        // holding {"a": [1]} two Skip frames are pushed, and each is popped at its own end.
        take (Value { type });
        if (frames.size() == depth)
            frames.push_back ({ Kind::Skip, {} });
        return true;
    }

    void enter (Kind kind) { frames.push_back ({ kind, {} }); }

    bool take (const Value& v)
    {
        if (frames.empty())
        {
            // The first value must be an object, so a root that is a list, a number or null ends
            // the reading at once.
            if (v.type != Value::Object)
                throw ReadError ("library is not an object");
            enter (Kind::Document);
            return true;
        }

        auto& frame = frames.back();
        // The view refers to the key inside the frame. enter() may move the frames in memory, so
        // the methods called below enter a new frame as their last step and do not touch the key
        // after it.
        const std::string_view key = frame.key;
        switch (frame.kind)
        {
            // Values inside a skipped container are dropped; nested containers get Skip frames of
            // their own from open().
            case Kind::Skip: break;
            case Kind::Document: documentField (key, v); break;
            case Kind::Track: trackField (key, v); break;
            case Kind::Group: groupField (key, v); break;
            case Kind::Note: noteField (key, v); break;
            case Kind::Marker: markerField (key, v); break;
            case Kind::Band: bandField (key, v); break;
            case Kind::Eq:
                if (key == "bands")
                    arrayField (track().eq.bands, Kind::Bands, v, key);
                break;
            case Kind::VideoFrame: videoFrameField (key, v); break;
            case Kind::Tracks:
                // Tracks are stricter than the other record lists: an element that is no object
                // fails the document instead of giving a default record.
                if (v.type != Value::Object)
                    throw ReadError ("track is not an object");
                // The null id does not last, because finishTrack() refuses a track that brought no
                // id of its own.
                doc.tracks.push_back (withNullId<Track>());
                // These members serve one track after another; without the reset a track lacking
                // an id would pass on the strength of the one before it.
                hasID = hasFileName = hasTitle = hasSoloist = false;
                artist = {};
                artistType = nullptr;
                enter (Kind::Track);
                break;
            case Kind::Groups: element (*groups, Kind::Group, v); break;
            case Kind::Licks: element (track().licks, Kind::Note, v); break;
            case Kind::Markers: element (track().markers, Kind::Marker, v); break;
            case Kind::Bands: element (track().eq.bands, Kind::Band, v); break;
            // A null tag is a type error, since only text is accepted here.
            case Kind::Tags: note().tags.push_back (stringOf (v)); break;
            case Kind::TrackIDs: group().trackIDs.push_back (idOf (v, "malformed UUID in trackIDs")); break;
        }
        return true;
    }

    /** A list element: an object fills a new record, anything else leaves it at its defaults. */
    template <typename Record>
    void element (std::vector<Record>& records, Kind kind, const Value& v)
    {
        // Notes, markers and groups have a Uuid, while a band's id is a plain number and starts at
        // its default.
        if constexpr (std::is_same_v<decltype (Record::id), juce::Uuid>)
        {
            records.push_back (withNullId<Record>());
            // No end_object() will follow for such an element, so its id is given at once: a 7
            // among the markers gives a default marker with a new id.
            if (v.type != Value::Object)
                giveIdIfAbsent (records.back());
        }
        else
            records.emplace_back();
        if (v.type == Value::Object)
            enter (kind);
    }

    /** A list at a key: null leaves it empty, anything but an array is an error. */
    template <typename Element>
    void arrayField (std::vector<Element>& list, Kind kind, const Value& v, std::string_view key)
    {
        // Cleared before anything else, so that a key given twice keeps only its last list.
        list.clear();
        if (v.isNull())
            return;
        if (v.type != Value::Array)
            throw ReadError ("expected array at key: " + std::string (key));
        enter (kind);
    }

    void groupsField (std::vector<ItemGroup>& list, const Value& v, std::string_view key)
    {
        // Set before the list is entered, because the elements that follow are added through this
        // pointer.
        groups = &list;
        arrayField (list, Kind::Groups, v, key);
    }

    void documentField (std::string_view key, const Value& v)
    {
        // An unknown key matches no branch and changes nothing; if its value is a container,
        // open() then skips it.
        if (key == "version")
            doc.version = integer (v, 1, key);
        else if (key == "tracks")
            arrayField (doc.tracks, Kind::Tracks, v, key);
        else if (key == "groups")
            groupsField (doc.groups, v, key);
        else if (key == "selectedTrackID")
            doc.selectedTrackID = v.isNull() ? std::nullopt : std::optional (idOf (v, "malformed UUID at key: selectedTrackID"));
        else if (key == "volume")
            doc.volume = num (v, 0.8);
        else if (key == "darkMode")
            doc.darkMode = flag (v, false);
        else if (key == "keyboardVisible")
            doc.keyboardVisible = flag (v, false);
        else if (key == "notesPanelVisible")
            doc.notesPanelVisible = flag (v, false);
        else if (key == "eqPanelVisible")
            doc.eqPanelVisible = flag (v, false);
        else if (key == "heatmapEnabled")
            doc.heatmapEnabled = flag (v, true);
        else if (key == "videoVisible")
            doc.videoVisible = flag (v, false);
        else if (key == "linkToolDeclined")
            doc.linkToolDeclined = flag (v, false);
        else if (key == "stopPausesInPlace")
            doc.stopPausesInPlace = flag (v, false);
        else if (key == "videoFrame")
        {
            // Anything but an object keeps the default place.
            doc.videoFrame = {};
            // The default place is already set, so an object needs to name only the numbers that
            // differ.
            if (v.type == Value::Object)
                enter (Kind::VideoFrame);
        }
    }

    void videoFrameField (std::string_view key, const Value& v)
    {
        // Numbers out of range are clamped, not refused: x and y to 0..1, w to 0.1..1, so a width
        // of 0.05 becomes 0.1. Null gives the default.
        auto& frame = doc.videoFrame;
        if (key == "x")
            frame.x = juce::jlimit (0.0, 1.0, num (v, 1.0));
        else if (key == "y")
            frame.y = juce::jlimit (0.0, 1.0, num (v, 1.0));
        else if (key == "w")
            frame.w = std::min (std::max (num (v, 0.34), 0.1), 1.0);
    }

    void trackField (std::string_view key, const Value& v)
    {
        auto& t = track();
        if (key == "id")
        {
            // Set on each occurrence, so a later null takes back an earlier id and the track
            // counts as having none.
            hasID = ! v.isNull();
            if (hasID)
                t.id = idOf (v, "malformed UUID at key: id");
        }
        else if (key == "fileName")
        {
            // Presence is noted apart from the text: an empty name counts as given, null does not.
            hasFileName = ! v.isNull();
            t.fileName = str (v, {});
        }
        else if (key == "videoFileName")
            t.videoFileName = str (v, {});
        else if (key == "title")
        {
            // Remembered because an empty title is kept, while an absent one takes the file name,
            // which may not have been read yet.
            hasTitle = ! v.isNull();
            t.title = str (v, {});
        }
        else if (key == "soloist")
        {
            hasSoloist = ! v.isNull();
            t.soloist = str (v, {});
        }
        else if (key == "artist")
        {
            // The older name, read only when "soloist" is absent; so is its type checked.
            const auto isText = v.isNull() || v.type == Value::String;
            // A wrong type is only noted here, as a "soloist" may still follow and make it
            // irrelevant.
            artist = isText ? str (v, {}) : juce::String();
            // The name is a static constant, so the pointer stays valid after the Value is gone.
            artistType = isText ? nullptr : v.typeName();
        }
        else if (key == "instrument")
            t.instrument = str (v, {});
        else if (key == "year")
            t.year = v.isNull() ? std::nullopt : std::optional (integer (v, 0, key));
        else if (key == "colorLabel")
            t.colorLabel = integer (v, 0, key);
        else if (key == "duration")
            t.duration = num (v, 0.0);
        else if (key == "speed")
            t.speed = num (v, 1.0);
        else if (key == "semitones")
            t.semitones = integer (v, 0, key);
        else if (key == "cents")
            t.cents = integer (v, 0, key);
        else if (key == "loopA")
            t.loopA = optionalNum (v);
        else if (key == "loopB")
            t.loopB = optionalNum (v);
        else if (key == "loopEnabled")
            t.loopEnabled = flag (v, false);
        else if (key == "lastPosition")
            t.lastPosition = num (v, 0.0);
        else if (key == "notes")
            t.notes = str (v, {});
        else if (key == "licks")
            arrayField (t.licks, Kind::Licks, v, key);
        else if (key == "markers")
            arrayField (t.markers, Kind::Markers, v, key);
        else if (key == "monoSum")
            t.monoSum = flag (v, false);
        else if (key == "channelBlend")
            t.channelBlend = num (v, 0.0);
        else if (key == "trimStartSilence")
            t.trimStartSilence = flag (v, false);
        else if (key == "trimEndSilence")
            t.trimEndSilence = flag (v, false);
        else if (key == "eq")
        {
            // Only an object with exactly the five bands replaces the neutral EQ (checked at its end).
            t.eq = EQSettings::neutral();
            // Null or any other type leaves the neutral EQ in place without an error.
            if (v.type == Value::Object)
            {
                t.eq.bands.clear();
                enter (Kind::Eq);
            }
        }
        else if (key == "noteGroups")
            groupsField (t.noteGroups, v, key);
    }

    void finishTrack()
    {
        auto& t = track();
        if (! hasID)
            throw ReadError ("missing required key: id");
        if (! hasFileName)
            throw ReadError ("track without fileName");
        if (! hasTitle)
            t.title = t.fileName;
        if (! hasSoloist)
        {
            // Raised only now that no soloist was found; with one present, a number at "artist"
            // does no harm.
            if (artistType != nullptr)
                throw ReadError (std::string ("type must be string, but is ") + artistType);
            // With neither key given this is the empty text.
            t.soloist = artist;
        }
    }

    void noteField (std::string_view key, const Value& v)
    {
        auto& n = note();
        // An absent id stays null until end_object() replaces it; the other keys have their
        // fallbacks given in place.
        if (key == "id")
            n.id = optionalId (v, key);
        else if (key == "name")
            n.name = str (v, {});
        else if (key == "a")
            n.a = num (v, 0.0);
        else if (key == "b")
            n.b = num (v, 0.0);
        else if (key == "colorLabel")
            n.colorLabel = integer (v, 0, key);
        else if (key == "tags")
            arrayField (n.tags, Kind::Tags, v, key);
    }

    void markerField (std::string_view key, const Value& v)
    {
        // The marker was added by element() just before its frame opened, so the list is not
        // empty.
        auto& m = track().markers.back();
        if (key == "id")
            m.id = optionalId (v, key);
        else if (key == "number")
            m.number = integer (v, 1, key);
        else if (key == "time")
            m.time = num (v, 0.0);
    }

    void bandField (std::string_view key, const Value& v)
    {
        auto& band = track().eq.bands.back();
        if (key == "id")
            band.id = integer (v, 1, key);
        else if (key == "kind")
            band.kind = v.isNull() ? EQBand::Peak : kindFromText (textOf (v));
        else if (key == "frequency")
            band.frequency = num (v, 1000.0);
        else if (key == "gain")
            band.gain = num (v, 0.0);
        else if (key == "q")
            band.q = num (v, 1.0);
    }

    void groupField (std::string_view key, const Value& v)
    {
        // Either a library group or a note group, depending on the list that groupsField() chose.
        auto& g = group();
        if (key == "id")
            g.id = optionalId (v, key);
        else if (key == "name")
            g.name = str (v, "Group");
        else if (key == "colorLabel")
            g.colorLabel = integer (v, 0, key);
        else if (key == "trackIDs")
            arrayField (g.trackIDs, Kind::TrackIDs, v, key);
        else if (key == "collapsed")
            g.collapsed = flag (v, false);
    }
};

/** A stream's bytes for the parser, a piece at a time. */
class StreamPieces : public std::streambuf
{
public:
    // Only a reference is kept, so the stream must outlive this object.
    explicit StreamPieces (juce::InputStream& in) : stream (in) {}

private:
    // Called when the bytes of the last piece are used up. It refills the same buffer and returns
    // the next byte without consuming it.
    int_type underflow() override
    {
        const auto count = stream.read (buffer.data(), (int) buffer.size());
        // Covers the end of the stream and a failed read alike.
        if (count <= 0)
            return traits_type::eof();
        // The end is set by the count, not the buffer size, because a piece may come out shorter
        // than the buffer.
        setg (buffer.data(), buffer.data(), buffer.data() + count);
        // The conversion keeps a byte of 0xFF apart from the end-of-file value, which a plain char
        // could equal where char is signed.
        return traits_type::to_int_type (buffer[0]);
    }

    juce::InputStream& stream;
    std::vector<char> buffer = std::vector<char> (64 * 1024);
};

// Takes whatever input sax_parse() accepts, here a pair of pointers or a stream, and adds the
// handler as the last argument.
template <typename... Input>
LibraryDocument parse (Input&&... input)
{
    DocumentReader reader;
    // The handler's callbacks return true or throw, so this is left for a failure that the parser
    // reports by its result alone.
    if (! Json::sax_parse (std::forward<Input> (input)..., &reader))
        throw ReadError ("library could not be read");
    // Moves the records out, as the reader is about to go and a member would otherwise be copied.
    return std::move (reader.doc);
}

} // namespace

LibraryDocument parseDocument (std::string_view text)
{
    // The range is given by two pointers, so the text needs no terminating zero and is not copied.
    return parse (text.data(), text.data() + text.size());
}

LibraryDocument readDocument (juce::InputStream& in)
{
    // Declared before the istream that uses it, and so destroyed after it.
    StreamPieces pieces (in);
    std::istream text (&pieces);
    return parse (text);
}

} // namespace orvanthe::json
