/*
 * Keeps the two forms of a channel strip's sound settings in step: single macro values and the
 * detailed EQ, compressor, reverb and transient blocks. The FromMacro functions expand a macro
 * into a whole block, and the MacroOf helpers read it back. sanitiseLaneSound joins both
 * directions: it compares each macro with its block, rebuilds a block that disagrees, then calls
 * deriveMacros so that the macros end up describing the blocks. The is...Active functions decide
 * whether a stage differs enough from neutral to run.
 */
#include "model/SoundLayerState.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // A macro or stage within this distance of its reference counts as unchanged or neutral.
        constexpr float tolerance = 0.001f;
        constexpr float eqToneRangeDb = 12.0f; // eqTone 1 is +12 dB on the selected band
        constexpr float driveRangeDb = 12.0f; // drive 1 is +12 dB transient gain
        // Has to equal the default selectedBand of EqSettings; otherwise eqToneFromSelectedBand
        // would not read back the tone that eqSettingsFromTone wrote.
        constexpr int toneBand = 2; // the 180 Hz bell that eqTone drives

        float clampUnit (float value) noexcept { return juce::jlimit (0.0f, 1.0f, value); }

        bool differs (float a, float b) noexcept { return std::abs (a - b) > tolerance; }

        // Compares against a fresh default, field by field. Choosing another band already makes
        // the EQ non-default, even when the bands themselves are untouched.
        bool isDefaultEq (const EqSettings& eq) noexcept
        {
            const auto reference = defaultEqBands();

            if (eq.selectedBand != reference.selectedBand)
                return false;

            for (size_t i = 0; i < eq.bands.size(); ++i)
            {
                const auto& band = eq.bands[i];
                const auto& expected = reference.bands[i];

                if (band.enabled != expected.enabled || band.shape != expected.shape || differs (band.freqHz, expected.freqHz)
                    || differs (band.gainDb, expected.gainDb) || differs (band.q, expected.q))
                    return false;
            }

            return true;
        }

        // A disabled compressor counts as 0 whatever its mix, so a macro above the tolerance makes
        // sanitiseLaneSound rebuild it as enabled.
        float compressionMacroOf (const CompressorSettings& settings) noexcept
        {
            return settings.enabled ? clampUnit (settings.mix) : 0.0f;
        }

        float transientMacroOf (const DrumTransientSettings& settings) noexcept
        {
            return clampUnit (settings.attack);
        }

        // Inverse of the gain step in drumTransientFromMacros: 6 dB reads as 0.5. Negative gain
        // reads as 0, because drive can only express a boost.
        float driveMacroOf (const DrumTransientSettings& settings) noexcept
        {
            return clampUnit (std::max (settings.gainDb, 0.0f) / driveRangeDb);
        }
    } // namespace

    EqSettings defaultEqBands() noexcept
    {
        // The empty braces pick up the member initialisers of EqSettings, which hold the real band
        // defaults.
        return {};
    }

    int clampEqBandIndex (int index) noexcept
    {
        return juce::jlimit (0, eqBandCount - 1, index);
    }

    // A gain of -6 dB gives -0.5 and +18 dB gives 1: the tone saturates while the band keeps its
    // own gain. The enabled flag of the band is not looked at.
    float eqToneFromSelectedBand (const EqSettings& eq) noexcept
    {
        const auto& band = eq.bands[static_cast<size_t> (clampEqBandIndex (eq.selectedBand))];
        return juce::jlimit (-1.0f, 1.0f, band.gainDb / eqToneRangeDb);
    }

    // Starts from the default EQ, so shaping on the other bands is not carried over. Tone 0.5
    // gives an enabled bell with +6 dB; tone 0 leaves the band disabled and the result equal to
    // the default.
    EqSettings eqSettingsFromTone (float tone) noexcept
    {
        auto eq = defaultEqBands();
        auto& band = eq.bands[toneBand];
        band.gainDb = juce::jlimit (-eqToneRangeDb, eqToneRangeDb, tone * eqToneRangeDb);
        band.enabled = std::abs (band.gainDb) > tolerance;
        return eq;
    }

    void sanitiseStereoField (SoundLayerState& layer) noexcept
    {
        constexpr int lastStereoFieldOrder = 3;
        constexpr float maxWidth = 2.0f;

        layer.pan = juce::jlimit (-1.0f, 1.0f, layer.pan);
        layer.width = juce::jlimit (0.0f, maxWidth, layer.width);
        layer.stereoFieldOrder = juce::jlimit (0, lastStereoFieldOrder, layer.stereoFieldOrder);
        layer.stereoFieldFocus = clampUnit (layer.stereoFieldFocus);
        layer.stereoFieldEdge = clampUnit (layer.stereoFieldEdge);
        layer.stereoFieldLowCenterProtect = clampUnit (layer.stereoFieldLowCenterProtect);
        layer.stereoFieldAirSpread = clampUnit (layer.stereoFieldAirSpread);
    }

    // Only pan, width, focus and edge can make the stage active. The order, mono-safe, low-centre
    // and air-spread settings do not count on their own.
    bool isStereoFieldActive (const SoundLayerState& layer) noexcept
    {
        constexpr float neutralFocus = 0.5f;

        return layer.stereoFieldEnabled
               && (std::abs (layer.pan) > tolerance || std::abs (layer.width - 1.0f) > tolerance
                   || std::abs (layer.stereoFieldFocus - neutralFocus) > tolerance || layer.stereoFieldEdge > tolerance);
    }

    // One enabled band is enough, even a flat one: the cut shapes work without any gain, so gain
    // is no test for activity.
    bool isEqActive (const EqSettings& eq) noexcept
    {
        return std::any_of (eq.bands.begin(), eq.bands.end(), [] (const EqBand& band)
                            { return band.enabled; });
    }

    bool isCompressorActive (const CompressorSettings& settings) noexcept
    {
        return settings.enabled && settings.mix > tolerance;
    }

    bool isDrumReverbActive (const DrumReverbSettings& settings) noexcept
    {
        return settings.enabled && settings.mix > tolerance;
    }

    // This block has no enabled flag, so activity is judged by its distance from neutral. Limit
    // alone makes it active, while smooth alone does not.
    bool isDrumTransientActive (const DrumTransientSettings& settings) noexcept
    {
        constexpr float neutralSustain = 0.25f;
        constexpr float gainToleranceDb = 0.05f;

        return settings.attack > tolerance || std::abs (settings.sustain - neutralSustain) > tolerance
               || std::abs (settings.gainDb) > gainToleranceDb || settings.limit;
    }

    // Neutral is full dry with no wet, so lowering dry alone also activates the stage.
    bool isMonstaFxActive (const MonstaFxSettings& settings) noexcept
    {
        return settings.enabled && (std::abs (settings.dry - 1.0f) > tolerance || settings.wet > tolerance);
    }

    bool SoundLayerState::hasActiveProcessing() const noexcept
    {
        return isEqActive (eq) || compression > tolerance || isCompressorActive (compressor) || reverb > tolerance
               || isDrumReverbActive (drumReverb) || isDrumTransientActive (drumTransient) || isMonstaFxActive (monstaFx)
               || isStereoFieldActive (*this);
    }

    void sanitiseCompressorSettings (CompressorSettings& settings) noexcept
    {
        settings.order = juce::jlimit (1, 2, settings.order);
        settings.ratio = juce::jlimit (1.2f, 10.0f, settings.ratio);
        settings.thresholdDb = juce::jlimit (-40.0f, 0.0f, settings.thresholdDb);
        settings.mix = clampUnit (settings.mix);
        settings.attackMs = juce::jlimit (1.0f, 80.0f, settings.attackMs);
        settings.releaseMs = juce::jlimit (20.0f, 400.0f, settings.releaseMs);
        settings.saturation = clampUnit (settings.saturation);
        settings.inputTrimDb = juce::jlimit (-18.0f, 18.0f, settings.inputTrimDb);
        settings.outputTrimDb = juce::jlimit (-18.0f, 18.0f, settings.outputTrimDb);
        settings.character = juce::jlimit (0, 1, settings.character);
        settings.saturationMode = juce::jlimit (0, 1, settings.saturationMode);
        settings.spareDb = juce::jlimit (0.0f, 36.0f, settings.spareDb);
    }

    void sanitiseDrumReverbSettings (DrumReverbSettings& settings) noexcept
    {
        constexpr float maxPredelayMs = 60.0f;

        settings.mix = clampUnit (settings.mix);
        settings.predelayMs = juce::jlimit (0.0f, maxPredelayMs, settings.predelayMs);
        settings.size = clampUnit (settings.size);
        settings.erTail = clampUnit (settings.erTail);

        // Without this, an enabled reverb with next to no mix would stay marked as enabled;
        // drumReverbMacroValue now reports exactly 0 for it.
        if (settings.mix <= tolerance)
            settings.enabled = false;
    }

    void sanitiseDrumTransientSettings (DrumTransientSettings& settings) noexcept
    {
        constexpr float minGainDb = -6.0f;
        constexpr float maxGainDb = 12.0f;

        settings.attack = clampUnit (settings.attack);
        settings.sustain = clampUnit (settings.sustain);
        settings.gainDb = juce::jlimit (minGainDb, maxGainDb, settings.gainDb);
    }

    void sanitiseMonstaFxSettings (MonstaFxSettings& settings) noexcept
    {
        settings.order = juce::jlimit (0, 1, settings.order);
        settings.dry = clampUnit (settings.dry);
        settings.wet = clampUnit (settings.wet);
        settings.enabled = std::abs (settings.dry - 1.0f) > tolerance || settings.wet > tolerance;
    }

    float drumReverbMacroValue (const DrumReverbSettings& settings) noexcept
    {
        return settings.enabled ? clampUnit (settings.mix) : 0.0f;
    }

    // Resets the block first, so trims, order and auto makeup return to their defaults on each
    // rebuild. A macro of 0 leaves the default, disabled block. At 0.75 the ratio is 4.9, the
    // threshold -23.5 dB, the attack 8.25 ms and the release 123.75 ms, with the punch character
    // but still saturation mode 0, since 0.75 lies between the two switch points.
    void compressorFromMacro (CompressorSettings& settings, float macro) noexcept
    {
        constexpr float punchFrom = 0.72f; // macro from which the punch character takes over
        constexpr float hardSaturationFrom = 0.78f;

        const auto x = clampUnit (macro);
        settings = CompressorSettings {};

        if (x > tolerance)
        {
            settings.enabled = true;
            settings.mix = x;
            settings.ratio = 1.6f + 4.4f * x;
            settings.thresholdDb = -10.0f - 18.0f * x;
            settings.attackMs = 12.0f - 5.0f * x;
            settings.releaseMs = 150.0f - 35.0f * x;
            settings.saturation = 0.15f * x;
            settings.character = x >= punchFrom ? 1 : 0;
            settings.saturationMode = x >= hardSaturationFrom ? 1 : 0;
            sanitiseCompressorSettings (settings);
        }
    }

    // Works like compressorFromMacro: reset, then scale every field from one value. A macro of 0.5
    // gives a predelay of 26 ms, size 0.58 and erTail 0.625.
    void drumReverbFromMacro (DrumReverbSettings& settings, float macro) noexcept
    {
        const auto x = clampUnit (macro);
        settings = DrumReverbSettings {};

        if (x > tolerance)
        {
            settings.enabled = true;
            settings.mix = x;
            settings.predelayMs = 12.0f + 28.0f * x;
            settings.size = 0.28f + 0.6f * x;
            settings.erTail = 0.35f + 0.55f * x;
            sanitiseDrumReverbSettings (settings);
        }
    }

    // Sets all five fields, so no reset is needed. With transient 0.5 and drive 0.5, sustain
    // becomes 0.5, gain 6 dB, smooth off and, as 6 exceeds 5.5, limit on. With both at 0 the
    // result is neutral for isDrumTransientActive.
    void drumTransientFromMacros (DrumTransientSettings& settings, float transient, float drive) noexcept
    {
        constexpr float neutralSustain = 0.25f;
        constexpr float sustainPerAttack = 0.5f;
        constexpr float limitAboveDb = 5.5f;
        constexpr float minGainDb = -6.0f;
        constexpr float maxGainDb = 12.0f;
        constexpr float smoothBelowAttack = 0.35f;

        settings.attack = clampUnit (transient);
        settings.sustain = clampUnit (neutralSustain + sustainPerAttack * settings.attack);
        settings.gainDb = juce::jlimit (minGainDb, maxGainDb, std::max (drive, 0.0f) * driveRangeDb);
        settings.smooth = settings.attack < smoothBelowAttack;
        settings.limit = settings.gainDb > limitAboveDb;
    }

    // Goes from block to macro only: a macro changed on its own is overwritten here, so such a
    // change has to go through sanitiseLaneSound. The sanitisers run first because the macros are
    // read from the cleaned blocks. Gate has no block and stays as it is.
    void SoundLayerState::deriveMacros() noexcept
    {
        eq.selectedBand = clampEqBandIndex (eq.selectedBand);
        sanitiseStereoField (*this);
        sanitiseCompressorSettings (compressor);
        sanitiseDrumReverbSettings (drumReverb);
        sanitiseDrumTransientSettings (drumTransient);
        sanitiseMonstaFxSettings (monstaFx);

        eqTone = juce::jlimit (-1.0f, 1.0f, eqToneFromSelectedBand (eq));
        compression = compressionMacroOf (compressor);
        reverb = drumReverbMacroValue (drumReverb);
        transient = transientMacroOf (drumTransient);
        drive = driveMacroOf (drumTransient);
    }

    // For the compressor, reverb and transient blocks, a macro that disagrees wins over the block.
    // The EQ yields to its tone only while it is still the default; once a tone has been written
    // into the bands, they decide.
    void sanitiseLaneSound (SoundLayerState& layer) noexcept
    {
        layer.eq.selectedBand = clampEqBandIndex (layer.eq.selectedBand);
        sanitiseStereoField (layer);
        // Clamped before the comparison below, so a macro of 1.3 against a full mix of 1 counts as
        // equal and the reverb details survive.
        layer.reverb = clampUnit (layer.reverb);

        // An EQ the user has shaped keeps its bands; its tone is derived from them below.
        if (differs (layer.eqTone, eqToneFromSelectedBand (layer.eq)) && isDefaultEq (layer.eq))
            layer.eq = eqSettingsFromTone (layer.eqTone);

        sanitiseCompressorSettings (layer.compressor);
        // Compression 0.4 against a disabled block, which counts as 0, rebuilds the compressor
        // with mix 0.4. A difference of up to 0.001 is left alone, so rounding does not wipe the
        // detail settings.
        if (differs (layer.compression, compressionMacroOf (layer.compressor)))
            compressorFromMacro (layer.compressor, layer.compression);

        sanitiseDrumReverbSettings (layer.drumReverb);
        if (differs (layer.reverb, drumReverbMacroValue (layer.drumReverb)))
            drumReverbFromMacro (layer.drumReverb, layer.reverb);

        sanitiseDrumTransientSettings (layer.drumTransient);
        sanitiseMonstaFxSettings (layer.monstaFx);
        // Both macros feed one block, so moving either rebuilds all of it and replaces a hand-set
        // sustain, smooth or limit. If both match, those survive, and so does a negative gain,
        // which counts as drive 0.
        if (differs (layer.transient, transientMacroOf (layer.drumTransient)) || differs (layer.drive, driveMacroOf (layer.drumTransient)))
            drumTransientFromMacros (layer.drumTransient, layer.transient, layer.drive);

        // Closes the loop: after a rebuild or a clamp, the macros again state what the blocks
        // contain.
        layer.deriveMacros();
    }
} // namespace dsg
