#include "engines/dustgroove/DustgrooveEngine.h"

namespace dsg
{
    // The substyle finishing shapers and the Classic finishing steps.
} // namespace dsg
