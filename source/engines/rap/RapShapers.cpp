#include "engines/rap/RapEngine.h"

namespace dsg
{
    // The substyle shapers. Until they are written every substyle keeps the lanes the passes made.
    void RapEngine::shapeEastCoast (PatternProject&, const RapSubstyleProfile&, const RapLaneTypes&) const {}

    void RapEngine::shapeWestCoast (PatternProject&, const RapSubstyleProfile&, const RapLaneTypes&) const {}

    void RapEngine::shapeDirtySouthClassic (PatternProject&, const RapSubstyleProfile&, const RapLaneTypes&) const {}

    void RapEngine::shapeGermanStreetRap (PatternProject&, const RapSubstyleProfile&, const RapLaneTypes&) const {}
} // namespace dsg
