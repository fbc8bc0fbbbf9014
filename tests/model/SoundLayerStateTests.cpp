/*
 * Checks how the single-number macros of a sound layer, such as compression or reverb, stay in
 * step with the detailed settings blocks behind them. Control runs both ways: the FromMacro
 * functions fill a block from a macro, and deriveMacros reads the macros back from the blocks.
 * sanitiseLaneSound has to decide which side wins when the two disagree, so code that edits a
 * block should call deriveMacros first. The remaining tests fix the default values, the ranges and
 * the rules for the enabled flags.
 */
#include "model/SoundLayerState.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Tolerance for results of float arithmetic. Values expected to come through as constants
        // or unchanged inputs are compared exactly instead.
        constexpr float eps = 1.0e-4f;

        // Compares a chosen set of fields exactly, with no tolerance. Band frequency, shape and Q
        // are not among them, so a change there does not show up through this helper.
        void expectSameLayer (const SoundLayerState& a, const SoundLayerState& b)
        {
            EXPECT_EQ (a.pan, b.pan);
            EXPECT_EQ (a.width, b.width);
            EXPECT_EQ (a.eqTone, b.eqTone);
            EXPECT_EQ (a.compression, b.compression);
            EXPECT_EQ (a.reverb, b.reverb);
            EXPECT_EQ (a.transient, b.transient);
            EXPECT_EQ (a.drive, b.drive);
            EXPECT_EQ (a.gate, b.gate);
            EXPECT_EQ (a.eq.selectedBand, b.eq.selectedBand);

            for (size_t i = 0; i < a.eq.bands.size(); ++i)
            {
                EXPECT_EQ (a.eq.bands[i].enabled, b.eq.bands[i].enabled);
                EXPECT_EQ (a.eq.bands[i].gainDb, b.eq.bands[i].gainDb);
            }

            EXPECT_EQ (a.compressor.enabled, b.compressor.enabled);
            EXPECT_EQ (a.compressor.ratio, b.compressor.ratio);
            EXPECT_EQ (a.compressor.mix, b.compressor.mix);
            EXPECT_EQ (a.drumReverb.enabled, b.drumReverb.enabled);
            EXPECT_EQ (a.drumReverb.size, b.drumReverb.size);
            EXPECT_EQ (a.drumTransient.sustain, b.drumTransient.sustain);
            EXPECT_EQ (a.drumTransient.smooth, b.drumTransient.smooth);
            EXPECT_EQ (a.monstaFx.enabled, b.monstaFx.enabled);
        }
    } // namespace

    // If either pass altered a default layer, merely loading or saving an untouched project could
    // change its sound.
    TEST (ModelSoundLayer, DefaultLayerIsAFixedPoint)
    {
        const SoundLayerState defaults;
        EXPECT_FALSE (isStereoFieldActive (defaults));

        auto derived = defaults;
        derived.deriveMacros();
        expectSameLayer (derived, defaults);

        auto sanitised = defaults;
        sanitiseLaneSound (sanitised);
        expectSameLayer (sanitised, defaults);
    }

    TEST (ModelSoundLayer, DefaultEqBands)
    {
        const auto eq = defaultEqBands();
        // Band 2 is also the band that the tone macro drives in the tests below.
        EXPECT_EQ (eq.selectedBand, 2);

        // Each tuple is shape, frequency in Hz and Q, in band order. Bands start disabled with
        // zero gain, so these values have no audible role until a band is switched on.
        const std::tuple<int, float, float> expected[] {
            { 0, 45.0f, 0.71f },
            { 1, 65.0f, 0.72f },
            { 1, 180.0f, 0.95f },
            { 1, 420.0f, 1.25f },
            { 1, 3200.0f, 1.1f },
            { 1, 9000.0f, 0.8f },
            { 2, 14000.0f, 0.71f },
        };

        for (size_t i = 0; i < eq.bands.size(); ++i)
        {
            EXPECT_FALSE (eq.bands[i].enabled);
            EXPECT_EQ (eq.bands[i].gainDb, 0.0f);
            EXPECT_EQ (eq.bands[i].shape, std::get<0> (expected[i]));
            EXPECT_EQ (eq.bands[i].freqHz, std::get<1> (expected[i]));
            EXPECT_EQ (eq.bands[i].q, std::get<2> (expected[i]));
        }
    }

    TEST (ModelSoundLayer, CompressorFromMacro)
    {
        struct Case
        {
            float macro;
            bool enabled;
            float mix, ratio, thresholdDb, attackMs, releaseMs, saturation;
            int character, saturationMode;
        };

        // The enabled rows lie on straight lines: ratio is 1.6 + 4.4 * macro, so 0.5 gives 3.8,
        // 0.75 gives 4.9 and 1 gives 6. Threshold is likewise -10 - 18 * macro. The 0.001 row is
        // off that line, since a macro this close to zero gives a fixed disabled block with ratio
        // 3.2 and mix 0. Character switches between 0.5 and 0.75, and saturationMode between 0.75
        // and 1.
        const Case cases[] {
            { 0.5f, true, 0.5f, 3.8f, -19.0f, 9.5f, 132.5f, 0.075f, 0, 0 },
            { 1.0f, true, 1.0f, 6.0f, -28.0f, 7.0f, 115.0f, 0.15f, 1, 1 },
            { 0.75f, true, 0.75f, 4.9f, -23.5f, 8.25f, 123.75f, 0.1125f, 1, 0 },
            { 0.001f, false, 0.0f, 3.2f, -20.0f, 14.0f, 145.0f, 0.18f, 0, 0 },
            { 3.0f, true, 1.0f, 6.0f, -28.0f, 7.0f, 115.0f, 0.15f, 1, 1 }, // clamped to 1
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.macro);
            CompressorSettings settings;
            // Starting from non-default values proves that nothing left over from an earlier block
            // survives the rebuild.
            settings.inputTrimDb = 5.0f; // every field is rebuilt
            settings.autoMakeup = false;
            compressorFromMacro (settings, c.macro);

            EXPECT_EQ (settings.enabled, c.enabled);
            EXPECT_NEAR (settings.mix, c.mix, eps);
            EXPECT_NEAR (settings.ratio, c.ratio, eps);
            EXPECT_NEAR (settings.thresholdDb, c.thresholdDb, eps);
            EXPECT_NEAR (settings.attackMs, c.attackMs, eps);
            EXPECT_NEAR (settings.releaseMs, c.releaseMs, eps);
            EXPECT_NEAR (settings.saturation, c.saturation, eps);
            EXPECT_EQ (settings.character, c.character);
            EXPECT_EQ (settings.saturationMode, c.saturationMode);
            EXPECT_EQ (settings.order, 2);
            EXPECT_TRUE (settings.autoMakeup);
            EXPECT_EQ (settings.inputTrimDb, 0.0f);
        }
    }

    TEST (ModelSoundLayer, ReverbAndTransientFromMacros)
    {
        DrumReverbSettings full;
        drumReverbFromMacro (full, 1.0f);
        EXPECT_TRUE (full.enabled);
        EXPECT_NEAR (full.mix, 1.0f, eps);
        EXPECT_NEAR (full.predelayMs, 40.0f, eps);
        EXPECT_NEAR (full.size, 0.88f, eps);
        EXPECT_NEAR (full.erTail, 0.9f, eps);

        // Reuses the filled struct on purpose: a zero macro must put back the resting values, not
        // just clear the enabled flag.
        drumReverbFromMacro (full, 0.0f);
        EXPECT_FALSE (full.enabled);
        EXPECT_EQ (full.mix, 0.0f);
        EXPECT_EQ (full.predelayMs, 18.0f);
        EXPECT_EQ (full.size, 0.26f);
        EXPECT_EQ (full.erTail, 0.32f);

        DrumTransientSettings transient;
        // Drive sets the gain, with 0.5 giving 6 dB, and a positive gain comes with the limiter
        // on.
        drumTransientFromMacros (transient, 0.2f, 0.5f);
        EXPECT_NEAR (transient.attack, 0.2f, eps);
        EXPECT_NEAR (transient.sustain, 0.35f, eps);
        EXPECT_NEAR (transient.gainDb, 6.0f, eps);
        EXPECT_TRUE (transient.smooth);
        EXPECT_TRUE (transient.limit);

        // A negative drive does not turn into a cut: the gain stops at 0 dB and the limiter stays
        // off.
        drumTransientFromMacros (transient, 0.5f, -1.0f);
        EXPECT_EQ (transient.gainDb, 0.0f);
        EXPECT_FALSE (transient.limit);
        EXPECT_FALSE (transient.smooth);
    }

    TEST (ModelSoundLayer, EqToneDrivesTheDefaultEqOnly)
    {
        // Tone maps to band 2 at 12 dB per unit and stops at 12 dB, so 1.5 does not give 18. A
        // tone of 0.00005 would be 0.0006 dB, which is too small to switch the band on.
        const auto loud = eqSettingsFromTone (1.5f);
        EXPECT_EQ (loud.bands[2].gainDb, 12.0f);
        EXPECT_TRUE (loud.bands[2].enabled);
        EXPECT_EQ (loud.selectedBand, 2);
        EXPECT_FALSE (eqSettingsFromTone (0.00005f).bands[2].enabled);

        // With the EQ still at its defaults the macro wins: 0.5 * 12 gives 6 dB, and reading it
        // back gives 0.5 again.
        SoundLayerState onDefaultEq;
        onDefaultEq.eqTone = 0.5f;
        sanitiseLaneSound (onDefaultEq);
        EXPECT_NEAR (onDefaultEq.eq.bands[2].gainDb, 6.0f, eps);
        EXPECT_TRUE (onDefaultEq.eq.bands[2].enabled);
        EXPECT_NEAR (onDefaultEq.eqTone, 0.5f, eps);

        // Once the bands have been edited they win, and the macro is recomputed from band 2: -3 /
        // 12 gives -0.25, and the 0.5 set here is dropped.
        SoundLayerState onEditedEq;
        onEditedEq.eq.bands[0].enabled = true;
        onEditedEq.eq.bands[2].gainDb = -3.0f;
        onEditedEq.eqTone = 0.5f;
        sanitiseLaneSound (onEditedEq);
        EXPECT_EQ (onEditedEq.eq.bands[2].gainDb, -3.0f);
        EXPECT_NEAR (onEditedEq.eqTone, -0.25f, eps);
    }

    TEST (ModelSoundLayer, MovedMacroRebuildsItsBlockAndEditedBlockKeepsIt)
    {
        // Only the macro moved, so it disagrees with the default block and the compressor is
        // rebuilt from 0.6.
        SoundLayerState macroMoved;
        macroMoved.compression = 0.6f;
        sanitiseLaneSound (macroMoved);
        EXPECT_TRUE (macroMoved.compressor.enabled);
        EXPECT_NEAR (macroMoved.compressor.mix, 0.6f, eps);
        EXPECT_NEAR (macroMoved.compression, 0.6f, eps);

        SoundLayerState blockEdited;
        blockEdited.compressor.enabled = true;
        blockEdited.compressor.mix = 0.3f;
        blockEdited.compressor.ratio = 8.0f;
        // This call must come before sanitising. It sets compression to 0.3 to match the mix, so
        // the block is kept with its ratio of 8. With a macro that disagreed, the block would be
        // rebuilt, and a macro of 0.3 would give a ratio of about 2.92.
        blockEdited.deriveMacros();
        EXPECT_NEAR (blockEdited.compression, 0.3f, eps);
        sanitiseLaneSound (blockEdited);
        EXPECT_EQ (blockEdited.compressor.ratio, 8.0f);
        EXPECT_NEAR (blockEdited.compressor.mix, 0.3f, eps);

        SoundLayerState reverbAndDrive;
        reverbAndDrive.reverb = 1.0f;
        reverbAndDrive.drive = 0.5f;
        sanitiseLaneSound (reverbAndDrive);
        EXPECT_TRUE (reverbAndDrive.drumReverb.enabled);
        EXPECT_NEAR (reverbAndDrive.drumReverb.size, 0.88f, eps);
        // Drive has no block of its own; it lives in the transient block's gain, where 0.5 becomes
        // 6 dB and reads back as 0.5.
        EXPECT_NEAR (reverbAndDrive.drumTransient.gainDb, 6.0f, eps);
        EXPECT_NEAR (reverbAndDrive.drive, 0.5f, eps);
    }

    TEST (ModelSoundLayer, ReverbAndGlitchFlagsFollowTheirLevels)
    {
        // A mix this low counts as silence, so the sanitiser clears the flag.
        DrumReverbSettings quiet;
        quiet.enabled = true;
        quiet.mix = 0.0005f;
        sanitiseDrumReverbSettings (quiet);
        EXPECT_FALSE (quiet.enabled);

        DrumReverbSettings off;
        off.mix = 0.8f;
        sanitiseDrumReverbSettings (off);
        EXPECT_FALSE (off.enabled); // never switched on here
        // A disabled reverb reports a macro of 0 even though its mix is still 0.8.
        EXPECT_EQ (drumReverbMacroValue (off), 0.0f);

        // Tuples are dry, wet, the flag before and the flag expected. Fully dry with no wet is
        // neutral and turns the effect off; any other pair here turns it on, whatever the flag
        // was. Unlike the reverb flag, this one can be switched on by sanitising.
        const std::tuple<float, float, bool, bool> glitchCases[] {
            { 1.0f, 0.0f, true, false },
            { 0.5f, 0.0f, false, true },
            { 1.0f, 0.2f, false, true },
        };

        for (const auto& [dry, wet, wasEnabled, expected] : glitchCases)
        {
            MonstaFxSettings fx;
            fx.dry = dry;
            fx.wet = wet;
            fx.enabled = wasEnabled;
            sanitiseMonstaFxSettings (fx);
            EXPECT_EQ (fx.enabled, expected) << "dry " << dry << " wet " << wet;
        }
    }

    TEST (ModelSoundLayer, SanitisersClampToTheirRanges)
    {
        EXPECT_EQ (clampEqBandIndex (9), 6);
        EXPECT_EQ (clampEqBandIndex (-3), 0);

        CompressorSettings compressor;
        // Order is held to 1 or 2: 0 rises to 1 here, and 3 falls to 2 below.
        compressor.order = 0;
        compressor.ratio = 50.0f;
        compressor.spareDb = 99.0f;
        sanitiseCompressorSettings (compressor);
        EXPECT_EQ (compressor.order, 1);
        EXPECT_EQ (compressor.ratio, 10.0f);
        EXPECT_EQ (compressor.spareDb, 36.0f);
        compressor.order = 3;
        sanitiseCompressorSettings (compressor);
        EXPECT_EQ (compressor.order, 2);

        SoundLayerState layer;
        layer.stereoFieldOrder = 7;
        layer.pan = -3.0f;
        layer.width = 5.0f;
        layer.eq.selectedBand = 9;
        layer.gate = 4.0f; // not clamped here
        // deriveMacros also clamps the plain fields, so callers get a valid stereo order, pan,
        // width and band index without a separate sanitising pass.
        layer.deriveMacros();
        EXPECT_EQ (layer.stereoFieldOrder, 3);
        EXPECT_EQ (layer.pan, -1.0f);
        EXPECT_EQ (layer.width, 2.0f);
        EXPECT_EQ (layer.eq.selectedBand, 6);
        EXPECT_EQ (layer.gate, 4.0f);
        EXPECT_TRUE (isStereoFieldActive (layer));

        // The flag overrides the pan and width, which are still far from neutral at this point.
        layer.stereoFieldEnabled = false;
        EXPECT_FALSE (isStereoFieldActive (layer));
    }
} // namespace dsg
