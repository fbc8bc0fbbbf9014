/*
 * Turns the project's settings and style controls into a phrase plan: one entry per bar with its
 * phrase role, its hat, kick and 808 character, and the step lists that the lane generators read.
 * No random source is involved. Four scores are computed once for the whole phrase; each bar then
 * shifts them by its role and cuts them into levels. Within a bar the order matters: the role
 * picks the fixed steps, the 808 move feeds the kick density, and both feed the kick steps.
 */
#include "engines/drill/DrillEngine.h"

#include <algorithm>

namespace dsg
{
    namespace
    {
        // The fixed step lists of a phrase role.
        struct RoleSteps
        {
            std::array<int, 6> hatAnchors;
            // A slot of -1 holds no snare, and readers have to skip it.
            std::array<int, 2> snare;
            std::array<int, 4> sub808;
        };

        // Rows are picked by the role's number, so they have to stay in the order of the role
        // constants. A number outside 0 to 3 takes the nearest row. The table is static, which
        // keeps the returned reference valid after the call.
        const RoleSteps& roleSteps (int role)
        {
            static const std::array<RoleSteps, 4> table { {
                { { 0, 3, 6, 8, 11, 14 }, { 8, -1 }, { 0, 6, 10, 14 } }, // Statement
                { { 0, 3, 6, 8, 11, 14 }, { 12, -1 }, { 0, 7, 10, 12 } }, // Response
                { { 0, 3, 6, 9, 11, 14 }, { 12, -1 }, { 0, 5, 9, 12 } }, // Lift
                { { 0, 3, 6, 8, 11, 15 }, { 8, 12 }, { 0, 8, 12, 14 } }, // Release
            } };
            return table[(size_t) drillClampInt (role, 0, 3)];
        }

        // Ghost candidates sit around the first snare step.
        std::array<int, 4> ghostStepsAround (int firstSnareStep)
        {
            // The steps reach two to either side: a snare on 8 gives 6, 7, 9, 10 and one on 12
            // gives 10, 11, 13, 14.
            if (firstSnareStep < 12)
                return { 6, 7, 9, 10 };

            return { 10, 11, 13, 14 };
        }

        juce::String nameOf (int value, std::initializer_list<const char*> names, const char* other)
        {
            if (value >= 0 && value < (int) names.size())
                return names.begin()[value];

            return other;
        }

        // The tests run from special to general. The one bar of a one-bar phrase is also its last,
        // so it is settled first, and the last bar is a Release even where a Lift would fall.
        // Eight bars give Statement, Response, Lift, Response, Statement, Response, Lift, Release.
        int roleOfBar (int n, int bars) noexcept
        {
            if (bars == 1)
                return drillStatement;

            if (n == bars - 1)
                return drillRelease;

            if (n % 4 == 2)
                return drillLift;

            return n % 2 == 1 ? drillResponse : drillStatement;
        }

        // A style control of 0..2 read as 0..1 by clamp01 (control x 0.5).
        float controlShare (const PatternProject& project, int position)
        {
            return drillClamp01 (drillControl (project, position) * 0.5f);
        }
    } // namespace

    float drillControlWeight (const PatternProject& project, int laneType)
    {
        const auto control = drillControl (project, 2 * laneType);
        // Maps 0.55 to 0 and 1.6 to 1, with 1.05 as the width of that range; a control of 1.0
        // gives about 0.43.
        return drillClamp01 ((drillClamp (control, 0.55f, 1.6f) - 0.55f) / 1.05f);
    }

    // Slot order is a priority: generateDrillKickLane anchors slot 0 and starts the later slots at
    // lower scores. Sparse is tested first and so wins over an 808 on Move, while Medium density
    // with Move gets the pushed column, 0 and 14 for a Statement. Unused slots hold -1.
    std::array<int, 4> drillPlanStepCandidates (int phraseRole, int kickDensity, int sub808Move)
    {
        const auto sparse = kickDensity == drillKickSparse;
        const auto pushed = kickDensity == drillKickPush || sub808Move == drillSubMove;

        switch (phraseRole)
        {
            case drillStatement:
                return sparse ? std::array<int, 4> { 0, -1, -1, -1 } : (pushed ? std::array<int, 4> { 0, 14, -1, -1 } : std::array<int, 4> { 0, 10, -1, -1 });
            case drillResponse:
                return sparse ? std::array<int, 4> { 0, 7, -1, -1 } : (pushed ? std::array<int, 4> { 0, 15, -1, -1 } : std::array<int, 4> { 0, 10, -1, -1 });
            case drillLift:
                return sparse ? std::array<int, 4> { 0, 5, -1, -1 } : (pushed ? std::array<int, 4> { 0, 13, -1, -1 } : std::array<int, 4> { 0, 9, -1, -1 });
            case drillRelease:
                // The three-kick column needs Push density itself: an 808 move alone does not reach it.
                return sparse ? std::array<int, 4> { 0, 14, -1, -1 } : (kickDensity == drillKickPush ? std::array<int, 4> { 0, 11, 15, -1 } : std::array<int, 4> { 0, 15, -1, -1 });
            default:
                return { -1, -1, -1, -1 };
        }
    }

    juce::String drillPhraseRoleName (int role) { return nameOf (role, { "Statement", "Response", "Lift", "Release" }, "Statement"); }
    juce::String drillHatDensityName (int density) { return nameOf (density, { "Sparse", "Medium", "Dense" }, "Medium"); }
    juce::String drillMicroFeelName (int feel) { return nameOf (feel, { "None", "Light", "Push", "Drag" }, "Light"); }
    juce::String drillKickDensityName (int density) { return nameOf (density, { "Sparse", "Medium", "Push" }, "Medium"); }
    juce::String drillSub808MoveName (int move) { return nameOf (move, { "Hold", "Anchor", "Move", "Release" }, "Anchor"); }

    DrillPhrasePlan buildDrillPhrasePlan (const PatternProject& project)
    {
        DrillPhrasePlan plan;
        // A setting of 0 or fewer bars still yields one bar, which roleOfBar makes a Statement.
        plan.bars = std::max (1, project.settings.bars);
        plan.substyle = std::max (0, project.settings.drillSubstyle);
        plan.barPlans.reserve ((size_t) plan.bars);

        const auto density = drillClamp01 (project.settings.densityAmount);
        const auto hatScore = drillClamp01 (0.34f * density + 0.3f + 0.22f * drillControlWeight (project, LaneType::HiHat)
                                            + 0.14f * controlShare (project, drillHatDensityVariationControl));
        const auto feelScore = drillClamp01 (0.24f * drillControlWeight (project, LaneType::ClapGhost) + 0.34f * controlShare (project, drillSupportAccentControl) + 0.12f);
        const auto kickScore = drillClamp01 (0.2f * density + 0.08f + 0.28f * drillControlWeight (project, LaneType::Kick)
                                             + 0.24f * controlShare (project, drillLowEndCouplingControl) + 0.1f * drillControlWeight (project, LaneType::Sub808));
        const auto subScore = drillClamp01 (0.24f * drillControlWeight (project, LaneType::Sub808) + 0.36f * controlShare (project, drillLowEndCouplingControl) + 0.18f);

        juce::StringArray barTexts;

        for (int n = 0; n < plan.bars; ++n)
        {
            DrillBarPlan bar;
            bar.barIndex = n;
            bar.phraseRole = roleOfBar (n, plan.bars);
            bar.isFirstBar = n == 0;
            bar.isLastBar = n == plan.bars - 1;
            bar.isEvenBar = n % 2 == 0;
            bar.isOddBar = ! bar.isEvenBar;

            const auto& steps = roleSteps (bar.phraseRole);
            bar.hatAnchorSteps = steps.hatAnchors;
            bar.snareSteps = steps.snare;
            bar.sub808Steps = steps.sub808;
            bar.snareGhostSteps = ghostStepsAround (bar.snareSteps[0]);

            const auto isResponse = bar.phraseRole == drillResponse;
            const auto isLift = bar.phraseRole == drillLift;
            const auto isRelease = bar.phraseRole == drillRelease;

            // With a hatScore of 0.63 a Statement is Medium, a Lift reaches 0.75 and turns Dense,
            // and a Release drops to 0.55 and stays Medium.
            const auto t = drillClamp01 (hatScore + (isLift ? 0.12f : 0.0f) - (isRelease ? 0.08f : 0.0f));
            bar.hatDensity = t < 0.38f ? drillHatSparse : (t < 0.72f ? drillHatMedium : drillHatDense);

            const auto u = drillClamp01 (feelScore + (isResponse ? 0.16f : 0.0f) + (isLift ? 0.1f : 0.0f));

            // Push is open to Lift bars alone and Drag to Response and Release bars, so a
            // Statement ends at None or Light. A feelScore of 0.55 gives Drag in a Response
            // (0.71), Push in a Lift (0.65) and Light in a Statement or Release.
            if (u < 0.26f)
                bar.microFeel = drillFeelNone;
            else if (u < 0.52f)
                bar.microFeel = drillFeelLight;
            else if (isResponse && u >= 0.66f)
                bar.microFeel = drillFeelDrag;
            else if (isLift && u >= 0.62f)
                bar.microFeel = drillFeelPush;
            else if (isRelease && u >= 0.68f)
                bar.microFeel = drillFeelDrag;
            else
                bar.microFeel = drillFeelLight;

            if (isRelease)
            {
                bar.sub808Move = drillSubRelease;
            }
            else
            {
                // A subScore of 0.55 leaves a Statement and a Response (0.60) on Anchor, while a
                // Lift reaches 0.65 and goes to Move.
                const auto v = drillClamp01 (subScore + (isResponse ? 0.05f : 0.0f) + (isLift ? 0.1f : 0.0f));
                bar.sub808Move = v < 0.3f ? drillSubHold : (v < 0.62f ? drillSubAnchor : drillSubMove);
            }

            if (isRelease)
            {
                // Release bars have cut points of their own. A kickScore of 0.5 becomes 0.68 and
                // stays Medium; 0.6 becomes 0.78 and gives Push, the density that allows a third
                // kick.
                const auto k = drillClamp01 (kickScore + 0.18f);
                bar.kickDensity = k < 0.34f ? drillKickSparse : (k < 0.72f ? drillKickMedium : drillKickPush);
            }
            else
            {
                auto k = kickScore + (isResponse ? 0.06f : 0.0f) + (isLift ? 0.12f : 0.0f);
                // Reads sub808Move, so the 808 decision has to stand before this one. A Lift with
                // a kickScore of 0.5 reaches 0.70 and Push when the 808 is on Move, but stays at
                // 0.62 and Medium when it is on Anchor.
                k = k + (bar.sub808Move == drillSubMove ? 0.08f : 0.0f) - (bar.sub808Move == drillSubHold ? 0.06f : 0.0f);
                k = drillClamp01 (k);
                bar.kickDensity = k < 0.3f ? drillKickSparse : (k < 0.66f ? drillKickMedium : drillKickPush);
            }

            bar.kickSteps = drillPlanStepCandidates (bar.phraseRole, bar.kickDensity, bar.sub808Move);

            // A bar reads like B1:Statement/Medium/Light/Medium/Anchor, counted from 1, with role,
            // hats, feel, kick and 808 in that order.
            barTexts.add ("B" + juce::String (n + 1) + ":"
                          + juce::StringArray { drillPhraseRoleName (bar.phraseRole),
                                                drillHatDensityName (bar.hatDensity),
                                                drillMicroFeelName (bar.microFeel),
                                                drillKickDensityName (bar.kickDensity),
                                                drillSub808MoveName (bar.sub808Move) }
                                .joinIntoString ("/"));
            plan.barPlans.push_back (bar);
        }

        plan.summary = barTexts.joinIntoString (" | ");
        return plan;
    }
} // namespace dsg
