// LOCAL ONLY, never committed: stands in for issue 13/14 symbols until their branches land.
#include "player/PlayerModel.h"
namespace orvanthe {
void PlayerModel::scheduleHeatmap() {}
void PlayerModel::pushLoopToEngine() { engine.setLoop (loopA, loopB, loopEnabled); persistTrackState(); sendChangeMessage(); }
std::vector<Track> PlayerModel::filteredTracks() const { return store->document().tracks; }
void PlayerModel::stopSystemRecordingAndImport() {}
}
