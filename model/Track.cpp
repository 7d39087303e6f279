/*
 * Compares two tracks by value for views that look for changes in a list, going down to their
 * notes, markers, EQ and note groups.
 */
#include "model/Track.h"

namespace orvanthe
{

bool operator== (const Track& x, const Track& y)
{
    // A field added to Track must be joined here too, or a change in it passes for equality.
    // Doubles are compared exactly.
    return x.id == y.id && x.fileName == y.fileName && x.videoFileName == y.videoFileName && x.title == y.title
           && x.soloist == y.soloist && x.instrument == y.instrument && x.year == y.year
           && x.colorLabel == y.colorLabel && x.duration == y.duration && x.speed == y.speed
           && x.semitones == y.semitones && x.cents == y.cents && x.loopA == y.loopA && x.loopB == y.loopB
           && x.loopEnabled == y.loopEnabled && x.lastPosition == y.lastPosition && x.notes == y.notes
           && x.licks == y.licks && x.markers == y.markers && x.monoSum == y.monoSum
           && x.channelBlend == y.channelBlend && x.trimStartSilence == y.trimStartSilence
           && x.trimEndSilence == y.trimEndSilence && x.eq == y.eq && x.noteGroups == y.noteGroups;
}

} // namespace orvanthe
