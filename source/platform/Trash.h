#pragma once

#include <juce_core/juce_core.h>

// Moving a file into the user's trash so that it is either there whole or still where it was.
namespace dsg::platform
{
    enum class TrashResult
    {
        moved, // the file is in the trash and gone from its folder
        noTrash, // the user has no trash folder; nothing was touched
        failed // the file is still where it was
    };

    // Moves a regular file into the trash under its own name, or a numbered one when the trash holds
    // that name already. Within one file system it is moved in one step. Across file systems (the
    // trash in the home folder, the file on another disk) it is copied whole first, every write
    // checked and flushed, and removed from its folder only then, and only when nothing wrote to it or
    // saved another file under its name meanwhile; when the copy fails, the file changed or the removal
    // fails, the copy goes and the file stays. The framework's own move does not check what its copy
    // wrote, so a full disk under the trash would lose the file. [message thread]
    TrashResult moveFileToTrash (const juce::File& file);
} // namespace dsg::platform
