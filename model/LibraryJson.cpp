#include "model/LibraryJson.h"

#include "model/Identifiers.h"

#include <climits>
#include <cmath>

namespace orvanthe::json
{
namespace
{

using Json = nlohmann::json;
using json::toJson; // the public overloads take part in arrayOf's lookup too

const Json* present (const Json& value, const char* key)
{
    if (! value.is_object())
        return nullptr;
    const auto it = value.find (key);
    if (it == value.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void typeError (const char* expected, const Json& value)
{
    throw ReadError (std::string ("type must be ") + expected + ", but is " + value.type_name());
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::String stringOf (const Json& value)
{
    if (! value.is_string())
        typeError ("string", value);
    return fromUtf8 (value.get_ref<const std::string&>());
}

juce::Uuid idOf (const Json& value, const std::string& whereMalformed)
{
    const auto id = idFromString (stringOf (value));
    if (id.isNull())
        throw ReadError (whereMalformed);
    return id;
}

Note noteFromJson (const Json& value)
{
    Note note;
    note.id = uuid (value, "id", false);
    note.name = str (value, "name", {});
    note.a = num (value, "a", 0.0);
    note.b = num (value, "b", 0.0);
    note.colorLabel = integer (value, "colorLabel", 0);
    for (const auto& tag : array (value, "tags", stringOf))
        note.tags.push_back (tag);
    return note;
}

Marker markerFromJson (const Json& value)
{
    Marker marker;
    marker.id = uuid (value, "id", false);
    marker.number = integer (value, "number", 1);
    marker.time = num (value, "time", 0.0);
    return marker;
}

int kindFromText (const juce::String& text)
{
    if (text == "lowShelf")
        return EQBand::LowShelf;
    if (text == "highShelf")
        return EQBand::HighShelf;
    return EQBand::Peak;
}

const char* kindText (int kind)
{
    switch (kind)
    {
        case EQBand::LowShelf: return "lowShelf";
        case EQBand::HighShelf: return "highShelf";
        default: return "peak";
    }
}

EQBand bandFromJson (const Json& value)
{
    EQBand band;
    band.id = integer (value, "id", 1);
    band.kind = kindFromText (str (value, "kind", "peak"));
    band.frequency = num (value, "frequency", 1000.0);
    band.gain = num (value, "gain", 0.0);
    band.q = num (value, "q", 1.0);
    return band;
}

EQSettings eqFromJson (const Json& track)
{
    const auto* eq = present (track, "eq");
    if (eq == nullptr || ! eq->is_object())
        return EQSettings::neutral();

    auto bands = array (*eq, "bands", bandFromJson);
    if (bands.size() != EQSettings::neutral().bands.size())
        return EQSettings::neutral();
    return EQSettings { std::move (bands) };
}

std::string text (const juce::String& s)
{
    return s.toStdString();
}

Json toJson (const Note& note)
{
    Json o = Json::object();
    o["id"] = text (idToString (note.id));
    o["name"] = text (note.name);
    o["a"] = note.a;
    o["b"] = note.b;
    o["colorLabel"] = note.colorLabel;
    if (! note.tags.empty())
    {
        auto& tags = o["tags"] = Json::array();
        for (const auto& tag : note.tags)
            tags.push_back (text (tag));
    }
    return o;
}

Json toJson (const Marker& marker)
{
    return Json { { "id", text (idToString (marker.id)) }, { "number", marker.number }, { "time", marker.time } };
}

Json toJson (const EQBand& band)
{
    return Json { { "id", band.id },
                  { "kind", kindText (band.kind) },
                  { "frequency", band.frequency },
                  { "gain", band.gain },
                  { "q", band.q } };
}

template <typename Record>
Json arrayOf (const std::vector<Record>& records)
{
    auto result = Json::array();
    for (const auto& record : records)
        result.push_back (toJson (record));
    return result;
}

} // namespace

juce::String str (const Json& value, const char* key, const juce::String& fallback)
{
    const auto* v = present (value, key);
    return v == nullptr ? fallback : stringOf (*v);
}

double num (const Json& value, const char* key, double fallback)
{
    const auto* v = present (value, key);
    if (v == nullptr)
        return fallback;
    if (! v->is_number())
        typeError ("number", *v);
    return v->get<double>();
}

int integer (const Json& value, const char* key, int fallback)
{
    const auto* v = present (value, key);
    if (v == nullptr)
        return fallback;
    if (v->is_boolean())
        return v->get<bool>() ? 1 : 0;

    const auto outOfRange = [key] { throw ReadError (std::string ("number out of range at key: ") + key); };
    if (v->is_number_unsigned())
    {
        const auto n = v->get<std::uint64_t>();
        if (n > (std::uint64_t) INT_MAX)
            outOfRange();
        return (int) n;
    }
    if (v->is_number_integer())
    {
        const auto n = v->get<std::int64_t>();
        if (n < INT_MIN || n > INT_MAX)
            outOfRange();
        return (int) n;
    }
    if (v->is_number_float())
    {
        // Comparisons with NaN are false, so NaN is out of range too.
        const auto d = v->get<double>();
        if (! (d > (double) INT_MIN - 1.0 && d < (double) INT_MAX + 1.0))
            outOfRange();
        return (int) d;
    }
    typeError ("number", *v);
}

bool boolean (const Json& value, const char* key, bool fallback)
{
    const auto* v = present (value, key);
    if (v == nullptr)
        return fallback;
    if (! v->is_boolean())
        typeError ("boolean", *v);
    return v->get<bool>();
}

std::optional<double> optionalNum (const Json& value, const char* key)
{
    if (present (value, key) == nullptr)
        return std::nullopt;
    return num (value, key, 0.0);
}

juce::Uuid uuid (const Json& value, const char* key, bool required)
{
    const auto* v = present (value, key);
    if (v == nullptr)
    {
        if (required)
            throw ReadError (std::string ("missing required key: ") + key);
        return {};
    }
    return idOf (*v, std::string ("malformed UUID at key: ") + key);
}

const Json* arrayAt (const Json& value, const char* key)
{
    const auto* v = present (value, key);
    if (v != nullptr && ! v->is_array())
        throw ReadError (std::string ("expected array at key: ") + key);
    return v;
}

ItemGroup groupFromJson (const Json& value)
{
    ItemGroup group;
    group.id = uuid (value, "id", false);
    group.name = str (value, "name", "Group");
    group.colorLabel = integer (value, "colorLabel", 0);
    group.trackIDs = array (value, "trackIDs", [] (const Json& element) {
        return idOf (element, "malformed UUID in trackIDs");
    });
    group.collapsed = boolean (value, "collapsed", false);
    return group;
}

Track trackFromJson (const Json& value)
{
    if (! value.is_object())
        throw ReadError ("track is not an object");

    Track track;
    track.id = uuid (value, "id", true);
    if (present (value, "fileName") == nullptr)
        throw ReadError ("track without fileName");
    track.fileName = str (value, "fileName", {});
    track.videoFileName = str (value, "videoFileName", {});
    track.title = str (value, "title", track.fileName);
    track.soloist = present (value, "soloist") == nullptr ? str (value, "artist", {}) : str (value, "soloist", {});
    track.instrument = str (value, "instrument", {});
    if (present (value, "year") != nullptr)
        track.year = integer (value, "year", 0);
    track.colorLabel = integer (value, "colorLabel", 0);
    track.duration = num (value, "duration", 0.0);
    track.speed = num (value, "speed", 1.0);
    track.semitones = integer (value, "semitones", 0);
    track.cents = integer (value, "cents", 0);
    track.loopA = optionalNum (value, "loopA");
    track.loopB = optionalNum (value, "loopB");
    track.loopEnabled = boolean (value, "loopEnabled", false);
    track.lastPosition = num (value, "lastPosition", 0.0);
    track.notes = str (value, "notes", {});
    track.licks = array (value, "licks", noteFromJson);
    track.markers = array (value, "markers", markerFromJson);
    track.monoSum = boolean (value, "monoSum", false);
    track.channelBlend = num (value, "channelBlend", 0.0);
    track.trimStartSilence = boolean (value, "trimStartSilence", false);
    track.trimEndSilence = boolean (value, "trimEndSilence", false);
    track.eq = eqFromJson (value);
    track.noteGroups = array (value, "noteGroups", groupFromJson);
    return track;
}

Json toJson (const ItemGroup& group)
{
    auto ids = Json::array();
    for (const auto& id : group.trackIDs)
        ids.push_back (text (idToString (id)));

    return Json { { "id", text (idToString (group.id)) },
                  { "name", text (group.name) },
                  { "colorLabel", group.colorLabel },
                  { "trackIDs", std::move (ids) },
                  { "collapsed", group.collapsed } };
}

Json toJson (const Track& track)
{
    Json o = Json::object();
    o["id"] = text (idToString (track.id));
    o["fileName"] = text (track.fileName);
    if (track.videoFileName.isNotEmpty())
        o["videoFileName"] = text (track.videoFileName);
    o["title"] = text (track.title);
    o["soloist"] = text (track.soloist);
    o["instrument"] = text (track.instrument);
    if (track.year)
        o["year"] = *track.year;
    o["colorLabel"] = track.colorLabel;
    o["duration"] = track.duration;
    o["speed"] = track.speed;
    o["semitones"] = track.semitones;
    o["cents"] = track.cents;
    if (track.loopA)
        o["loopA"] = *track.loopA;
    if (track.loopB)
        o["loopB"] = *track.loopB;
    o["loopEnabled"] = track.loopEnabled;
    o["lastPosition"] = track.lastPosition;
    o["notes"] = text (track.notes);
    o["licks"] = arrayOf (track.licks);
    o["markers"] = arrayOf (track.markers);
    o["monoSum"] = track.monoSum;
    o["channelBlend"] = track.channelBlend;
    if (track.trimStartSilence)
        o["trimStartSilence"] = true;
    if (track.trimEndSilence)
        o["trimEndSilence"] = true;
    o["eq"] = Json { { "bands", arrayOf (track.eq.bands) } };
    o["noteGroups"] = arrayOf (track.noteGroups);
    return o;
}

LibraryDocument parseDocument (const std::string& text)
{
    const auto root = Json::parse (text);
    if (! root.is_object())
        throw ReadError ("library is not an object");

    LibraryDocument doc;
    doc.version = integer (root, "version", 1);
    doc.tracks = array (root, "tracks", trackFromJson);
    doc.groups = array (root, "groups", groupFromJson);
    if (present (root, "selectedTrackID") != nullptr)
        doc.selectedTrackID = uuid (root, "selectedTrackID", true);
    doc.volume = num (root, "volume", 0.8);
    doc.darkMode = boolean (root, "darkMode", false);
    doc.keyboardVisible = boolean (root, "keyboardVisible", false);
    doc.notesPanelVisible = boolean (root, "notesPanelVisible", false);
    doc.eqPanelVisible = boolean (root, "eqPanelVisible", false);
    doc.heatmapEnabled = boolean (root, "heatmapEnabled", true);
    doc.videoVisible = boolean (root, "videoVisible", false);
    doc.linkToolDeclined = boolean (root, "linkToolDeclined", false);
    doc.stopPausesInPlace = boolean (root, "stopPausesInPlace", false);

    if (const auto* frame = present (root, "videoFrame"); frame != nullptr && frame->is_object())
    {
        doc.videoFrame.x = juce::jlimit (0.0, 1.0, num (*frame, "x", 1.0));
        doc.videoFrame.y = juce::jlimit (0.0, 1.0, num (*frame, "y", 1.0));
        doc.videoFrame.w = std::min (std::max (num (*frame, "w", 0.34), 0.1), 1.0);
    }
    return doc;
}

std::string writeDocument (const LibraryDocument& doc)
{
    Json o = Json::object();
    o["version"] = doc.version;
    o["tracks"] = arrayOf (doc.tracks);
    o["groups"] = arrayOf (doc.groups);
    if (doc.selectedTrackID)
        o["selectedTrackID"] = text (idToString (*doc.selectedTrackID));
    o["volume"] = doc.volume;
    o["darkMode"] = doc.darkMode;
    o["keyboardVisible"] = doc.keyboardVisible;
    o["notesPanelVisible"] = doc.notesPanelVisible;
    o["eqPanelVisible"] = doc.eqPanelVisible;
    o["heatmapEnabled"] = doc.heatmapEnabled;
    if (doc.videoVisible)
        o["videoVisible"] = true;
    if (doc.linkToolDeclined)
        o["linkToolDeclined"] = true;
    if (doc.stopPausesInPlace)
        o["stopPausesInPlace"] = true;

    const auto& frame = doc.videoFrame;
    if (frame.x != 1.0 || frame.y != 1.0 || frame.w != 0.34)
        o["videoFrame"] = Json { { "x", frame.x }, { "y", frame.y }, { "w", frame.w } };

    return o.dump (2, ' ', false, Json::error_handler_t::replace);
}

} // namespace orvanthe::json
