#pragma once

#include "model/StyleReferenceRecords.h"

#include <array>

namespace dsg
{
    constexpr int styleMultiplierCount = 33;
    constexpr int styleControlSnapshotSize = 288;

    // The style resolution's control snapshot block: plain data, zero by default.
    struct StyleControlSnapshot
    {
        bool valid = false;
        int count = 0;
        std::array<int, styleControlSnapshotSize> values {};
    };

    // All 33 style multipliers at 1.0, their neutral value.
    inline std::array<float, styleMultiplierCount> neutralStyleMultipliers() noexcept
    {
        std::array<float, styleMultiplierCount> values {};
        values.fill (1.0f);
        return values;
    }

    // The style values a generation resolves and the engines read. Never stored with the project.
    struct StyleControls
    {
        std::array<float, styleMultiplierCount> styleMultipliers = neutralStyleMultipliers();
        HatReferenceInput hatReference;
        HatReferenceSet hatReferenceSet;
        KickReferenceSet kickReferenceSet;
        StyleControlSnapshot controlSnapshot;
        ReferenceSourceInfo sourceInfo;
        ReferenceSelectionReport selectionReport;
    };
} // namespace dsg
