/*
 * Turns a note's lane type, position and ghost flag into a micro-timing offset for five substyles.
 * Each substyle has a table of ordered lines, and the lookup takes the first that fits, so narrow
 * lines have to stand before the catch-all of their lane. A computed line sums a share of the
 * swing, a constant and a small hashed draw, then clamps the result. The tables do not change once
 * built and the draw is stateless, so the same note, swing and seed give the same offset on every
 * call.
 */
#include "engines/dustgroove/DustgrooveFinishing.h"

#include <cmath>

namespace dsg
{
    namespace
    {
        // What a timing rule starts from before its draw and constant are added.
        enum class SwingPart
        {
            none,
            full, // S
            half, // S / 2, truncating
            third, // S / 3, truncating
            scaled // roundf (S x scale), truncated
        };

        // One line of a substyle's timing table. The first line whose lane and position match applies.
        struct MicroRule
        {
            // Bit n stands for lane type n, so one line can serve several lanes.
            std::uint32_t lanes; // bit per lane type
            PositionSet positions;
            // A ghost passes over such a line and goes on to a later one that covers its position.
            bool plainOnly; // the line applies to non-ghost notes only
            // When set, none of the fields below are read.
            bool keep; // the note keeps its offset
            SwingPart swing;
            // Read only when swing is SwingPart::scaled.
            float scale;
            int draw; // which of the table's two draws is added
            int add;
            // Inclusive limits, applied after swing share, constant and draw are summed.
            int lo, hi;
        };

        // The two stateless draws of a table, with the offsets each adds to seed and lane type.
        struct MicroDrawSpec
        {
            // Both offsets go into the hash input, which keeps the two draws of a table apart for
            // the same note.
            std::uint32_t seedOffset;
            std::uint32_t laneOffset;
            // The draw runs from 0 to range - 1, so it can only delay; an early note comes from a
            // negative constant.
            int range;
        };

        struct MicroTable
        {
            MicroDrawSpec draws[2];
            std::vector<MicroRule> rules;
        };

        // Types have to lie in 0..31, because shifting a 32-bit value by more is undefined.
        constexpr std::uint32_t lanes (std::initializer_list<int> types) noexcept
        {
            std::uint32_t bits = 0;

            for (const auto t : types)
                bits |= 1u << t;

            return bits;
        }

        constexpr auto hat = lanes ({ LaneType::HiHat });
        constexpr auto openHat = lanes ({ LaneType::OpenHat });
        constexpr auto snare = lanes ({ LaneType::Snare });
        constexpr auto clap = lanes ({ LaneType::ClapGhost });
        constexpr auto kick = lanes ({ LaneType::Kick });
        constexpr auto ghostKick = lanes ({ LaneType::GhostKick });
        constexpr auto ride = lanes ({ LaneType::Ride });
        constexpr auto cymbal = lanes ({ LaneType::Cymbal });
        constexpr auto perc = lanes ({ LaneType::Perc });
        // Lets two lanes share lines. Their draws still have different inputs, since the hash
        // takes the note's own lane type and not this mask.
        constexpr auto snares = snare | clap;
        constexpr auto openAndPerc = openHat | perc;
        // The step just before each quarter. Several tables pull it forward with a negative
        // constant.
        constexpr auto lastSixteenthsOfBeats = positionSet ({ 3, 7, 11, 15 });

        constexpr auto anyPosition = everyPosition;
        constexpr bool plain = true;
        constexpr bool anyNote = false;

        MicroRule rule (std::uint32_t laneBits, PositionSet positions, bool plainOnly, SwingPart swing, float scale, int draw, int add, int lo, int hi)
        {
            return { laneBits, positions, plainOnly, false, swing, scale, draw, add, lo, hi };
        }

        // Matches every position, ghost or plain, so it ends the search for its lanes. The zeros
        // are never read.
        MicroRule keepRule (std::uint32_t laneBits)
        {
            return { laneBits, everyPosition, false, true, SwingPart::none, 0.0f, 0, 0, 0, 0 };
        }

        using S = SwingPart;

        // Only hats, open hats and percussion swing here, on the off-eighths. With S = 40 a hat on
        // 6 gets 40 - 6 + 0..12, so 34 to 46; with S = 0 the lower limit lifts it to 22. A plain
        // snare on 4 gets 11 to 17, while a ghost there falls to the last snare line at -2 to 10.
        const MicroTable& lofiRapTable()
        {
            // Indices into the draw list below, named after the ranges: j13 gives 0..12, j7 gives
            // 0..6. Reordering the list means changing these too.
            constexpr int j13 = 0, j7 = 1;

            // Built on the first call, which C++ makes thread-safe for a local static; later calls
            // return the same object.
            static const MicroTable table {
                { { 887, 191, 13 }, { 929, 197, 7 } },
                {
                    rule (hat, offEighthPositions, anyNote, S::full, 0, j13, -6, 22, 58),
                    rule (hat, positionSet ({ 15 }), anyNote, S::none, 0, j13, 6, 2, 30),
                    rule (hat, positionSet ({ 4, 12 }), anyNote, S::none, 0, j7, 2, -2, 12),
                    rule (hat, anyPosition, anyNote, S::none, 0, j7, 0, -5, 10),
                    rule (openHat, offEighthPositions, anyNote, S::full, 0, j13, -1, 28, 66),
                    rule (openHat, anyPosition, anyNote, S::none, 0, j13, 3, 0, 28),
                    rule (snares, positionSet ({ 4 }), plain, S::none, 0, j7, 11, 10, 26),
                    rule (snares, positionSet ({ 12 }), plain, S::none, 0, j7, 15, 10, 26),
                    rule (snares, positionSet ({ 3, 11, 15 }), anyNote, S::none, 0, j13, -10, -14, 9),
                    rule (snares, anyPosition, anyNote, S::none, 0, j13, -2, -6, 18),
                    rule (kick, positionSet ({ 0 }), anyNote, S::none, 0, j7, -4, -7, 6),
                    rule (kick, positionSet ({ 8, 10, 11, 14, 15 }), anyNote, S::none, 0, j13, -1, -5, 19),
                    rule (kick, positionSet ({ 3, 6 }), anyNote, S::none, 0, j13, -9, -13, 9),
                    rule (kick, anyPosition, anyNote, S::none, 0, j13, -4, -8, 16),
                    rule (ghostKick, positionSet ({ 11, 15 }), anyNote, S::none, 0, j13, -10, -14, 8),
                    rule (ghostKick, anyPosition, anyNote, S::none, 0, j13, -3, -8, 14),
                    rule (perc, offEighthPositions, anyNote, S::full, 0, j13, -6, 22, 60),
                    rule (perc, lastSixteenthsOfBeats, anyNote, S::none, 0, j13, -8, -12, 13),
                    rule (perc, anyPosition, anyNote, S::none, 0, j13, -1, -6, 20),
                    keepRule (ride | cymbal),
                }
            };

            return table;
        }

        // Plain snares and claps sit late, 12 to 16 on position 4 and 15 to 19 on 12. Ghosts there
        // get 1 to 9 from the last snare line, while 3, 11 and 15 are pulled to between -8 and 0.
        const MicroTable& russianUndergroundTable()
        {
            constexpr int j9 = 0, j5 = 1;

            static const MicroTable table {
                { { 701, 131, 9 }, { 743, 137, 5 } },
                {
                    rule (hat, offEighthPositions, anyNote, S::full, 0, j9, -4, 20, 50),
                    rule (hat, positionSet ({ 4, 12 }), anyNote, S::none, 0, j5, 3, -1, 11),
                    rule (hat, anyPosition, anyNote, S::none, 0, j5, 0, -3, 8),
                    rule (openAndPerc, offEighthPositions, anyNote, S::full, 0, j9, -4, 22, 52),
                    rule (openAndPerc, lastSixteenthsOfBeats, anyNote, S::none, 0, j9, -6, -10, 12),
                    rule (openAndPerc, anyPosition, anyNote, S::none, 0, j9, 0, -4, 18),
                    rule (snares, positionSet ({ 4 }), plain, S::none, 0, j5, 12, 10, 24),
                    rule (snares, positionSet ({ 12 }), plain, S::none, 0, j5, 15, 10, 24),
                    rule (snares, positionSet ({ 3, 11, 15 }), anyNote, S::none, 0, j9, -8, -12, 8),
                    rule (snares, anyPosition, anyNote, S::none, 0, j9, 1, -4, 18),
                    rule (kick, positionSet ({ 0 }), anyNote, S::none, 0, j5, -3, -6, 5),
                    rule (kick, positionSet ({ 8, 10, 11, 14, 15 }), anyNote, S::none, 0, j9, 1, -3, 17),
                    rule (kick, anyPosition, anyNote, S::none, 0, j9, -2, -7, 12),
                    rule (ghostKick, lastSixteenthsOfBeats, anyNote, S::none, 0, j9, -8, -12, 8),
                    rule (ghostKick, anyPosition, anyNote, S::none, 0, j9, -1, -8, 12),
                    keepRule (ride | cymbal),
                }
            };

            return table;
        }

        // Ghost kicks are kept here along with ride and cymbal. The early snare line covers only 3
        // and 11, so a snare on 15 falls to the general line at 3 to 9.
        const MicroTable& goldTable()
        {
            constexpr int j7 = 0, j5 = 1;

            static const MicroTable table {
                { { 313, 97, 7 }, { 337, 101, 5 } },
                {
                    rule (hat, offEighthPositions, anyNote, S::full, 0, j7, -3, 28, 58),
                    rule (hat, anyPosition, anyNote, S::none, 0, j5, 1, -2, 9),
                    rule (openAndPerc, offEighthPositions, anyNote, S::full, 0, j7, -3, 28, 60),
                    rule (openAndPerc, anyPosition, anyNote, S::none, 0, j7, 1, -4, 18),
                    rule (snares, positionSet ({ 4 }), plain, S::none, 0, j5, 7, 6, 16),
                    rule (snares, positionSet ({ 12 }), plain, S::none, 0, j5, 9, 6, 16),
                    rule (snares, positionSet ({ 3, 11 }), anyNote, S::none, 0, j7, -5, -10, 8),
                    rule (snares, anyPosition, anyNote, S::none, 0, j7, 3, -4, 18),
                    rule (kick, positionSet ({ 0, 8 }), anyNote, S::none, 0, j5, -3, -6, 6),
                    rule (kick, positionSet ({ 10, 11, 14, 15 }), anyNote, S::none, 0, j7, 3, -2, 18),
                    rule (kick, anyPosition, anyNote, S::none, 0, j7, -1, -8, 12),
                    keepRule (ghostKick | ride | cymbal),
                }
            };

            return table;
        }

        // Off-eighth limits lie far higher than in the other tables, so even a small swing is
        // lifted to at least 70. With S = 150 a ride on 6 gets 146 to 154, and one on 7 takes half
        // the swing, 71 to 79. The ride lines also time the hats that jazzyHats writes, and the
        // hat lines time the cymbals of jazzyCymbals, so a change here moves those lanes too.
        const MicroTable& jazzyTable()
        {
            // Both draws share the seed offset 97; the lane offsets 214 and 240 keep their inputs
            // apart.
            constexpr int j9 = 0, j5 = 1;

            static const MicroTable table {
                { { 97, 214, 9 }, { 97, 240, 5 } },
                {
                    rule (hat, positionSet ({ 4, 12 }), anyNote, S::none, 0, j5, 3, -1, 12),
                    rule (hat, offEighthPositions, anyNote, S::full, 0, j9, -4, 92, 184),
                    rule (hat, anyPosition, anyNote, S::none, 0, j9, 4, -4, 28),
                    rule (openHat, offEighthPositions, anyNote, S::full, 0, j9, 2, 104, 196),
                    rule (openHat, anyPosition, anyNote, S::none, 0, j9, 14, 4, 48),
                    rule (snare, positionSet ({ 4, 12 }), plain, S::none, 0, j5, 5, 2, 14),
                    rule (snare, offEighthPositions, anyNote, S::full, 0, j9, -14, 82, 174),
                    rule (snare, lastSixteenthsOfBeats, anyNote, S::none, 0, j9, -8, -14, 10),
                    rule (snare, anyPosition, anyNote, S::none, 0, j9, 6, -6, 34),
                    rule (clap, positionSet ({ 12 }), anyNote, S::none, 0, j5, 7, 3, 16),
                    rule (clap, offEighthPositions, anyNote, S::full, 0, j9, -10, 88, 178),
                    rule (clap, anyPosition, anyNote, S::none, 0, j9, 5, -4, 34),
                    rule (kick, quarterPositions, anyNote, S::none, 0, j5, 0, -3, 8),
                    rule (kick, offEighthPositions, anyNote, S::full, 0, j9, -22, 74, 164),
                    rule (kick, anyPosition, anyNote, S::none, 0, j9, 4, -8, 36),
                    rule (ghostKick, offEighthPositions, anyNote, S::full, 0, j9, -24, 70, 160),
                    rule (ghostKick, anyPosition, anyNote, S::none, 0, j9, -2, -12, 22),
                    rule (ride, quarterPositions, anyNote, S::none, 0, j5, 2, -2, 10),
                    rule (ride, offEighthPositions, anyNote, S::full, 0, j9, -4, 96, 188),
                    rule (ride, anyPosition, anyNote, S::half, 0, j9, -4, 32, 96),
                    rule (perc, offEighthPositions, anyNote, S::full, 0, j9, -10, 84, 178),
                    rule (perc, lastSixteenthsOfBeats, anyNote, S::none, 0, j9, -6, -12, 18),
                    rule (perc, anyPosition, anyNote, S::none, 0, j9, 8, -4, 42),
                    keepRule (cymbal),
                }
            };

            return table;
        }

        // Thirds and scaled shares of the swing occur only in this table. With S = 40 a plain
        // snare on 4 gets 40 x 0.34 = 13.6, rounded to 14, then 12 to 16 after constant and draw.
        // A ghost there takes the 0.2 line instead: 8 - 3 + 0..6, so 5 to 11.
        const MicroTable& dustyTable()
        {
            // The order is reversed against the other tables: index 0 is the narrow draw of 0..4,
            // index 1 the wider one of 0..6.
            constexpr int j5 = 0, j7 = 1;

            static const MicroTable table {
                { { 0, 29, 5 }, { 0, 11, 7 } },
                {
                    rule (hat, quarterPositions, anyNote, S::none, 0, j5, 3, 0, 12),
                    rule (hat, offEighthPositions, anyNote, S::full, 0, j7, -3, 28, 52),
                    rule (hat, positionSet ({ 1, 5, 9, 13 }), anyNote, S::half, 0, j7, -11, 0, 20),
                    rule (hat, lastSixteenthsOfBeats, anyNote, S::half, 0, j7, 2, 10, 32),
                    rule (openHat, offEighthPositions, anyNote, S::full, 0, j7, 1, 32, 58),
                    rule (openHat, anyPosition, anyNote, S::half, 0, j7, 5, 14, 36),
                    rule (snare, positionSet ({ 4 }), plain, S::scaled, 0.34f, j5, -2, 8, 20),
                    rule (snare, positionSet ({ 12 }), plain, S::scaled, 0.30f, j5, -2, 8, 20),
                    rule (snare, anyPosition, anyNote, S::scaled, 0.2f, j7, -3, -4, 16),
                    rule (clap, positionSet ({ 4, 12 }), anyNote, S::scaled, 0.34f, j5, 8, 16, 32),
                    rule (clap, anyPosition, anyNote, S::third, 0, j7, -3, 2, 18),
                    rule (kick, positionSet ({ 0 }), anyNote, S::none, 0, j5, -2, -3, 4),
                    rule (kick, positionSet ({ 8 }), anyNote, S::none, 0, j5, 0, -1, 8),
                    rule (kick, offEighthPositions, anyNote, S::scaled, 0.56f, j7, -3, 14, 34),
                    rule (kick, lastSixteenthsOfBeats, anyNote, S::none, 0, j7, -6, -10, 8),
                    rule (kick, anyPosition, anyNote, S::third, 0, j7, -3, -4, 22),
                    rule (ghostKick, lastSixteenthsOfBeats, anyNote, S::none, 0, j7, -8, -12, 8),
                    rule (ghostKick, anyPosition, anyNote, S::third, 0, j7, -3, -4, 18),
                    rule (ride, quarterPositions, anyNote, S::none, 0, j5, 5, 2, 15),
                    rule (ride, offEighthPositions, anyNote, S::full, 0, j7, -1, 30, 56),
                    rule (ride, anyPosition, anyNote, S::half, 0, j7, 3, 12, 34),
                    rule (perc, offEighthPositions, anyNote, S::full, 0, j5, -2, 28, 54),
                    rule (perc, lastSixteenthsOfBeats, anyNote, S::half, 0, j7, 2, 10, 34),
                    rule (perc, anyPosition, anyNote, S::none, 0, j7, 4, -2, 22),
                    keepRule (cymbal),
                }
            };

            return table;
        }

        // Null means that the substyle has no timing table, so the caller has to test the result
        // before reading rules.
        const MicroTable* tableOf (int substyleId)
        {
            switch (substyleId)
            {
                case dustgrooveLofiRapId:
                    return &lofiRapTable();
                case dustgrooveRussianUndergroundId:
                    return &russianUndergroundTable();
                case dustgrooveGoldId:
                    return &goldTable();
                case dustgrooveJazzyId:
                    return &jazzyTable();
                case dustgrooveDustyId:
                    return &dustyTable();
                default:
                    return nullptr;
            }
        }

        int swingPart (SwingPart part, float scale, int swingTicks)
        {
            switch (part)
            {
                case SwingPart::full:
                    return swingTicks;
                case SwingPart::half:
                    // Integer division drops the fraction: S = 41 gives 20 here and 13 for a
                    // third.
                    return swingTicks / 2;
                case SwingPart::third:
                    return swingTicks / 3;
                case SwingPart::scaled:
                    // Rounds to the nearest tick, unlike the divisions above: 41 x 0.34 = 13.94
                    // gives 14.
                    return (int) std::lround ((float) swingTicks * scale);
                case SwingPart::none:
                default:
                    return 0;
            }
        }
    } // namespace

    // A computed line ignores the offset the note came with, so timing a lane a second time
    // changes nothing. The note itself is not modified.
    int dustgrooveMicroOffset (int substyleId, int laneType, const NoteEvent& note, int swingTicks, std::uint32_t seed)
    {
        const auto* table = tableOf (substyleId);

        // Has to come before the loop, where the lane type serves as a shift count and must not be
        // negative.
        if (table == nullptr || laneType < 0 || laneType > LaneType::Perc)
            return note.microOffset;

        const auto p = positionInBar (note.step);
        // The bar goes into the hash, so the same position can draw differently from bar to bar.
        const auto bar = finishBar (note.step);

        for (const auto& r : table->rules)
        {
            // A ghost snare on 4 in the LofiRap table fails both plain lines and the one for 3, 11
            // and 15, then matches the any-position line.
            if ((r.lanes & (1u << laneType)) == 0 || ! inPositionSet (r.positions, p) || (r.plainOnly && note.isGhost))
                continue;

            // Returns before the clamp, since the 0..0 limits of a keep line would wipe out the
            // offset.
            if (r.keep)
                return note.microOffset;

            const auto& spec = table->draws[r.draw];
            const auto draw = microDraw (seed + spec.seedOffset, bar, p, (std::uint32_t) laneType + spec.laneOffset, spec.range);
            // A Gold kick on 10 has no swing share, so it gets 3 + 0..6, which is 3 to 9 and
            // inside its limits of -2 to 18.
            return finishClamp (swingPart (r.swing, r.scale, swingTicks) + r.add + draw, r.lo, r.hi);
        }

        // Reached when no line of the table covers the note, which then keeps its timing.
        return note.microOffset;
    }
} // namespace dsg
