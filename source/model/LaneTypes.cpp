#include "model/LaneTypes.h"

namespace dsg
{
    const juce::String& laneKindName (int type)
    {
        // Built once, also under concurrent first use; indexed by lane type code.
        static const juce::String names[] { "HiHat", "OpenHat", "Snare", "Clap/GhostSnare", "Kick", "GhostKick", "Ride", "Cymbal", "Perc", "HatFX", "Sub808" };
        static const juce::String unknown { "Unknown" };
        return isBuiltInLaneType (type) ? names[type] : unknown;
    }

    const std::vector<LaneTypeInfo>& laneTypeTable()
    {
        // A function-local static is initialised exactly once, also under concurrent first use.
        static const std::vector<LaneTypeInfo> table {
            // type, display name, default note, enabled, ghost, drag export, visible
            { LaneType::HiHat, "HiHat", 42, true, false, true, true },
            { LaneType::HatFX, "Hat Accent", 44, false, true, true, true },
            { LaneType::OpenHat, "OpenHat", 46, true, false, true, true },
            { LaneType::Snare, "Snare", 38, true, false, true, true },
            { LaneType::ClapGhost, "Clap Ghost", 39, true, true, true, true },
            { LaneType::Kick, "Kick", 36, true, false, true, true },
            { LaneType::GhostKick, "Kick Ghost", 35, true, true, true, true },
            { LaneType::Ride, "Ride", 51, false, false, true, true },
            { LaneType::Cymbal, "Cymbal", 49, false, false, true, true },
            { LaneType::Perc, "Perc", 50, true, false, true, true },
            { LaneType::Sub808, "Sub808", 34, false, false, true, true },
        };
        return table;
    }

    const LaneTypeInfo* getLaneTypeInfo (int type)
    {
        for (const auto& row : laneTypeTable())
            if (row.type == type)
                return &row;

        return nullptr;
    }
} // namespace dsg
