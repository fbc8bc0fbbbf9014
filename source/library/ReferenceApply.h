#pragma once

#include "library/ReferenceMetadataReader.h"
#include "model/PatternProject.h"

namespace dsg
{
    // Copies the lane parameters of the reference's backed lanes (flags, role, volume, sample choice
    // and sound; never notes) into the matching tracks of the project: by lane id, else the first track
    // of the lane's type. The whole reference is checked first: a fault refuses it, with the project
    // unchanged and the reason in `message`. Otherwise true, with the warnings of skipped lanes joined
    // in `message` (empty when there were none). An unbacked lane that names a lane type, which a
    // project without a track for that lane writes, is skipped with a warning.
    bool applyStyleLabReference (const StyleLabReferenceRecord& record, PatternProject& project, juce::String* message);
} // namespace dsg
