/*
 * Builds the substyle catalogues of the four genres and answers lookups in them. Each genre has a
 * base table of lane settings and a list of entries that hold only what differs; buildCatalogue
 * copies the base into each entry and then writes the differences over it. A catalogue is built on
 * the first request for it, kept in a function-local static and handed out by const reference, so
 * callers share one read-only copy. An entry's position in its list is its substyle index, and the
 * name lists, the name lookup and the index lookup all rely on that one order.
 */
#include "generation/SubstyleCatalogue.h"

#include "model/GenerationSettings.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        using BaseLaneTable = std::array<SubstyleLaneProfile, numSubstyleLaneSlots>;

        // A base lane row in the column order of the catalogue tables (role tags last).
        SubstyleLaneProfile lane (bool enabled,
                                  float volume,
                                  float density,
                                  float timing,
                                  float humanize,
                                  float noteProbability,
                                  float phraseEndingProbability,
                                  float mutationScale,
                                  float variationKeep,
                                  float hatFxIntensity,
                                  float sub808Activity,
                                  std::array<juce::String, 3> roleTags)
        {
            // The ten floats are told apart by position alone, so two swapped columns in a table
            // row still compile and quietly change the lane. Check a new row against the parameter
            // order, not against the order of the assignments below.
            SubstyleLaneProfile p;
            p.enabled = enabled;
            p.volume = volume;
            p.density = density;
            p.timing = timing;
            p.humanize = humanize;
            // The parameter is this function's own copy, so its three strings can be moved out
            // instead of copied again. It must not be read after this line.
            p.roleTags = std::move (roleTags);
            p.noteProbability = noteProbability;
            p.phraseEndingProbability = phraseEndingProbability;
            p.mutationScale = mutationScale;
            p.variationKeep = variationKeep;
            p.hatFxIntensity = hatFxIntensity;
            p.sub808Activity = sub808Activity;
            return p;
        }

        // Names the one member a LaneChange writes. The role tags have no enumerator, so an entry
        // cannot change them and all substyles of a genre carry the tags of its base table. Sub808
        // here means the activity value, not the lane: { slotSub808, Sub808, 0.28f } sets
        // sub808Activity on the Sub808 lane. A new enumerator needs its own case in applyChange,
        // or changes that use it do nothing.
        enum LaneField
        {
            Enabled,
            Volume,
            Density,
            Timing,
            Humanize,
            NoteProbability,
            PhraseEnding,
            Mutation,
            VariationKeep,
            HatFx,
            Sub808
        };

        // One change of an entry to its genre's base lane table (Enabled takes 1 for on, 0 for off).
        struct LaneChange
        {
            // Used directly as an array index in buildCatalogue, with no bounds check, so it has
            // to be a real lane slot and not a count or a lane type.
            SubstyleLaneSlot slot;
            LaneField field;
            // The final value, not a factor or an offset on the base. Kick density 0.78 in Dusty
            // replaces the base 1.0, and GhostKick volume 0.54 replaces 0.7. Nothing is clamped,
            // and densities above 1 do occur, up to 1.24 for the Kick of HardcoreRap.
            float value;
        };

        // One substyle as written in the entry lists. Rows are aggregate-initialised, so the
        // member order is the column order and reordering members changes the meaning of the rows.
        // A row that stops early still compiles, with the remaining numbers at zero and no lane
        // changes.
        struct EntrySpec
        {
            // Points at a string literal, which lives as long as the program; buildCatalogue turns
            // it into a juce::String. It is also the key for substyleIndexFromName, which ignores
            // case, so two entries of one genre need names that differ in more than case.
            const char* name;
            // Lies between bpmMin and bpmMax in every row below. The builder copies the three
            // numbers without checking this, so a new row has to keep the order itself.
            float defaultBpm;
            int bpmMin;
            int bpmMax;
            // A percentage where 50 is the low end, unlike the 0..1 amounts that follow. The rows
            // below run from 50.5 (Main) to 63 (Jazzy).
            float swingPercent;
            // This and the next three amounts are fractions; the rows below stay between 0.16 and
            // 0.74. They belong to the whole substyle, whereas the lane members with similar names
            // hold values per lane, often around 1.
            float velocityAmount;
            float timingAmount;
            float humanizeAmount;
            float densityAmount;
            // Only the differences from the base table. An empty list is valid and leaves the
            // entry with the base lanes exactly as they are.
            std::vector<LaneChange> changes;
        };

        // Overwrites a single member of a lane and leaves the others alone, so an entry can enable
        // a lane without giving it new numbers, or give numbers to a lane that stays disabled.
        void applyChange (SubstyleLaneProfile& p, LaneField field, float value)
        {
            // There is no default case, so a compiler that warns about unhandled enumerators can
            // point out a LaneField that was added without a branch here.
            switch (field)
            {
                // The list carries every value as a float, so the switch is read with a threshold
                // halfway between its two codes: 1.0 gives true, 0.0 gives false, and exactly 0.5
                // counts as off.
                case Enabled:         p.enabled = value > 0.5f; break;
                case Volume:          p.volume = value; break;
                case Density:         p.density = value; break;
                case Timing:          p.timing = value; break;
                case Humanize:        p.humanize = value; break;
                case NoteProbability: p.noteProbability = value; break;
                case PhraseEnding:    p.phraseEndingProbability = value; break;
                case Mutation:        p.mutationScale = value; break;
                case VariationKeep:   p.variationKeep = value; break;
                case HatFx:           p.hatFxIntensity = value; break;
                case Sub808:          p.sub808Activity = value; break;
            }
        }

        // Expands the compact entries into full definitions, one for each spec and in the same
        // order, so spec number n becomes substyle index n. The base table is only read, which
        // lets all entries of a genre start from the same values.
        std::vector<SubstyleDefinition> buildCatalogue (int genre, const BaseLaneTable& base, const std::vector<EntrySpec>& specs)
        {
            std::vector<SubstyleDefinition> catalogue;
            // The final size is known, so reserving it keeps the definitions, with their strings
            // and lane arrays, from being moved again as the vector grows.
            catalogue.reserve (specs.size());

            for (const auto& spec : specs)
            {
                // A fresh definition for each pass, so nothing an earlier entry changed can carry
                // over, and moving it away at the end of the pass is harmless.
                SubstyleDefinition d;
                d.genre = genre;
                d.name = spec.name;
                d.defaultBpm = spec.defaultBpm;
                d.bpmMin = spec.bpmMin;
                d.bpmMax = spec.bpmMax;
                d.swingPercent = spec.swingPercent;
                d.velocityAmount = spec.velocityAmount;
                d.timingAmount = spec.timingAmount;
                d.humanizeAmount = spec.humanizeAmount;
                d.densityAmount = spec.densityAmount;
                // Copies all lanes, role tags included, before any change is applied. The order
                // matters, because assigning the base after the loop below would wipe out the
                // entry's changes. The copy also keeps entries independent: Jazzy turning on its
                // Ride does not affect Classic.
                d.lanes = base;

                // Changes are applied in list order, so if a slot and field appeared twice the
                // later value would win. For the Ride of Jazzy, the base row (off, volume 0.66,
                // density 0.5, timing 1.0) becomes on, 0.78, 1.12 and 1.08, noteProbability goes
                // from 0.36 to 1.0 and phraseEndingProbability from 0.46 to 0.72. Humanize stays
                // at 0.95 and mutationScale at 0.75, as no change names them.
                for (const auto& change : spec.changes)
                    applyChange (d.lanes[(size_t) change.slot], change.field, change.value);

                catalogue.push_back (std::move (d));
            }

            return catalogue;
        }

        // Base lane tables (slot order HiHat, HatFX, OpenHat, Snare, ClapGhost, Kick, GhostKick, Sub808,
        // Ride, Cymbal, Perc; columns enabled, volume, density, timing, humanize, noteProbability,
        // phraseEndingProbability, mutationScale, variationKeep, hatFxIntensity, sub808Activity, role tags)
        // and the entries of each genre: name, defaultBpm, bpmMin, bpmMax, swing, velocity, timing,
        // humanize, density, then the entry's changes to the base table.
        // clang-format off

        // ---- dustgroove ----
        const BaseLaneTable& dustgrooveBaseLanes()
        {
            // Rows are matched to slots purely by position, so they must follow the slot order
            // given above. A missing row would still compile, shifting the later lanes up and
            // leaving a default lane at the end. HatFX and Sub808 are off here and no dustgroove
            // entry touches them, so both stay off in the whole genre.
            static const BaseLaneTable table {
                lane (true, 0.84f, 1.0f, 1.0f, 1.0f, 1.0f, 0.48f, 1.0f, 1.0f, 0.0f, 0.0f, { "carrier", "accented", "broken" }), // HiHat
                lane (false, 0.56f, 0.0f, 1.0f, 0.9f, 0.0f, 0.18f, 0.6f, 0.6f, 0.05f, 0.0f, { "off", "off", "off" }), // HatFX
                lane (true, 0.72f, 0.65f, 1.0f, 0.9f, 0.55f, 0.68f, 0.8f, 0.9f, 0.0f, 0.0f, { "ending", "transition", "lift" }), // OpenHat
                lane (true, 0.9f, 1.0f, 1.0f, 0.95f, 1.0f, 0.44f, 0.85f, 0.9f, 0.0f, 0.0f, { "backbeat", "pocket", "ghosted" }), // Snare
                lane (true, 0.78f, 0.7f, 1.0f, 1.0f, 0.62f, 0.42f, 0.9f, 0.95f, 0.0f, 0.0f, { "layer", "ghost", "support" }), // ClapGhost
                lane (true, 0.92f, 1.0f, 1.0f, 0.9f, 1.0f, 0.56f, 0.86f, 0.88f, 0.0f, 0.0f, { "anchor", "support", "pickup" }), // Kick
                lane (true, 0.7f, 0.62f, 1.0f, 1.0f, 0.58f, 0.36f, 0.9f, 0.92f, 0.0f, 0.0f, { "pickup", "inner", "ghost" }), // GhostKick
                lane (false, 0.74f, 0.0f, 0.95f, 0.9f, 0.0f, 0.12f, 0.7f, 0.7f, 0.0f, 0.0f, { "off", "off", "off" }), // Sub808
                lane (false, 0.66f, 0.5f, 1.0f, 0.95f, 0.36f, 0.46f, 0.75f, 0.8f, 0.0f, 0.0f, { "carrier_alt", "jazz", "texture" }), // Ride
                lane (false, 0.6f, 0.35f, 1.0f, 0.9f, 0.25f, 0.78f, 0.6f, 0.7f, 0.0f, 0.0f, { "marker", "ending", "section" }), // Cymbal
                lane (true, 0.66f, 0.6f, 1.0f, 1.0f, 0.5f, 0.44f, 0.85f, 0.88f, 0.0f, 0.0f, { "punctuation", "decor", "texture" }), // Perc
            };
            // The table is a function-local static, so the reference stays valid after the return
            // and later calls reuse the same rows.
            return table;
        }

        const std::vector<EntrySpec>& dustgrooveEntrySpecs()
        {
            // Three entries alter which lanes are on: Dusty enables Ride, Jazzy enables Ride and
            // Cymbal, and RussianUnderground disables OpenHat. Elsewhere a number given to a
            // disabled lane does not turn it on: Classic sets the Ride noteProbability to 0.04,
            // yet that lane keeps the base's off state. What an entry omits comes from the base,
            // so the OpenHat of LofiRap keeps volume 0.72 and density 0.65 while its
            // noteProbability drops to 0.035.
            static const std::vector<EntrySpec> specs {
                { "Classic", 90.0f, 88, 92, 57.0f, 0.52f, 0.38f, 0.3f, 0.46f,
                  {
                      { slotHiHat, Density, 0.96f },
                      { slotOpenHat, Density, 0.36f }, { slotOpenHat, NoteProbability, 0.28f }, { slotOpenHat, PhraseEnding, 0.34f },
                      { slotSnare, PhraseEnding, 0.18f },
                      { slotClapGhost, Volume, 0.58f }, { slotClapGhost, Density, 0.24f }, { slotClapGhost, NoteProbability, 0.14f }, { slotClapGhost, PhraseEnding, 0.16f },
                      { slotKick, Density, 0.92f },
                      { slotGhostKick, Volume, 0.56f }, { slotGhostKick, Density, 0.26f }, { slotGhostKick, NoteProbability, 0.18f }, { slotGhostKick, PhraseEnding, 0.18f },
                      { slotRide, NoteProbability, 0.04f },
                      { slotPerc, Density, 0.24f }, { slotPerc, NoteProbability, 0.18f }, { slotPerc, PhraseEnding, 0.18f },
                  } },
                { "Dusty", 86.0f, 82, 90, 59.0f, 0.46f, 0.52f, 0.4f, 0.38f,
                  {
                      { slotHiHat, Volume, 0.8f }, { slotHiHat, Density, 0.9f }, { slotHiHat, Timing, 1.14f }, { slotHiHat, Humanize, 1.02f }, { slotHiHat, NoteProbability, 0.96f },
                      { slotOpenHat, NoteProbability, 0.18f }, { slotOpenHat, PhraseEnding, 0.42f },
                      { slotSnare, Volume, 0.86f }, { slotSnare, Timing, 1.1f },
                      { slotClapGhost, Volume, 0.56f }, { slotClapGhost, Density, 0.24f }, { slotClapGhost, NoteProbability, 0.2f }, { slotClapGhost, PhraseEnding, 0.24f },
                      { slotKick, Density, 0.78f }, { slotKick, Timing, 1.06f },
                      { slotGhostKick, Volume, 0.54f }, { slotGhostKick, Density, 0.24f }, { slotGhostKick, NoteProbability, 0.18f },
                      { slotRide, Enabled, 1.0f }, { slotRide, Volume, 0.48f }, { slotRide, Density, 0.42f }, { slotRide, Timing, 1.08f }, { slotRide, NoteProbability, 0.34f },
                      { slotCymbal, NoteProbability, 0.04f },
                      { slotPerc, Volume, 0.54f }, { slotPerc, Density, 0.28f }, { slotPerc, NoteProbability, 0.24f }, { slotPerc, PhraseEnding, 0.3f },
                  } },
                { "Jazzy", 94.0f, 88, 102, 63.0f, 0.5f, 0.5f, 0.34f, 0.58f,
                  {
                      { slotHiHat, Volume, 0.72f }, { slotHiHat, Density, 0.44f }, { slotHiHat, Timing, 1.04f }, { slotHiHat, NoteProbability, 0.56f },
                      { slotOpenHat, NoteProbability, 0.18f }, { slotOpenHat, PhraseEnding, 0.46f },
                      { slotSnare, Volume, 0.78f }, { slotSnare, Density, 0.72f }, { slotSnare, Timing, 0.96f }, { slotSnare, NoteProbability, 0.62f }, { slotSnare, PhraseEnding, 0.58f },
                      { slotClapGhost, Volume, 0.55f }, { slotClapGhost, Density, 0.62f }, { slotClapGhost, NoteProbability, 0.46f }, { slotClapGhost, PhraseEnding, 0.62f },
                      { slotKick, Volume, 0.62f }, { slotKick, Density, 0.56f }, { slotKick, Timing, 0.9f }, { slotKick, NoteProbability, 0.78f },
                      { slotGhostKick, Volume, 0.48f }, { slotGhostKick, Density, 0.34f }, { slotGhostKick, NoteProbability, 0.24f },
                      { slotRide, Enabled, 1.0f }, { slotRide, Volume, 0.78f }, { slotRide, Density, 1.12f }, { slotRide, Timing, 1.08f }, { slotRide, NoteProbability, 1.0f }, { slotRide, PhraseEnding, 0.72f },
                      { slotCymbal, Enabled, 1.0f }, { slotCymbal, Volume, 0.3f }, { slotCymbal, Density, 0.3f }, { slotCymbal, Timing, 0.94f }, { slotCymbal, NoteProbability, 0.42f }, { slotCymbal, PhraseEnding, 0.4f },
                      { slotPerc, Volume, 0.6f }, { slotPerc, Density, 0.7f }, { slotPerc, Timing, 1.06f }, { slotPerc, NoteProbability, 0.52f }, { slotPerc, PhraseEnding, 0.66f },
                  } },
                { "DustgrooveGold", 92.0f, 89, 96, 58.5f, 0.58f, 0.38f, 0.28f, 0.52f,
                  {
                      { slotHiHat, Volume, 0.78f }, { slotHiHat, Density, 0.96f }, { slotHiHat, Timing, 1.04f }, { slotHiHat, Humanize, 0.92f }, { slotHiHat, NoteProbability, 0.96f },
                      { slotOpenHat, Volume, 0.5f }, { slotOpenHat, Density, 0.18f }, { slotOpenHat, NoteProbability, 0.1f }, { slotOpenHat, PhraseEnding, 0.18f },
                      { slotSnare, Volume, 0.94f }, { slotSnare, PhraseEnding, 0.34f },
                      { slotClapGhost, Volume, 0.52f }, { slotClapGhost, Density, 0.22f }, { slotClapGhost, NoteProbability, 0.18f }, { slotClapGhost, PhraseEnding, 0.2f },
                      { slotKick, Volume, 0.94f }, { slotKick, Density, 0.98f }, { slotKick, Timing, 0.96f }, { slotKick, PhraseEnding, 0.44f },
                      { slotGhostKick, Volume, 0.48f }, { slotGhostKick, Density, 0.18f }, { slotGhostKick, NoteProbability, 0.12f }, { slotGhostKick, PhraseEnding, 0.16f },
                      { slotRide, NoteProbability, 0.02f },
                      { slotCymbal, NoteProbability, 0.03f },
                      { slotPerc, Volume, 0.5f }, { slotPerc, Density, 0.22f }, { slotPerc, NoteProbability, 0.18f }, { slotPerc, PhraseEnding, 0.24f },
                  } },
                { "RussianUnderground", 82.0f, 78, 88, 56.5f, 0.42f, 0.34f, 0.28f, 0.32f,
                  {
                      { slotHiHat, Volume, 0.7f }, { slotHiHat, Density, 0.7f }, { slotHiHat, Timing, 1.08f }, { slotHiHat, Humanize, 0.98f }, { slotHiHat, NoteProbability, 0.82f },
                      { slotOpenHat, Enabled, 0.0f }, { slotOpenHat, Volume, 0.46f }, { slotOpenHat, Density, 0.08f }, { slotOpenHat, NoteProbability, 0.05f }, { slotOpenHat, PhraseEnding, 0.12f },
                      { slotSnare, Volume, 0.96f }, { slotSnare, Timing, 1.12f }, { slotSnare, Humanize, 0.86f }, { slotSnare, PhraseEnding, 0.22f },
                      { slotClapGhost, Volume, 0.42f }, { slotClapGhost, Density, 0.08f }, { slotClapGhost, Timing, 1.08f }, { slotClapGhost, NoteProbability, 0.04f }, { slotClapGhost, PhraseEnding, 0.08f },
                      { slotKick, Volume, 0.96f }, { slotKick, Density, 0.82f }, { slotKick, Timing, 1.04f }, { slotKick, PhraseEnding, 0.3f },
                      { slotGhostKick, Volume, 0.42f }, { slotGhostKick, Density, 0.1f }, { slotGhostKick, NoteProbability, 0.06f }, { slotGhostKick, PhraseEnding, 0.08f },
                      { slotRide, Density, 0.0f }, { slotRide, NoteProbability, 0.0f },
                      { slotCymbal, Density, 0.0f }, { slotCymbal, NoteProbability, 0.0f },
                      { slotPerc, Volume, 0.48f }, { slotPerc, Density, 0.14f }, { slotPerc, Timing, 1.06f }, { slotPerc, NoteProbability, 0.1f }, { slotPerc, PhraseEnding, 0.16f },
                  } },
                { "LofiRap", 78.0f, 74, 84, 57.0f, 0.36f, 0.4f, 0.5f, 0.3f,
                  {
                      { slotHiHat, Volume, 0.62f }, { slotHiHat, Density, 0.62f }, { slotHiHat, Timing, 1.18f }, { slotHiHat, Humanize, 1.18f }, { slotHiHat, NoteProbability, 0.76f },
                      { slotOpenHat, NoteProbability, 0.035f }, { slotOpenHat, PhraseEnding, 0.12f },
                      { slotSnare, Volume, 0.78f }, { slotSnare, Density, 0.56f }, { slotSnare, Timing, 1.16f }, { slotSnare, Humanize, 1.1f },
                      { slotClapGhost, Volume, 0.42f }, { slotClapGhost, NoteProbability, 0.035f },
                      { slotKick, Volume, 0.78f }, { slotKick, Density, 0.62f }, { slotKick, Timing, 1.14f }, { slotKick, NoteProbability, 0.86f },
                      { slotGhostKick, Volume, 0.46f }, { slotGhostKick, NoteProbability, 0.08f }, { slotGhostKick, PhraseEnding, 0.12f },
                      { slotRide, Density, 0.0f }, { slotRide, NoteProbability, 0.0f },
                      { slotCymbal, Density, 0.0f }, { slotCymbal, NoteProbability, 0.0f },
                      { slotPerc, Volume, 0.42f }, { slotPerc, NoteProbability, 0.08f }, { slotPerc, PhraseEnding, 0.16f },
                  } },
            };
            // The order of the rows is part of the result: Classic is index 0 and thus what an
            // unknown name resolves to, and LofiRap at index 5 is what an index past the end is
            // clamped to.
            return specs;
        }

        // ---- rap ----
        const BaseLaneTable& rapBaseLanes()
        {
            // HatFX, Sub808, Ride and Cymbal start disabled but still carry non-zero numbers. An
            // entry can therefore switch one on with a single Enabled change: HatFX in RnBRap gets
            // volume 0.58, density 0.22 and noteProbability 0.12 straight from this row. Setting
            // these rows to zero would silence such entries without any change to their own text.
            static const BaseLaneTable table {
                lane (true, 0.82f, 1.0f, 0.85f, 0.82f, 1.0f, 0.32f, 0.9f, 0.92f, 0.0f, 0.0f, { "straight", "pulse", "simple" }), // HiHat
                lane (false, 0.58f, 0.22f, 0.9f, 0.84f, 0.12f, 0.24f, 0.7f, 0.78f, 0.12f, 0.0f, { "minimal", "accent", "burst" }), // HatFX
                lane (true, 0.68f, 0.52f, 0.85f, 0.8f, 0.45f, 0.45f, 0.8f, 0.9f, 0.0f, 0.0f, { "transition", "accent", "light" }), // OpenHat
                lane (true, 0.92f, 1.0f, 0.82f, 0.8f, 1.0f, 0.34f, 0.86f, 0.9f, 0.0f, 0.0f, { "backbeat", "direct", "tight" }), // Snare
                lane (true, 0.76f, 0.6f, 0.9f, 0.84f, 0.56f, 0.28f, 0.88f, 0.92f, 0.0f, 0.0f, { "layer", "thick", "ghost_light" }), // ClapGhost
                lane (true, 0.94f, 1.0f, 0.84f, 0.8f, 1.0f, 0.42f, 0.88f, 0.9f, 0.0f, 0.0f, { "backbone", "linear", "support" }), // Kick
                lane (true, 0.66f, 0.45f, 0.92f, 0.85f, 0.38f, 0.22f, 0.9f, 0.94f, 0.0f, 0.0f, { "support", "ghost", "pickup" }), // GhostKick
                lane (false, 0.72f, 0.35f, 0.86f, 0.82f, 0.22f, 0.22f, 0.86f, 0.9f, 0.0f, 0.2f, { "sub", "response", "anchor" }), // Sub808
                lane (false, 0.62f, 0.3f, 0.9f, 0.85f, 0.2f, 0.24f, 0.65f, 0.72f, 0.0f, 0.0f, { "jazz", "alt", "ride" }), // Ride
                lane (false, 0.58f, 0.2f, 0.95f, 0.85f, 0.18f, 0.62f, 0.58f, 0.65f, 0.0f, 0.0f, { "marker", "hit", "ending" }), // Cymbal
                lane (true, 0.64f, 0.48f, 0.9f, 0.84f, 0.4f, 0.3f, 0.82f, 0.9f, 0.0f, 0.0f, { "texture", "small", "support" }), // Perc
            };
            return table;
        }

        // Entries vary in how much they override. EastCoast adjusts every lane, while RussianRap
        // changes only noteProbability on six lanes and takes the rest from the base, so an edit
        // to the base table shows most in the short entries.
        const std::vector<EntrySpec>& rapEntrySpecs()
        {
            // Sub808 is on in WestCoast and RnBRap, HatFX and Cymbal in DirtySouthClassic and
            // RnBRap, and Ride in none of the seven. OpenHat is turned off by EastCoast and
            // GermanStreetRap, Perc by GermanStreetRap and HardcoreRap. Several entries also write
            // zero density and noteProbability to lanes that are already off, so enabling such a
            // lane later needs new numbers as well as the Enabled change.
            static const std::vector<EntrySpec> specs {
                { "EastCoast", 92.0f, 86, 96, 54.0f, 0.46f, 0.3f, 0.24f, 0.54f,
                  {
                      { slotHiHat, Volume, 0.76f }, { slotHiHat, Density, 0.84f }, { slotHiHat, Timing, 1.02f }, { slotHiHat, Humanize, 0.92f }, { slotHiHat, NoteProbability, 0.92f },
                      { slotHatFX, Density, 0.0f }, { slotHatFX, NoteProbability, 0.0f },
                      { slotOpenHat, Enabled, 0.0f }, { slotOpenHat, Volume, 0.52f }, { slotOpenHat, Density, 0.08f }, { slotOpenHat, NoteProbability, 0.035f }, { slotOpenHat, PhraseEnding, 0.08f },
                      { slotSnare, Volume, 0.98f }, { slotSnare, Timing, 1.06f }, { slotSnare, Humanize, 0.88f }, { slotSnare, PhraseEnding, 0.16f },
                      { slotClapGhost, Volume, 0.54f }, { slotClapGhost, Density, 0.16f }, { slotClapGhost, NoteProbability, 0.055f }, { slotClapGhost, PhraseEnding, 0.08f },
                      { slotKick, Volume, 0.98f }, { slotKick, Density, 0.92f }, { slotKick, Timing, 0.98f }, { slotKick, Humanize, 0.86f },
                      { slotGhostKick, Volume, 0.46f }, { slotGhostKick, Density, 0.14f }, { slotGhostKick, NoteProbability, 0.06f }, { slotGhostKick, PhraseEnding, 0.08f },
                      { slotSub808, Density, 0.0f }, { slotSub808, NoteProbability, 0.0f }, { slotSub808, Sub808, 0.02f },
                      { slotRide, Density, 0.0f }, { slotRide, NoteProbability, 0.0f },
                      { slotCymbal, Density, 0.0f }, { slotCymbal, NoteProbability, 0.0f },
                      { slotPerc, Volume, 0.5f }, { slotPerc, Density, 0.16f }, { slotPerc, NoteProbability, 0.07f }, { slotPerc, PhraseEnding, 0.12f },
                  } },
                { "WestCoast", 94.0f, 88, 100, 55.5f, 0.46f, 0.38f, 0.34f, 0.44f,
                  {
                      { slotHiHat, Volume, 0.78f }, { slotHiHat, Density, 0.88f }, { slotHiHat, Timing, 1.1f }, { slotHiHat, Humanize, 1.02f }, { slotHiHat, NoteProbability, 0.96f },
                      { slotHatFX, Density, 0.0f }, { slotHatFX, NoteProbability, 0.0f },
                      { slotOpenHat, Volume, 0.64f }, { slotOpenHat, Density, 0.36f }, { slotOpenHat, NoteProbability, 0.18f }, { slotOpenHat, PhraseEnding, 0.34f },
                      { slotSnare, Volume, 0.9f }, { slotSnare, Timing, 1.16f }, { slotSnare, Humanize, 1.04f },
                      { slotClapGhost, Volume, 0.7f }, { slotClapGhost, Density, 0.4f }, { slotClapGhost, Timing, 1.14f }, { slotClapGhost, NoteProbability, 0.24f },
                      { slotKick, Density, 0.86f }, { slotKick, Timing, 1.1f }, { slotKick, Humanize, 0.98f },
                      { slotGhostKick, Volume, 0.5f }, { slotGhostKick, Density, 0.2f }, { slotGhostKick, NoteProbability, 0.1f }, { slotGhostKick, PhraseEnding, 0.14f },
                      { slotSub808, Enabled, 1.0f }, { slotSub808, Volume, 0.78f }, { slotSub808, Density, 0.3f }, { slotSub808, NoteProbability, 0.18f }, { slotSub808, Sub808, 0.28f },
                      { slotRide, Density, 0.0f }, { slotRide, NoteProbability, 0.0f },
                      { slotCymbal, Density, 0.0f }, { slotCymbal, NoteProbability, 0.0f },
                      { slotPerc, Volume, 0.58f }, { slotPerc, Density, 0.32f }, { slotPerc, NoteProbability, 0.18f }, { slotPerc, PhraseEnding, 0.24f },
                  } },
                { "DirtySouthClassic", 80.0f, 74, 88, 54.5f, 0.56f, 0.36f, 0.3f, 0.56f,
                  {
                      { slotHiHat, Volume, 0.78f }, { slotHiHat, Density, 0.96f }, { slotHiHat, Timing, 1.06f }, { slotHiHat, Humanize, 0.96f }, { slotHiHat, NoteProbability, 0.98f },
                      { slotHatFX, Enabled, 1.0f }, { slotHatFX, Volume, 0.5f }, { slotHatFX, Density, 0.2f }, { slotHatFX, NoteProbability, 0.1f }, { slotHatFX, HatFx, 0.16f },
                      { slotOpenHat, Volume, 0.66f }, { slotOpenHat, Density, 0.44f }, { slotOpenHat, NoteProbability, 0.28f }, { slotOpenHat, PhraseEnding, 0.44f },
                      { slotSnare, Timing, 1.08f }, { slotSnare, Humanize, 0.94f },
                      { slotClapGhost, Density, 0.52f }, { slotClapGhost, Timing, 1.08f }, { slotClapGhost, NoteProbability, 0.38f }, { slotClapGhost, PhraseEnding, 0.34f },
                      { slotKick, Volume, 0.96f }, { slotKick, Density, 1.04f }, { slotKick, Timing, 1.04f },
                      { slotGhostKick, Volume, 0.52f }, { slotGhostKick, Density, 0.28f }, { slotGhostKick, NoteProbability, 0.18f },
                      { slotSub808, Volume, 0.0f }, { slotSub808, Density, 0.0f }, { slotSub808, NoteProbability, 0.0f }, { slotSub808, Sub808, 0.0f },
                      { slotRide, Density, 0.0f }, { slotRide, NoteProbability, 0.0f },
                      { slotCymbal, Enabled, 1.0f }, { slotCymbal, Volume, 0.5f }, { slotCymbal, Density, 0.18f }, { slotCymbal, NoteProbability, 0.1f }, { slotCymbal, PhraseEnding, 0.36f },
                      { slotPerc, Volume, 0.58f }, { slotPerc, Density, 0.34f }, { slotPerc, NoteProbability, 0.24f },
                  } },
                { "GermanStreetRap", 88.0f, 82, 94, 51.5f, 0.48f, 0.22f, 0.16f, 0.54f,
                  {
                      { slotHiHat, Volume, 0.74f }, { slotHiHat, Density, 0.88f }, { slotHiHat, Timing, 0.92f }, { slotHiHat, Humanize, 0.78f }, { slotHiHat, NoteProbability, 0.92f },
                      { slotHatFX, Density, 0.0f }, { slotHatFX, NoteProbability, 0.0f }, { slotHatFX, HatFx, 0.0f },
                      { slotOpenHat, Enabled, 0.0f }, { slotOpenHat, Volume, 0.5f }, { slotOpenHat, Density, 0.08f }, { slotOpenHat, NoteProbability, 0.025f }, { slotOpenHat, PhraseEnding, 0.18f },
                      { slotSnare, Volume, 0.98f }, { slotSnare, Timing, 0.9f }, { slotSnare, Humanize, 0.74f }, { slotSnare, PhraseEnding, 0.12f },
                      { slotClapGhost, Volume, 0.56f }, { slotClapGhost, Density, 0.16f }, { slotClapGhost, Humanize, 0.72f }, { slotClapGhost, NoteProbability, 0.08f }, { slotClapGhost, PhraseEnding, 0.16f },
                      { slotKick, Volume, 0.99f }, { slotKick, Density, 0.94f }, { slotKick, Timing, 0.88f }, { slotKick, Humanize, 0.76f }, { slotKick, PhraseEnding, 0.24f },
                      { slotGhostKick, Volume, 0.48f }, { slotGhostKick, Density, 0.1f }, { slotGhostKick, NoteProbability, 0.055f }, { slotGhostKick, PhraseEnding, 0.1f },
                      { slotSub808, Volume, 0.0f }, { slotSub808, Density, 0.0f }, { slotSub808, NoteProbability, 0.0f }, { slotSub808, Sub808, 0.0f },
                      { slotRide, Density, 0.0f }, { slotRide, NoteProbability, 0.0f },
                      { slotCymbal, Density, 0.0f }, { slotCymbal, NoteProbability, 0.0f },
                      { slotPerc, Enabled, 0.0f }, { slotPerc, Volume, 0.44f }, { slotPerc, Density, 0.08f }, { slotPerc, NoteProbability, 0.025f }, { slotPerc, PhraseEnding, 0.12f },
                  } },
                { "RussianRap", 90.0f, 86, 94, 51.0f, 0.5f, 0.26f, 0.24f, 0.4f,
                  {
                      { slotHatFX, NoteProbability, 0.01f },
                      { slotOpenHat, NoteProbability, 0.1f },
                      { slotClapGhost, NoteProbability, 0.18f },
                      { slotGhostKick, NoteProbability, 0.12f },
                      { slotSub808, NoteProbability, 0.16f },
                      { slotPerc, NoteProbability, 0.1f },
                  } },
                { "RnBRap", 97.0f, 92, 102, 54.0f, 0.46f, 0.38f, 0.36f, 0.42f,
                  {
                      { slotHatFX, Enabled, 1.0f },
                      { slotOpenHat, NoteProbability, 0.22f },
                      { slotClapGhost, NoteProbability, 0.28f },
                      { slotGhostKick, NoteProbability, 0.12f },
                      { slotSub808, Enabled, 1.0f }, { slotSub808, NoteProbability, 0.2f },
                      { slotRide, NoteProbability, 0.06f },
                      { slotCymbal, Enabled, 1.0f }, { slotCymbal, NoteProbability, 0.1f },
                      { slotPerc, NoteProbability, 0.22f },
                  } },
                { "HardcoreRap", 90.0f, 86, 94, 52.0f, 0.6f, 0.3f, 0.24f, 0.62f,
                  {
                      { slotHiHat, Density, 1.06f }, { slotHiHat, NoteProbability, 0.94f },
                      { slotOpenHat, NoteProbability, 0.06f },
                      { slotSnare, Volume, 0.97f },
                      { slotClapGhost, NoteProbability, 0.14f },
                      { slotKick, Density, 1.24f },
                      { slotGhostKick, NoteProbability, 0.16f },
                      { slotSub808, NoteProbability, 0.1f }, { slotSub808, Sub808, 0.18f },
                      { slotRide, NoteProbability, 0.02f },
                      { slotCymbal, NoteProbability, 0.02f },
                      { slotPerc, Enabled, 0.0f }, { slotPerc, NoteProbability, 0.06f },
                  } },
            };
            // New entries are best appended: inserting one earlier shifts the index of every entry
            // after it, and an index held in the settings would then select a different substyle.
            return specs;
        }

        // ---- trap ----
        const BaseLaneTable& trapBaseLanes()
        {
            // Unlike the two tables above, HatFX and Sub808 are on from the start, with a
            // hatFxIntensity of 0.72 and a sub808Activity of 0.88. These two columns are zero on
            // the other lanes, so each acts as a setting of its own lane. Only Ride and Cymbal are
            // off.
            static const BaseLaneTable table {
                lane (true, 0.84f, 1.0f, 0.82f, 0.8f, 1.0f, 0.28f, 0.9f, 0.92f, 0.0f, 0.0f, { "base16", "base8", "straight" }), // HiHat
                lane (true, 0.72f, 1.0f, 0.86f, 0.82f, 0.78f, 0.44f, 0.94f, 1.0f, 0.72f, 0.0f, { "roll", "triplet", "ratchet" }), // HatFX
                lane (true, 0.7f, 0.62f, 0.86f, 0.8f, 0.45f, 0.62f, 0.82f, 0.9f, 0.0f, 0.0f, { "edge", "accent", "transition" }), // OpenHat
                lane (true, 0.92f, 0.92f, 0.82f, 0.78f, 1.0f, 0.3f, 0.84f, 0.88f, 0.0f, 0.0f, { "backbeat", "stable", "clear" }), // Snare
                lane (true, 0.78f, 0.52f, 0.9f, 0.82f, 0.44f, 0.2f, 0.82f, 0.86f, 0.0f, 0.0f, { "layer", "thick", "lightghost" }), // ClapGhost
                lane (true, 0.94f, 1.0f, 0.84f, 0.8f, 1.0f, 0.4f, 0.9f, 0.92f, 0.0f, 0.0f, { "direct", "support", "half_time" }), // Kick
                lane (true, 0.66f, 0.4f, 0.92f, 0.84f, 0.24f, 0.18f, 0.84f, 0.9f, 0.0f, 0.0f, { "support", "light", "pickup" }), // GhostKick
                lane (true, 0.95f, 1.0f, 0.86f, 0.82f, 0.88f, 0.36f, 0.92f, 0.96f, 0.0f, 0.88f, { "anchor", "answer", "long_tail" }), // Sub808
                lane (false, 0.56f, 0.2f, 0.9f, 0.84f, 0.08f, 0.12f, 0.6f, 0.66f, 0.0f, 0.0f, { "off", "off", "off" }), // Ride
                lane (false, 0.6f, 0.22f, 0.92f, 0.84f, 0.2f, 0.66f, 0.62f, 0.7f, 0.0f, 0.0f, { "marker", "impact", "ending" }), // Cymbal
                lane (true, 0.62f, 0.42f, 0.9f, 0.84f, 0.28f, 0.26f, 0.78f, 0.86f, 0.0f, 0.0f, { "texture", "small", "support" }), // Perc
            };
            return table;
        }

        // The entries differ mainly in tempo, groove amounts and the HatFX and Sub808 lanes. None
        // contains an Enabled change, so all six play from the same nine enabled lanes and a
        // change to an enabled flag in the base reaches every one of them.
        const std::vector<EntrySpec>& trapEntrySpecs()
        {
            // In RageTrap, for example, the HatFX noteProbability rises from 0.78 to 0.98 and its
            // intensity from 0.72 to 1.0, HiHat density goes from 1.0 to 1.2 and sub808Activity
            // from 0.88 to 0.92. ATLClassic does not mention Sub808 and so keeps 0.88.
            static const std::vector<EntrySpec> specs {
                { "ATLClassic", 141.0f, 138, 144, 52.0f, 0.58f, 0.3f, 0.28f, 0.58f,
                  {
                      { slotHatFX, NoteProbability, 0.82f }, { slotHatFX, HatFx, 0.76f },
                  } },
                { "DarkTrap", 139.0f, 136, 142, 51.0f, 0.6f, 0.24f, 0.22f, 0.4f,
                  {
                      { slotHatFX, NoteProbability, 0.62f }, { slotHatFX, HatFx, 0.58f },
                      { slotSub808, Sub808, 0.94f },
                      { slotPerc, NoteProbability, 0.16f },
                  } },
                { "CloudTrap", 134.0f, 130, 138, 53.0f, 0.48f, 0.36f, 0.34f, 0.48f,
                  {
                      { slotHiHat, Volume, 0.78f },
                      { slotOpenHat, NoteProbability, 0.58f },
                      { slotSub808, Sub808, 0.74f },
                  } },
                { "RageTrap", 150.0f, 146, 154, 52.5f, 0.64f, 0.32f, 0.3f, 0.74f,
                  {
                      { slotHiHat, Density, 1.2f },
                      { slotHatFX, NoteProbability, 0.98f }, { slotHatFX, HatFx, 1.0f },
                      { slotSub808, Sub808, 0.92f },
                  } },
                { "MemphisTrap", 141.0f, 138, 144, 51.5f, 0.56f, 0.3f, 0.28f, 0.44f,
                  {
                      { slotHatFX, NoteProbability, 0.38f }, { slotHatFX, HatFx, 0.36f },
                      { slotKick, Density, 0.88f },
                      { slotSub808, Sub808, 0.82f },
                      { slotPerc, NoteProbability, 0.22f },
                  } },
                { "LuxuryTrap", 145.0f, 142, 148, 52.0f, 0.54f, 0.3f, 0.3f, 0.52f,
                  {
                      { slotHatFX, NoteProbability, 0.74f }, { slotHatFX, HatFx, 0.7f },
                      { slotOpenHat, NoteProbability, 0.52f },
                      { slotPerc, NoteProbability, 0.22f },
                  } },
            };
            return specs;
        }

        // ---- drill ----
        const BaseLaneTable& drillBaseLanes()
        {
            // The only drill entry adds no changes, so these rows are the finished lanes of that
            // substyle and an edit here shows directly in it. Any further entry would start from
            // them too.
            static const BaseLaneTable table {
                lane (true, 0.84f, 1.0f, 0.82f, 0.76f, 1.0f, 0.42f, 0.86f, 0.92f, 0.0f, 0.0f, { "carrier", "tresillo", "motif" }), // HiHat
                lane (true, 0.68f, 0.64f, 0.84f, 0.78f, 0.28f, 0.58f, 0.74f, 0.82f, 0.56f, 0.0f, { "accent", "edge", "transition" }), // HatFX
                lane (true, 0.7f, 0.44f, 0.84f, 0.78f, 0.32f, 0.62f, 0.76f, 0.84f, 0.0f, 0.0f, { "lift", "phrase_edge", "support" }), // OpenHat
                lane (true, 0.92f, 1.0f, 0.84f, 0.76f, 1.0f, 0.34f, 0.82f, 0.88f, 0.0f, 0.0f, { "backbeat", "half_time", "anchor" }), // Snare
                lane (true, 0.78f, 0.46f, 0.9f, 0.82f, 0.24f, 0.24f, 0.78f, 0.84f, 0.0f, 0.0f, { "ghost", "drag", "support" }), // ClapGhost
                lane (true, 0.94f, 1.0f, 0.82f, 0.76f, 1.0f, 0.48f, 0.86f, 0.9f, 0.0f, 0.0f, { "syncopated", "anchor", "pickup" }), // Kick
                lane (true, 0.66f, 0.36f, 0.92f, 0.84f, 0.18f, 0.2f, 0.76f, 0.82f, 0.0f, 0.0f, { "pickup", "response", "support" }), // GhostKick
                lane (true, 0.96f, 1.0f, 0.84f, 0.8f, 0.86f, 0.4f, 0.88f, 0.94f, 0.0f, 0.94f, { "anchor", "hold", "slide" }), // Sub808
                lane (false, 0.54f, 0.12f, 0.92f, 0.82f, 0.06f, 0.1f, 0.54f, 0.6f, 0.0f, 0.0f, { "off", "off", "off" }), // Ride
                lane (false, 0.58f, 0.18f, 0.92f, 0.82f, 0.16f, 0.62f, 0.58f, 0.64f, 0.0f, 0.0f, { "marker", "impact", "ending" }), // Cymbal
                lane (true, 0.6f, 0.28f, 0.9f, 0.82f, 0.14f, 0.24f, 0.68f, 0.76f, 0.0f, 0.0f, { "texture", "small", "support" }), // Perc
            };
            return table;
        }

        const std::vector<EntrySpec>& drillEntrySpecs()
        {
            // With one entry, every index passed to getSubstyle for this genre is clamped to 0 and
            // every name resolves to 0. The empty braces give an empty change list, so the loop in
            // buildCatalogue does nothing and the base lanes stand.
            static const std::vector<EntrySpec> specs {
                { "Main", 143.0f, 140, 146, 50.5f, 0.56f, 0.3f, 0.22f, 0.58f,
                  {} },
            };
            return specs;
        }
        // clang-format on

        juce::StringArray namesOf (const std::vector<SubstyleDefinition>& catalogue)
        {
            juce::StringArray names;

            for (const auto& d : catalogue)
                names.add (d.name);

            return names;
        }
    } // namespace

    // The first call builds the catalogue and later calls return the same object. Initialisation
    // of a local static is thread-safe, so simultaneous first calls still build it once. The
    // vector is const, so references to its entries stay valid until the program shuts down.
    const std::vector<SubstyleDefinition>& dustgrooveSubstyleCatalogue()
    {
        // The base table and the entry list are local statics as well, so calling their functions
        // here ensures both are complete before the build reads them, whatever the order in which
        // source files are initialised.
        static const auto catalogue = buildCatalogue (genreDustgroove, dustgrooveBaseLanes(), dustgrooveEntrySpecs());
        return catalogue;
    }

    // Built separately from the other genres, so asking for rap does not construct the dustgroove,
    // trap or drill catalogues.
    const std::vector<SubstyleDefinition>& rapSubstyleCatalogue()
    {
        static const auto catalogue = buildCatalogue (genreRap, rapBaseLanes(), rapEntrySpecs());
        return catalogue;
    }

    const std::vector<SubstyleDefinition>& trapSubstyleCatalogue()
    {
        // The genre id is stamped into every definition and has to belong to the same genre as the
        // two tables beside it; nothing checks that the three arguments match.
        static const auto catalogue = buildCatalogue (genreTrap, trapBaseLanes(), trapEntrySpecs());
        return catalogue;
    }

    const std::vector<SubstyleDefinition>& drillSubstyleCatalogue()
    {
        static const auto catalogue = buildCatalogue (genreDrill, drillBaseLanes(), drillEntrySpecs());
        return catalogue;
    }

    // Maps a genre id to its catalogue without ever failing: an id that is not rap, trap or drill
    // gets the dustgroove catalogue. substyleIndexOf falls back in the same way, so for an unknown
    // id the index and the catalogue still belong together. A new genre needs a case in both.
    const std::vector<SubstyleDefinition>& substyleCatalogueOf (int genre)
    {
        switch (genre)
        {
            case genreRap:   return rapSubstyleCatalogue();
            case genreTrap:  return trapSubstyleCatalogue();
            case genreDrill: return drillSubstyleCatalogue();
            default:         return dustgrooveSubstyleCatalogue();
        }
    }

    // Scans the catalogue in order and returns the first name that matches regardless of case, so
    // "jazzy" gives 2 for dustgroove. The whole name has to match; surrounding spaces are not
    // trimmed.
    int substyleIndexFromName (int genre, const juce::String& substyleName)
    {
        const auto& catalogue = substyleCatalogueOf (genre);

        for (size_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].name.equalsIgnoreCase (substyleName))
                return static_cast<int> (i);

        // An unknown or empty name gives the first entry, which the caller cannot tell from a real
        // match at index 0. A name from another genre ends here too: "Jazzy" looked up in rap
        // yields 0, which is EastCoast.
        return 0;
    }

    // Accepts any index and returns a reference into the static catalogue, so the result can be
    // kept without copying. In dustgroove, with six entries, -1 gives Classic and 99 gives
    // LofiRap.
    const SubstyleDefinition& getSubstyle (int genre, int index)
    {
        const auto& catalogue = substyleCatalogueOf (genre);
        // The size is converted to int before subtracting, so the bound is signed like the index.
        // Every catalogue must have at least one entry: for an empty one this would be -1, and
        // std::clamp requires that its lower bound not exceed the upper.
        const auto last = static_cast<int> (catalogue.size()) - 1;
        return catalogue[(size_t) std::clamp (index, 0, last)];
    }

    // The settings hold a separate substyle index for each genre, so switching genre does not lose
    // the choice made in another. The value comes back as stored, without a range check;
    // getSubstyle does the clamping, so pass it through there before using it to index a
    // catalogue.
    int substyleIndexOf (const GenerationSettings& settings, int genre) noexcept
    {
        switch (genre)
        {
            case genreRap:   return settings.rapSubstyle;
            case genreTrap:  return settings.trapSubstyle;
            case genreDrill: return settings.drillSubstyle;
            default:         return settings.dustgrooveSubstyle;
        }
    }

    // Reads the index that belongs to the genre currently set. Going through substyleIndexOf keeps
    // the mapping from genre to member in one place.
    int GenerationSettings::activeSubstyleIndex() const noexcept
    {
        return substyleIndexOf (*this, genre);
    }

    // Lane types and slots number the same lanes in different orders, so a lane type must be
    // converted here before it indexes SubstyleDefinition::lanes. For instance, HatFX is the
    // second slot but lane type 9.
    int laneSlotOf (int laneType) noexcept
    {
        // Lane types 0..10 (HiHat, OpenHat, Snare, Clap/GhostSnare, Kick, GhostKick, Ride, Cymbal, Perc,
        // HatFX, Sub808) to their slots; anything else reads the HiHat slot.
        static constexpr std::array<int, 11> slotOfType { slotHiHat, slotOpenHat, slotSnare, slotClapGhost, slotKick, slotGhostKick, slotRide, slotCymbal, slotPerc, slotHatFX, slotSub808 };

        // Rejects negative values before the cast below, where they would turn into huge indices.
        // Type 0 leaves here as well, with the same answer the first table element would give.
        // Types -3 and 11 both end up at HiHat, so a caller that must recognise an unknown lane
        // has to test for it beforehand.
        if (laneType < 1 || laneType >= static_cast<int> (slotOfType.size()))
            return slotHiHat;

        // Within range the table decides: type 1 gives the OpenHat slot, 3 the ClapGhost slot and
        // 10 the Sub808 slot.
        return slotOfType[(size_t) laneType];
    }

    // The result refers into the definition passed in, so that definition must outlive it. One
    // obtained from getSubstyle does; a temporary copy would not. An unknown lane type yields the
    // HiHat settings rather than an error.
    const SubstyleLaneProfile& laneProfileForKind (const SubstyleDefinition& definition, int laneType)
    {
        return definition.lanes[(size_t) laneSlotOf (laneType)];
    }

    // Each of these four calls creates a new array, so callers may change their copy without
    // touching the catalogue. The first call for a genre also builds its catalogue.
    juce::StringArray dustgrooveSubstyleNames() { return namesOf (dustgrooveSubstyleCatalogue()); }
    juce::StringArray rapSubstyleNames() { return namesOf (rapSubstyleCatalogue()); }
    juce::StringArray trapSubstyleNames() { return namesOf (trapSubstyleCatalogue()); }
    juce::StringArray drillSubstyleNames() { return namesOf (drillSubstyleCatalogue()); }
} // namespace dsg
