#pragma once

#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    // Temporary stand-in for the project's performance-baseline capture until the shared generation
    // support lands: takes every unlocked touched lane's notes as its baseline with the project's
    // settings. Delete this file and call PatternProject::capturePerformanceBase then.
    void pendingCapturePerformanceBase (PatternProject& project, const DustgrooveLaneTypes& touched);
} // namespace dsg
