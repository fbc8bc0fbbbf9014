#include "generation/SubstyleCatalogue.h"

namespace dsg
{
    juce::StringArray dustgrooveSubstyleNames()
    {
        return { "Classic", "Dusty", "Jazzy", "DustgrooveGold", "RussianUnderground", "LofiRap" };
    }

    juce::StringArray rapSubstyleNames()
    {
        return { "EastCoast", "WestCoast", "DirtySouthClassic", "GermanStreetRap", "RussianRap", "RnBRap", "HardcoreRap" };
    }

    juce::StringArray trapSubstyleNames()
    {
        return { "ATLClassic", "DarkTrap", "CloudTrap", "RageTrap", "MemphisTrap", "LuxuryTrap" };
    }

    juce::StringArray drillSubstyleNames()
    {
        return { "Main" };
    }
} // namespace dsg
