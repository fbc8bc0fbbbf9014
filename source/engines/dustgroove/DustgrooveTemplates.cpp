#include "engines/dustgroove/DustgrooveTemplates.h"

namespace dsg
{
    const std::vector<DustgrooveHatTemplate>& dustgrooveHatTemplates() { static const std::vector<DustgrooveHatTemplate> t { {} }; return t; }
    const std::vector<DustgrooveFeelTemplate>& dustgrooveFeelTemplates() { static const std::vector<DustgrooveFeelTemplate> t { {} }; return t; }
    const std::vector<DustgrooveKickTemplate>& dustgrooveKickTemplates() { static const std::vector<DustgrooveKickTemplate> t { {} }; return t; }
    const std::vector<DustgroovePercTemplate>& dustgroovePercTemplates() { static const std::vector<DustgroovePercTemplate> t { {} }; return t; }
    const std::vector<DustgrooveAccentTemplate>& dustgrooveAccentTemplates() { static const std::vector<DustgrooveAccentTemplate> t { {} }; return t; }
    const std::vector<DustgrooveGhostKickTemplate>& dustgrooveGhostKickTemplates() { static const std::vector<DustgrooveGhostKickTemplate> t { {} }; return t; }
    int substyleMaskBit (int) noexcept { return 1; }
    int phraseRoleBit (int) noexcept { return 1; }
    const DustgrooveFeelTemplate& chooseDustgrooveFeelTemplate (int, float, RandomSource&) { return dustgrooveFeelTemplates().front(); }
    const DustgroovePercTemplate& chooseDustgroovePercTemplate (int, RandomSource&) { return dustgroovePercTemplates().front(); }
    const DustgrooveAccentTemplate& chooseDustgrooveAccentTemplate (int, RandomSource&) { return dustgrooveAccentTemplates().front(); }
    const DustgrooveGhostKickTemplate& chooseDustgrooveGhostKickTemplate (int, RandomSource&) { return dustgrooveGhostKickTemplates().front(); }
    const DustgrooveHatTemplate& chooseDustgrooveHatTemplate (int, float, int, RandomSource&) { return dustgrooveHatTemplates().front(); }
    const DustgrooveKickTemplate& chooseDustgrooveKickTemplate (int, float, int, RandomSource&) { return dustgrooveKickTemplates().front(); }
    std::vector<const DustgrooveKickTemplate*> kickTemplateCandidates (int, float, int) { return { &dustgrooveKickTemplates().front() }; }
} // namespace dsg
