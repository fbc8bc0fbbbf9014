/*
 * These tests call the text functions directly, without a panel, and compare whole strings, so a
 * changed space or separator fails too. Number formats and band texts are checked from tables; the
 * summaries start from default settings and change a few fields at a time. Where a wording depends
 * on a limit, values on or near both sides of it are tried.
 */
#include "ui/widgets/SoundModuleTexts.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace sound_texts;

    namespace
    {
        struct FormatCase
        {
            // A plain function pointer lets formatters with the same signature share one table.
            juce::String (*format) (double);
            double value;
            const char* expected;
        };
    } // namespace

    TEST (SoundModuleTexts, ReadoutFormatsAtTheirEdges)
    {
        // The unit and the number of decimals are chosen before rounding: 9999 is still below
        // 10000, so it gets two decimals and rounds to "10.00 kHz". Near zero the sign is dropped,
        // so -0.04 reads "0.0 dB". Widths close to 1 snap to the standard text, so 0.97 shows 100%
        // and not 97%. From 10 ms up, whole values lose their decimal but 10.5 keeps it.
        const FormatCase cases[] = {
            { formatFrequency, 180.0, "180 Hz" },
            { formatFrequency, 999.0, "999 Hz" },
            { formatFrequency, 1000.0, "1.00 kHz" },
            { formatFrequency, 3200.0, "3.20 kHz" },
            { formatFrequency, 9999.0, "10.00 kHz" },
            { formatFrequency, 10000.0, "10.0 kHz" },
            { formatFrequency, 14000.0, "14.0 kHz" },
            { formatGain, 0.0, "0.0 dB" },
            { formatGain, -0.04, "0.0 dB" },
            { formatGain, 3.5, "+3.5 dB" },
            { formatGain, 6.0, "+6.0 dB" },
            { formatGain, -2.0, "-2.0 dB" },
            { formatQ, 0.95, "0.95" },
            { formatPan, 0.0, "Center" },
            { formatPan, -0.35, "L 35" },
            { formatPan, 1.0, "R 100" },
            { formatPan, -1.0, "L 100" },
            { formatWidth, 0.04, "Mono" },
            { formatWidth, 0.05, "Narrow 5%" },
            { formatWidth, 0.5, "Narrow 50%" },
            { formatWidth, 0.96, "Narrow 96%" },
            { formatWidth, 0.97, "Std 100%" },
            { formatWidth, 1.0, "Std 100%" },
            { formatWidth, 1.04, "Std 100%" }, // the single-precision test lets 1.04 through
            { formatWidth, 1.05, "Wide 105%" },
            { formatWidth, 1.5, "Wide 150%" },
            { formatPercent, 50.0, "50%" },
            { formatPercent, 12.5, "12%" }, // halves to even
            { formatPercent, 13.5, "14%" },
            { formatRatio, 3.2, "3.2:1" },
            { formatThreshold, -20.0, "-20.0 dB" },
            { formatMilliseconds, 7.5, "7.5 ms" },
            { formatMilliseconds, 9.9, "9.9 ms" },
            { formatMilliseconds, 10.0, "10 ms" },
            { formatMilliseconds, 10.5, "10.5 ms" },
            { formatMilliseconds, 145.0, "145 ms" },
        };

        for (const auto& c : cases)
            EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.value;
    }

    TEST (SoundModuleTexts, FlowLine)
    {
        // Only the two order texts are set; the other inputs keep their defaults, which give the
        // same line as a new panel.
        FlowInputs in;
        in.eqOrderText = "PRE";
        in.compressorOrderText = "POST GLUE";
        EXPECT_EQ (flowSummary (in), "FLOW: PRE EQ  |  STEREO 100% / FOC 50%  |  COMP OFF  |  MONSTA 0%  |  REV 0%  |  TRANS 0%");

        // The compressor's order text was already set above but gave "COMP OFF". It appears only
        // once the compressor is on.
        in.compressorOn = true;
        in.compressorOrderText = "POST PUNCH";
        in.eqOrderText = "POST";
        in.width = 1.5;
        in.glitchWetPercent = 38.0;
        EXPECT_EQ (flowSummary (in), "FLOW: POST EQ  |  STEREO 150% / FOC 50%  |  POST PUNCH COMP  |  MONSTA 38%  |  REV 0%  |  TRANS 0%");

        // Bypass wins over the other inputs, which all keep their values from the step before.
        in.bypass = true;
        EXPECT_EQ (flowSummary (in), "FLOW: preview bypass active");
    }

    TEST (SoundModuleTexts, TargetStatusPerKind)
    {
        // The arguments are the target, whether it is valid, and the label of its option. For the
        // global target the status has its own wording and does not repeat the label.
        const auto global = targetStatus ({}, true, "All Tracks (Global)");
        EXPECT_EQ (global.status, "Editing: Global sound layer");
        EXPECT_EQ (global.badge, "GLOBAL");
        EXPECT_EQ (global.badgeColour, juce::Colour (0xfffcd68f));
        EXPECT_EQ (global.routing, "Routing: shared sound shaping for the full kit.");

        const auto snare = SoundTargetDescriptor::forLane ("registry:Snare", 2);
        const auto lane = targetStatus (snare, true, "Snare");
        EXPECT_EQ (lane.status, "Editing: Snare lane");
        EXPECT_EQ (lane.badge, "LANE");
        EXPECT_EQ (lane.badgeColour, juce::Colour (0xff96bf85));
        EXPECT_EQ (lane.routing, "Routing: edits the current backed runtime lane only.");

        const auto track = SoundTargetDescriptor::forTrack (9);
        // The empty label falls back to the short name for type 9, and the kind adds the word
        // "track".
        const auto unlabelled = targetStatus (track, true, {});
        EXPECT_EQ (unlabelled.status, "Editing: Hat Accent track"); // no matching option: the short name
        EXPECT_EQ (unlabelled.badge, "TRACK");
        EXPECT_EQ (unlabelled.routingColour, juce::Colour (0xfffcd68f));

        // The valid flag is decisive: the snare descriptor is the same as above, yet none of its
        // lane texts remain.
        const auto invalid = targetStatus (snare, false, {});
        EXPECT_EQ (invalid.status, "Editing: Target unavailable");
        EXPECT_EQ (invalid.badge, "INVALID");
        EXPECT_EQ (invalid.badgeColour, juce::Colour (0xffc56656));
        EXPECT_EQ (invalid.routing, "Target is no longer valid. Choose Global or a visible lane before editing.");
    }

    TEST (SoundModuleTexts, ShortNamesOfTargets)
    {
        EXPECT_EQ (soundTargetShortName ({}), "Global");
        // The name comes from the type number 3; the lane id "x" plays no part in it.
        EXPECT_EQ (soundTargetShortName (SoundTargetDescriptor::forLane ("x", 3)), "Clap Ghost");
        SoundTargetDescriptor laneWithoutType;
        // A lane without a type has no name to look up and falls back to "Global", although its
        // kind is not 0.
        laneWithoutType.kind = 1;
        EXPECT_EQ (soundTargetShortName (laneWithoutType), "Global");
        EXPECT_EQ (laneTypeNameOrTrack (5), "Kick Ghost");
        // A number outside the known types gives the general word instead of an empty text.
        EXPECT_EQ (laneTypeNameOrTrack (42), "Track");
    }

    TEST (SoundModuleTexts, BandTextsTable)
    {
        // Rows are indexed by band, so the table needs one for each of the eqBandCount bands; with
        // fewer, the loop would read past its end.
        const BandTexts expected[] = {
            { "Rumble trim before the shell", "FOCUS: WEIGHT", "25-80 Hz  |  rumble / sub cleanup / floor" },
            { "Low-end thump and weight", "FOCUS: WEIGHT", "40-90 Hz  |  weight / thump / low mass" },
            { "Shell weight and punch", "FOCUS: BODY", "120-250 Hz  |  body / punch / fullness" },
            { "Mud and box control", "FOCUS: BOX", "300-700 Hz  |  mud / boxiness / ring" },
            { "Stick, click and bite", "FOCUS: ATTACK", "2-5 kHz  |  attack / snap / click" },
            { "Top sheen and openness", "FOCUS: AIR", "7-12 kHz  |  air / sheen / sizzle" },
            { "Top-end ceiling and hiss trim", "FOCUS: AIR", "9-18 kHz  |  air cap / hiss trim / edge" },
        };

        for (int band = 0; band < eqBandCount; ++band)
        {
            const auto texts = bandTexts (band);
            EXPECT_EQ (texts.subtitle, expected[band].subtitle);
            EXPECT_EQ (texts.focus, expected[band].focus);
            EXPECT_EQ (texts.range, expected[band].range);
        }
    }

    TEST (SoundModuleTexts, StageDescriptions)
    {
        CompressorSettings comp;
        EXPECT_EQ (compressorSubtitle (comp), "Glue contour / Warm sat / Auto level");
        // Each of the three fields controls one part of the line: character the contour,
        // saturationMode the saturation and autoMakeup the level.
        comp.character = 1;
        comp.saturationMode = 1;
        comp.autoMakeup = false;
        EXPECT_EQ (compressorSubtitle (comp), "Punch contour / Punch sat / Manual level");

        MonstaFxSettings glitch;
        EXPECT_EQ (glitchModeText (glitch), "Tempo glitch and broken repeat");
        // The changes build up. With wet at 0 the idle text shows, 0.2 brings the repeat text, and
        // a seed other than 0 then takes over while wet is still 0.2.
        glitch.wet = 0.2f;
        EXPECT_EQ (glitchModeText (glitch), "Sync-sliced repeat / crush gate");
        glitch.chaosSeed = 7;
        EXPECT_EQ (glitchModeText (glitch), "Stable chaos / sync-sliced damage");

        // The first flag picks the half before the slash and the second the half after it, so the
        // four calls cover every combination.
        EXPECT_EQ (transientModeText (true, true), "Smoothed hit / capped peak");
        EXPECT_EQ (transientModeText (true, false), "Smoothed hit / body hold");
        EXPECT_EQ (transientModeText (false, true), "Fast hit / capped peak");
        EXPECT_EQ (transientModeText (false, false), "Fast hit / body hold");
    }

    TEST (SoundModuleTexts, CardSummariesOfTheDefaultLayer)
    {
        const SoundLayerState layer;
        EXPECT_EQ (eqStateSummary (layer.eq), "Contour ready / neutral shell");
        // The summary line describes the selected band, index 2 by default. The dot label takes
        // any band: for band 0 it leaves out the gain that band 2 shows.
        EXPECT_EQ (bandSummaryLine (layer.eq), "BD BEL  |  180 Hz  |  0.0 dB");
        EXPECT_EQ (bandDotLabel (layer.eq, 2), "BD BEL  180 Hz  0.0 dB  Q 0.95  OFF");
        EXPECT_EQ (bandDotLabel (layer.eq, 0), "LC HP  45 Hz  Q 0.71  OFF");
        // This function takes the layer's fractions, while the reverb and transient ones below
        // take percentages as the dials show them.
        EXPECT_EQ (stereoCharacterText (layer.stereoFieldMonoSafe, layer.stereoFieldLowCenterProtect, layer.stereoFieldAirSpread), "Mono safe / centered lows");
        EXPECT_EQ (stereoValueText (0.0, 1.0), "Center  |  Std 100%");
        EXPECT_EQ (compressorCharacterText (layer.compressor), "Bypassed / drum glue ready");
        EXPECT_EQ (compressorValueText (layer.compressor), "3.2:1  |  MIX 0%");
        EXPECT_EQ (reverbCharacterText (26.0, 32.0), "Tight room / front depth");
        EXPECT_EQ (reverbValueText (0.0, 26.0), "MIX 0%  |  SIZE 26%");
        EXPECT_EQ (glitchValueText (layer.monstaFx), "Dry 100%  |  Wet 0%");
        EXPECT_EQ (transientValueText (0.0, 25.0, 0.0), "ATK 0%  |  SUS 25%");
    }

    TEST (SoundModuleTexts, SummaryThresholds)
    {
        EqSettings eq;
        // The count covers enabled bands, even with no gain set. One band needs the singular, so
        // both one and two are tried.
        eq.bands[1].enabled = true;
        EXPECT_EQ (eqStateSummary (eq), "1 band / selected focus");
        eq.bands[4].enabled = true;
        EXPECT_EQ (eqStateSummary (eq), "2 bands / selected focus");

        // The second argument decides here: 60 still gives "back depth" and 61 is the first to
        // give "tail bloom". A size of 28 is already past the "Tight room" that 26 gives for the
        // default layer.
        EXPECT_EQ (reverbCharacterText (28.0, 60.0), "Room glue / back depth");
        EXPECT_EQ (reverbCharacterText (28.0, 61.0), "Wide room / tail bloom");

        // The gain takes the place of the sustain only when it is more than 0.5 dB from zero in
        // either direction. Exactly 0.5 still shows the sustain.
        EXPECT_EQ (transientValueText (40.0, 25.0, 0.5), "ATK 40%  |  SUS 25%");
        EXPECT_EQ (transientValueText (40.0, 25.0, 0.6), "ATK 40%  |  +0.6 dB");
        EXPECT_EQ (transientValueText (40.0, 25.0, -0.6), "ATK 40%  |  -0.6 dB");

        // With mono safe off, the text depends on which amount is raised: 0.36 for air or for the
        // low centre brings its own wording, and 0.2 for both gives the neutral one.
        EXPECT_EQ (stereoCharacterText (false, 0.2f, 0.36f), "Wide image / air lift");
        EXPECT_EQ (stereoCharacterText (false, 0.36f, 0.2f), "Open image / tight lows");
        EXPECT_EQ (stereoCharacterText (false, 0.2f, 0.2f), "Open field / drum spread");

        CompressorSettings comp;
        // Without this flag the text would be the "Bypassed" one, whatever the character.
        comp.enabled = true;
        EXPECT_EQ (compressorCharacterText (comp), "Glue clamp / level hold");
        comp.character = 1;
        EXPECT_EQ (compressorCharacterText (comp), "Punch clamp / level hold");
    }
} // namespace dsg
