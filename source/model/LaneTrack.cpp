#include "model/LaneTrack.h"

namespace dsg
{
    std::vector<Sub808NoteEvent> sub808NotesOfTrack (const LaneTrack& track)
    {
        if (! track.sub808Notes.empty())
            return track.sub808Notes;

        return toSub808Notes (track.notes);
    }
} // namespace dsg
