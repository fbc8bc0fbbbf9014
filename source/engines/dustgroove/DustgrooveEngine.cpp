#include "engines/dustgroove/DustgrooveEngine.h"

#include "engines/dustgroove/PendingGenerationStubs.h"

namespace dsg
{
    void DustgrooveEngine::generate (PatternProject&) {}
    void DustgrooveEngine::regenerateLane (PatternProject&, int) {}
    void DustgrooveEngine::regenerateLaneVariation (PatternProject&, int) {}
    void DustgrooveEngine::mutate (PatternProject&) {}
    void DustgrooveEngine::generateLane (PatternProject&, int) {}
    void DustgrooveEngine::mutateLane (PatternProject&, int) {}

    LaneTrack* findLaneTrack (PatternProject&, int) { return nullptr; }
    const LaneTrack* findLaneTrack (const PatternProject&, int) { return nullptr; }
    bool laneHasStep (const std::vector<NoteEvent>&, int) { return false; }
    bool isDustgrooveAnchorStep (int, int) { return false; }
    bool isDustgrooveMetalLane (int) { return false; }
    int dustgrooveLaneNote (int, int fallbackNote) { return fallbackNote; }
    juce::String phraseRoleNames (const DustgroovePhrasePlan&) { return {}; }

    std::vector<NoteEvent> mergeLaneVariation (int, const std::vector<NoteEvent>&, const std::vector<NoteEvent>& newNotes, float, RandomSource&)
    {
        return newNotes;
    }
} // namespace dsg
