/*
 * Turns sound settings into the short texts shown on the panel. Small formatters handle single
 * values with their units and rounding, and the summary functions join those pieces with fixed
 * wording, testing conditions in order so that the first match wins. Some inputs are shares of 1
 * and are multiplied by 100 here while others already are percentages, so a caller has to pass the
 * right kind.
 */
#include "ui/widgets/SoundModuleTexts.h"

#include "model/LaneTypes.h"
#include "ui/widgets/HardwarePalette.h"

#include <cmath>
#include <cstdio>

namespace dsg::sound_texts
{
    namespace
    {
        // Some texts further down spell out this separator in their literals, so a change here has
        // to be repeated there.
        const juce::String bar ("  |  ");

        // Gains smaller than this would round to zero and could still show a sign, such as -0.0.
        constexpr float gainZeroBand = 0.05f;
        constexpr float panCentreBand = 0.01f;
        constexpr float monoWidth = 0.05f;
        constexpr float standardWidthBand = 0.04f;
        constexpr float glitchWetFloor = 0.001f;

        juce::String fixed (double value, int decimals)
        {
            return juce::String (value, decimals);
        }

        // The general form with at most six significant digits and no trailing zeros (14, 14.5).
        juce::String shortForm (double value)
        {
            char text[32];
            std::snprintf (text, sizeof (text), "%g", value);
            return juce::String (text);
        }

        juce::String percentOf (double percent)
        {
            return juce::String (nearestEven (percent)) + "%";
        }
    } // namespace

    // Gives the nearest whole number, not the nearest even one; ties alone go to the even side.
    // 2.5 gives 2, 3.5 gives 4 and 2.6 gives 3. The value must fit in an int.
    int nearestEven (double value) noexcept
    {
        // The default floating-point rounding mode rounds halves to even.
        return static_cast<int> (std::nearbyint (value));
    }

    // The unit is chosen before rounding: 999.6 gives 1000 Hz, 1000 gives 1.00 kHz and 12500 gives
    // 12.5 kHz.
    juce::String formatFrequency (double hz)
    {
        if (hz >= 1000.0)
            return fixed (hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";

        return juce::String (nearestEven (hz)) + " Hz";
    }

    juce::String formatGain (double db)
    {
        if (std::abs (static_cast<float> (db)) < gainZeroBand)
            return "0.0 dB";

        // A negative number brings its own sign, so just the plus is added: 3 gives +3.0 dB.
        return (db > 0.0 ? "+" : "") + fixed (db, 1) + " dB";
    }

    juce::String formatQ (double q)
    {
        return fixed (q, 2);
    }

    // The sign picks the side and the size becomes a percentage: -0.5 gives L 50.
    juce::String formatPan (double pan)
    {
        if (std::abs (static_cast<float> (pan)) < panCentreBand)
            return "Center";

        return juce::String (pan < 0.0 ? "L " : "R ") + juce::String (nearestEven (std::abs (pan) * 100.0));
    }

    // 0.03 reads Mono, 0.97 Std 100%, 0.6 Narrow 60% and 1.5 Wide 150%.
    juce::String formatWidth (double width)
    {
        const auto single = static_cast<float> (width);

        if (single < monoWidth)
            return "Mono";

        if (std::abs (single - 1.0f) < standardWidthBand)
            return "Std 100%";

        return juce::String (width < 1.0 ? "Narrow " : "Wide ") + percentOf (width * 100.0);
    }

    juce::String formatPercent (double percent)
    {
        return percentOf (percent);
    }

    juce::String formatRatio (double ratio)
    {
        return fixed (ratio, 1) + ":1";
    }

    juce::String formatThreshold (double db)
    {
        return fixed (db, 1) + " dB";
    }

    // 5 gives 5.0 ms, 14.5 gives 14.5 ms and 120 gives 120 ms.
    juce::String formatMilliseconds (double ms)
    {
        return (ms < 10.0 ? fixed (ms, 1) : shortForm (ms)) + " ms";
    }

    juce::String flowSummary (const FlowInputs& in)
    {
        if (in.bypass)
            return "FLOW: preview bypass active";

        // Width is a share of 1 and is scaled here; the other values arrive as percentages. COMP
        // OFF is wrapped in juce::String so that both branches have the same type.
        return "FLOW: " + in.eqOrderText + " EQ"
               + bar + "STEREO " + percentOf (in.width * 100.0) + " / FOC " + percentOf (in.focusPercent)
               + bar + (in.compressorOn ? in.compressorOrderText + " COMP" : juce::String ("COMP OFF"))
               + bar + "MONSTA " + percentOf (in.glitchWetPercent)
               + bar + "REV " + percentOf (in.reverbMixPercent)
               + bar + "TRANS " + percentOf (in.transientAttackPercent);
    }

    juce::String laneTypeNameOrTrack (int laneType)
    {
        if (const auto* row = getLaneTypeInfo (laneType))
            return row->displayName;

        return "Track";
    }

    // A lane takes its name from laneTrackType, other kinds except global from trackType. If that
    // value is absent the result is Global, even for a lane.
    juce::String soundTargetShortName (const SoundTargetDescriptor& target)
    {
        if (target.kind == SoundTargetDescriptor::lane && target.laneTrackType.has_value())
            return laneTypeNameOrTrack (*target.laneTrackType);

        if (target.kind != SoundTargetDescriptor::global && target.kind != SoundTargetDescriptor::lane && target.trackType.has_value())
            return laneTypeNameOrTrack (*target.trackType);

        return "Global";
    }

    // Validity is tested first, so an invalid target shows neither its name nor its kind. A label
    // from the caller beats the derived name, and the last return serves the remaining kinds.
    TargetStatus targetStatus (const SoundTargetDescriptor& target, bool targetValid, const juce::String& label)
    {
        if (! targetValid)
            return { "Editing: Target unavailable", "INVALID", palette::red, "Target is no longer valid. Choose Global or a visible lane before editing.", juce::Colour (0xffffb0a6) };

        const auto name = label.isNotEmpty() ? label : soundTargetShortName (target);

        if (target.kind == SoundTargetDescriptor::global)
            return { "Editing: Global sound layer", "GLOBAL", palette::gold, "Routing: shared sound shaping for the full kit.", palette::coolGrey };

        if (target.kind == SoundTargetDescriptor::lane)
            return { "Editing: " + name + " lane", "LANE", palette::green, "Routing: edits the current backed runtime lane only.", juce::Colour (0xffaed6a0) };

        return { "Editing: " + name + " track", "TRACK", palette::copper, "Routing: edits the selected track target.", palette::gold };
    }

    BandTexts bandTexts (int band)
    {
        // One row per band in index order, matching the names in bandShortName. The lookup relies
        // on clampEqBandIndex to stay within these seven rows.
        static const BandTexts table[] = {
            { "Rumble trim before the shell", "FOCUS: WEIGHT", "25-80 Hz  |  rumble / sub cleanup / floor" },
            { "Low-end thump and weight", "FOCUS: WEIGHT", "40-90 Hz  |  weight / thump / low mass" },
            { "Shell weight and punch", "FOCUS: BODY", "120-250 Hz  |  body / punch / fullness" },
            { "Mud and box control", "FOCUS: BOX", "300-700 Hz  |  mud / boxiness / ring" },
            { "Stick, click and bite", "FOCUS: ATTACK", "2-5 kHz  |  attack / snap / click" },
            { "Top sheen and openness", "FOCUS: AIR", "7-12 kHz  |  air / sheen / sizzle" },
            { "Top-end ceiling and hiss trim", "FOCUS: AIR", "9-18 kHz  |  air cap / hiss trim / edge" },
        };

        return table[clampEqBandIndex (band)];
    }

    juce::String compressorSubtitle (const CompressorSettings& compressor)
    {
        // Starting from a juce::String makes + join text, as two plain literals can't be added.
        // Values other than 1 read as Glue and Warm.
        return juce::String (compressor.character == 1 ? "Punch contour" : "Glue contour")
               + " / " + (compressor.saturationMode == 1 ? "Punch sat" : "Warm sat")
               + " / " + (compressor.autoMakeup ? "Auto level" : "Manual level");
    }

    // Anything but 0 and 2 reads BEL, while the callers add a gain for shape 1 alone.
    juce::String shapeShortName (int shape)
    {
        return shape == 0 ? "HP" : shape == 2 ? "LP"
                                              : "BEL";
    }

    // An index out of range gives EQ instead of the nearest band.
    juce::String bandShortName (int band)
    {
        static const char* const names[] = { "LC", "WT", "BD", "BX", "AT", "AIR", "HC" };
        return band >= 0 && band < eqBandCount ? names[band] : "EQ";
    }

    // Band 2 with shape 1, 180 Hz, 3 dB and Q 1.1 reads "BD BEL  180 Hz  +3.0 dB  Q 1.10". The tag
    // in the EQ display is sized to this text.
    juce::String bandDotLabel (const EqSettings& eq, int band)
    {
        const auto index = clampEqBandIndex (band);
        const auto& b = eq.bands[static_cast<size_t> (index)];

        auto text = bandShortName (index) + " " + shapeShortName (b.shape) + "  " + formatFrequency (b.freqHz);

        if (b.shape == 1)
            text << "  " << formatGain (b.gainDb);

        text << "  Q " << formatQ (b.q);

        if (! b.enabled)
            text << "  OFF";

        return text;
    }

    // Describes the selected band without its Q or on/off state, for example "LC HP  |  40 Hz".
    juce::String bandSummaryLine (const EqSettings& eq)
    {
        const auto index = clampEqBandIndex (eq.selectedBand);
        const auto& b = eq.bands[static_cast<size_t> (index)];

        auto text = bandShortName (index) + " " + shapeShortName (b.shape) + bar + formatFrequency (b.freqHz);

        if (b.shape == 1)
            text << bar << formatGain (b.gainDb);

        return text;
    }

    juce::String eqStateSummary (const EqSettings& eq)
    {
        int enabled = 0;

        for (const auto& b : eq.bands)
            enabled += b.enabled ? 1 : 0;

        if (enabled == 0)
            return "Contour ready / neutral shell";

        return juce::String (enabled) + (enabled == 1 ? " band / selected focus" : " bands / selected focus");
    }

    juce::String stereoValueText (double pan, double width)
    {
        return formatPan (pan) + bar + formatWidth (width);
    }

    // Mono safe beats air spread, which beats low centre protection; exactly 0.35 does not count.
    juce::String stereoCharacterText (bool monoSafe, float lowCenterProtect, float airSpread)
    {
        if (monoSafe)
            return "Mono safe / centered lows";

        if (airSpread > 0.35f)
            return "Wide image / air lift";

        if (lowCenterProtect > 0.35f)
            return "Open image / tight lows";

        return "Open field / drum spread";
    }

    juce::String compressorValueText (const CompressorSettings& compressor)
    {
        return formatRatio (compressor.ratio) + "  |  MIX " + percentOf (compressor.mix * 100.0);
    }

    juce::String compressorCharacterText (const CompressorSettings& compressor)
    {
        if (! compressor.enabled)
            return "Bypassed / drum glue ready";

        return compressor.character == 1 ? "Punch clamp / level hold" : "Glue clamp / level hold";
    }

    juce::String reverbValueText (double mixPercent, double sizePercent)
    {
        return "MIX " + formatPercent (mixPercent) + "  |  SIZE " + formatPercent (sizePercent);
    }

    // The tail matters from size 28 upwards: size 20 with tail 90 reads Tight room, size 50 with
    // tail 61 Wide room.
    juce::String reverbCharacterText (double sizePercent, double erTailPercent)
    {
        if (sizePercent < 28.0)
            return "Tight room / front depth";

        return erTailPercent > 60.0 ? "Wide room / tail bloom" : "Room glue / back depth";
    }

    // Both values are shares of 1: 0.8 and 0.25 read "Dry 80%  |  Wet 25%".
    juce::String glitchValueText (const MonstaFxSettings& glitch)
    {
        return "Dry " + percentOf (glitch.dry * 100.0) + "  |  Wet " + percentOf (glitch.wet * 100.0);
    }

    // With next to no wet signal the first text wins, whatever the seed.
    juce::String glitchModeText (const MonstaFxSettings& glitch)
    {
        if (glitch.wet <= glitchWetFloor)
            return "Tempo glitch and broken repeat";

        return glitch.chaosSeed != 0 ? "Stable chaos / sync-sliced damage" : "Sync-sliced repeat / crush gate";
    }

    // The second half shows gain once it reaches 0.6 dB either way, otherwise sustain: attack 40
    // with gain -1.5 reads "ATK 40%  |  -1.5 dB".
    juce::String transientValueText (double attackPercent, double sustainPercent, double gainDb)
    {
        const auto attack = "ATK " + percentOf (attackPercent) + bar;

        if (std::abs (gainDb) >= 0.6)
            return attack + formatGain (gainDb);

        return attack + "SUS " + percentOf (sustainPercent);
    }

    juce::String transientModeText (bool smooth, bool limit)
    {
        return juce::String (smooth ? "Smoothed hit" : "Fast hit") + " / " + (limit ? "capped peak" : "body hold");
    }
} // namespace dsg::sound_texts
