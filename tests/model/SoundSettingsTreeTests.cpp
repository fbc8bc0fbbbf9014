/*
 * Stores a sound layer as prefixed properties on a juce::ValueTree and reads it back, both in full
 * and from partial states. Writing goes through a sanitised copy, so a sanitised layer must
 * survive the trip through XML text unchanged. When keys are missing, the reader fills each block
 * from the macros or from base values, then brings macros and blocks into agreement. Most tests
 * feed it a node with one or two attributes to show which side wins.
 */
#include "model/ProjectTree.h"

#include "model/StateTestProjects.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        constexpr float eps = 1.0e-5f;

        // Parsing XML makes the values arrive as strings. The layer argument is the state before
        // loading, which supplies fallbacks for absent keys.
        SoundLayerState readNode (const juce::String& attributes, SoundLayerState layer = {})
        {
            const auto node = juce::ValueTree::fromXml ("<NODE " + attributes + "/>");
            readSoundSettings (node, layer, "sound");
            return layer;
        }

        // Compares what would be stored, across all written properties. As the writer sanitises,
        // layers that differ only in out-of-range values count as the same.
        bool sameStoredLayer (const SoundLayerState& a, const SoundLayerState& b)
        {
            juce::ValueTree x ("X"), y ("X");
            writeSoundSettings (x, a, "p");
            writeSoundSettings (y, b, "p");
            return x.isEquivalentTo (y);
        }
    } // namespace

    TEST (StateSoundKeys, WrittenLayerReadsBackExactly)
    {
        for (const auto amount : { 0.0f, 0.5f, 1.0f })
        {
            auto layer = testprojects::makeShapedLayer (amount);
            // Needed because the writer stores sanitised values: the direct field checks below
            // would otherwise compare raw numbers with cleaned ones.
            sanitiseLaneSound (layer);

            juce::ValueTree node ("NODE");
            writeSoundSettings (node, layer, "sound");
            // The count and the three positions pin the stored layout, so adding, removing or
            // moving a key fails here. With 79 properties, index 78 is the last.
            EXPECT_EQ (node.getNumProperties(), 79);
            EXPECT_EQ (node.getPropertyName (0).toString(), "sound_pan");
            EXPECT_EQ (node.getPropertyName (11).toString(), "sound_eq_band_0_enabled");
            EXPECT_EQ (node.getPropertyName (78).toString(), "sound_drive");

            // Through XML text, as the host state delivers it.
            const auto text = juce::ValueTree::fromXml (node.toXmlString());
            SoundLayerState restored;
            readSoundSettings (text, restored, "sound");

            EXPECT_TRUE (sameStoredLayer (restored, layer)) << amount;
            EXPECT_EQ (restored.monstaFx.chaosSeed, layer.monstaFx.chaosSeed);
            EXPECT_EQ (restored.compressor.inputTrimDb, layer.compressor.inputTrimDb);
            EXPECT_EQ (restored.eq.bands[6].gainDb, layer.eq.bands[6].gainDb);
        }
    }

    TEST (StateSoundKeys, WriterStoresASanitisedCopy)
    {
        // The out-of-range pan is stored as 1 while the caller's layer keeps 3, so saving has no
        // side effect on live state.
        SoundLayerState layer;
        layer.pan = 3.0f;
        juce::ValueTree node ("NODE");
        writeSoundSettings (node, layer, "global_sound");
        EXPECT_EQ (static_cast<double> (node["global_sound_pan"]), 1.0);
        EXPECT_EQ (layer.pan, 3.0f);
    }

    TEST (StateSoundKeys, MacroOnlyStatesRebuildTheirBlocks)
    {
        // With no band keys, the tone builds the EQ: 0.5 * 12 gives 6 dB on band 2, and the other
        // bands keep their defaults.
        const auto toneOnly = readNode (R"(sound_eq_tone="0.5")");
        EXPECT_EQ (toneOnly.eq.selectedBand, 2);
        EXPECT_TRUE (toneOnly.eq.bands[2].enabled);
        EXPECT_NEAR (toneOnly.eq.bands[2].gainDb, 6.0f, eps);
        EXPECT_FALSE (toneOnly.eq.bands[3].enabled);

        // One band key is enough to make the bands win. The stored tone of 0.9 is ignored and
        // recomputed from band 2's zero gain.
        const auto bandFreqOnly = readNode (R"(sound_eq_band_0_freq_hz="80" sound_eq_tone="0.9")");
        EXPECT_EQ (bandFreqOnly.eq.bands[0].freqHz, 80.0f);
        EXPECT_EQ (bandFreqOnly.eq.bands[2].gainDb, 0.0f);
        EXPECT_EQ (bandFreqOnly.eqTone, 0.0f);

        const auto compressionOnly = readNode (R"(sound_compression="0.5")");
        EXPECT_TRUE (compressionOnly.compressor.enabled);
        EXPECT_NEAR (compressionOnly.compressor.ratio, 3.8f, eps);

        // A single compressor key selects base values for the missing ones, including attack 14
        // and mix 0.58. The macro of 0.58 agrees with that mix, so the closing step keeps the
        // block and its ratio of 5.
        const auto ratioAndMacro = readNode (R"(sound_compressor_ratio="5" sound_compression="0.58")");
        EXPECT_TRUE (ratioAndMacro.compressor.enabled);
        EXPECT_NEAR (ratioAndMacro.compressor.mix, 0.58f, eps);
        EXPECT_EQ (ratioAndMacro.compressor.ratio, 5.0f);
        EXPECT_EQ (ratioAndMacro.compressor.attackMs, 14.0f);

        // The base mix 0.58 disagrees with the fallback macro 0: the last step rebuilds from 0.
        EXPECT_FALSE (readNode (R"(sound_compressor_ratio="5")").compressor.enabled);

        // The reverb behaves differently from the compressor: with no macro stored, the base mix
        // of 0.22 stands and the macro takes its value from it.
        const auto reverbSize = readNode (R"(sound_drum_reverb_size="0.5")");
        EXPECT_TRUE (reverbSize.drumReverb.enabled);
        EXPECT_NEAR (reverbSize.drumReverb.mix, 0.22f, eps);
        EXPECT_EQ (reverbSize.drumReverb.predelayMs, 18.0f);
        EXPECT_EQ (reverbSize.drumReverb.size, 0.5f);
        EXPECT_NEAR (reverbSize.drumReverb.erTail, 0.32f, eps);
        EXPECT_NEAR (reverbSize.reverb, 0.22f, eps);

        const auto transientDrive = readNode (R"(sound_transient="0.2" sound_drive="0.5")");
        EXPECT_NEAR (transientDrive.drumTransient.attack, 0.2f, eps);
        EXPECT_NEAR (transientDrive.drumTransient.sustain, 0.35f, eps);
        EXPECT_NEAR (transientDrive.drumTransient.gainDb, 6.0f, eps);
        EXPECT_TRUE (transientDrive.drumTransient.smooth);
        EXPECT_TRUE (transientDrive.drumTransient.limit);

        // A node with no keys at all still ends with smoothing on.
        EXPECT_TRUE (readNode ("").drumTransient.smooth);
    }

    TEST (StateSoundKeys, MonstaLoadsOnlyFromItsOwnKeys)
    {
        const auto shaped = testprojects::makeShapedLayer (1.0f);

        // The shaped base layer must not leak through: without usable keys the effect returns to
        // fully dry with seed 0. An order key alone does not count as stored settings.
        for (const auto* attributes : { "", R"(sound_monsta_fx_order="1")" })
        {
            const auto layer = readNode (attributes, shaped);
            EXPECT_FALSE (layer.monstaFx.enabled) << attributes;
            EXPECT_EQ (layer.monstaFx.dry, 1.0f);
            EXPECT_EQ (layer.monstaFx.wet, 0.0f);
            EXPECT_EQ (layer.monstaFx.chaosSeed, 0u);
        }

        // The enabled flag is not stored here and follows from the wet level. The seed is the
        // largest unsigned 32-bit value, which a signed 32-bit conversion could not hold.
        const auto wet = readNode (R"(sound_monsta_fx_wet="0.5" sound_monsta_fx_chaos_seed="4294967295")");
        EXPECT_TRUE (wet.monstaFx.enabled);
        EXPECT_EQ (wet.monstaFx.chaosSeed, 4294967295u);
    }

    TEST (StateSoundKeys, InvalidNodeRebuildsFromTheLayerMacros)
    {
        SoundLayerState layer;
        layer.compression = 0.5f;
        layer.reverb = 0.3f;
        layer.monstaFx = { true, 1, 0.5f, 0.5f, 9, false };

        // An empty tree has no keys, so the layer's own macros act as the fallback and build the
        // compressor and reverb. The monsta block has no macro to rebuild from and is reset.
        readSoundSettings ({}, layer, "sound");
        EXPECT_TRUE (layer.compressor.enabled);
        EXPECT_NEAR (layer.compressor.mix, 0.5f, eps);
        EXPECT_TRUE (layer.drumReverb.enabled);
        EXPECT_FALSE (layer.monstaFx.enabled);
        EXPECT_EQ (layer.monstaFx.chaosSeed, 0u);
    }
} // namespace dsg
