/*
 * Stores a sound layer as flat properties of a ValueTree node and reads it back, each name being a
 * layer prefix plus a fixed suffix. Writing works on a reconciled copy and puts down both the
 * macros and the detail blocks. Reading goes block by block: if the tell-tale detail keys are
 * there, they fill the block, and if not, the block is expanded from its macro. The macros used
 * for that are read before their blocks, and sanitiseLaneSound runs last to settle what still
 * disagrees.
 */
#include "model/ProjectTree.h"

#include <initializer_list>

namespace dsg
{
    namespace
    {
        constexpr float driveRangeDb = 12.0f; // drive 1 is +12 dB transient gain
        constexpr int lastBandShape = 2;
        constexpr int lastCharacter = 1;

        // Property names of one layer: the prefix followed by a fixed suffix.
        struct SoundKeys
        {
            juce::String prefix;

            // The suffix brings its own leading underscore, so the prefix is joined to it without
            // a separator. Reader and writer must spell each suffix alike, or a value silently
            // falls back on reading.
            juce::Identifier operator() (const char* suffix) const { return prefix + suffix; }

            // The index is the zero-based array position: band (2, "_gain_db") gives the prefix
            // followed by _eq_band_2_gain_db. Reordering the default bands would therefore change
            // what stored keys refer to.
            juce::Identifier band (int index, const char* suffix) const
            {
                return prefix + "_eq_band_" + juce::String (index) + suffix;
            }
        };

        // Holds references only, so the node and the keys must outlive the writer.
        struct SoundWriter
        {
            juce::ValueTree& node;
            const SoundKeys& keys;

            // The null undo manager keeps these writes out of any undo history.
            void set (const juce::Identifier& name, juce::var value) { node.setProperty (name, std::move (value), nullptr); }
            void setFloat (const char* suffix, float value) { set (keys (suffix), static_cast<double> (value)); }
            void setInt (const char* suffix, int value) { set (keys (suffix), value); }
            void setBool (const char* suffix, bool value) { set (keys (suffix), value); }
        };

        // One key out of the list is enough to treat a block as stored in detail; the readers then
        // fill the other fields from their base values.
        bool anyStored (const juce::ValueTree& node, const SoundKeys& keys, std::initializer_list<const char*> suffixes)
        {
            for (const auto* suffix : suffixes)
                if (hasStoredProperty (node, keys (suffix)))
                    return true;

            return false;
        }

        // Expects layer.eqTone to be read already, because it is the source when no bands are
        // stored.
        void readEq (const juce::ValueTree& node, const SoundKeys& keys, SoundLayerState& layer)
        {
            const auto defaults = defaultEqBands();
            layer.eq = defaults;

            // Either key marks a stored EQ. If both are missing, the state carries only the tone,
            // and the bands are made from it: tone 0.5 becomes +6 dB on the 180 Hz bell.
            if (! hasStoredProperty (node, keys ("_eq_selected_band")) && ! hasStoredProperty (node, keys.band (0, "_freq_hz")))
            {
                layer.eq = eqSettingsFromTone (layer.eqTone);
                return;
            }

            // Clamped because the index picks an element of the bands array.
            layer.eq.selectedBand = clampEqBandIndex (readIntProperty (node, keys ("_eq_selected_band"), defaults.selectedBand));

            // Each missing property falls back to the default of the same band, so a partly stored
            // EQ keeps the default frequencies and shapes elsewhere.
            for (int i = 0; i < eqBandCount; ++i)
            {
                const auto& fallback = defaults.bands[static_cast<size_t> (i)];
                auto& band = layer.eq.bands[static_cast<size_t> (i)];
                band.enabled = readBoolProperty (node, keys.band (i, "_enabled"), fallback.enabled);
                band.freqHz = readFloatProperty (node, keys.band (i, "_freq_hz"), fallback.freqHz);
                band.gainDb = readFloatProperty (node, keys.band (i, "_gain_db"), fallback.gainDb);
                band.q = readFloatProperty (node, keys.band (i, "_q"), fallback.q);
                band.shape = juce::jlimit (0, lastBandShape, readIntProperty (node, keys.band (i, "_shape"), fallback.shape));
            }

            // The bands outrank a stored tone. Deriving it here means sanitiseLaneSound later
            // finds the two in agreement.
            layer.eqTone = eqToneFromSelectedBand (layer.eq);
        }

        // Takes the macro as an argument and leaves layer.compression alone; readSoundSettings
        // assigns that once all blocks are read.
        void readCompressor (const juce::ValueTree& node, const SoundKeys& keys, SoundLayerState& layer, float macro)
        {
            // Only these four keys count as a stored block. A node with, say, just an attack time
            // is still expanded from the macro.
            if (! anyStored (node, keys, { "_compressor_enabled", "_compressor_ratio", "_compressor_threshold_db", "_compressor_mix" }))
            {
                compressorFromMacro (layer.compressor, macro);
                return;
            }

            // The base that detail keys of older states were written over.
            CompressorSettings base;
            // Differs from the plain CompressorSettings defaults, which are disabled with mix 0: a
            // state holding only a ratio comes back as a running compressor with mix 0.58.
            base.enabled = true;
            base.mix = 0.58f;

            auto& c = layer.compressor;
            // Overwrites the whole block first, so fields without a key, such as spareDb, do not
            // keep values from the layer passed in.
            c = base;
            c.enabled = readBoolProperty (node, keys ("_compressor_enabled"), base.enabled);
            c.order = readIntProperty (node, keys ("_compressor_order"), base.order);
            c.ratio = readFloatProperty (node, keys ("_compressor_ratio"), base.ratio);
            c.thresholdDb = readFloatProperty (node, keys ("_compressor_threshold_db"), base.thresholdDb);
            c.mix = readFloatProperty (node, keys ("_compressor_mix"), base.mix);
            c.attackMs = readFloatProperty (node, keys ("_compressor_attack_ms"), base.attackMs);
            c.releaseMs = readFloatProperty (node, keys ("_compressor_release_ms"), base.releaseMs);
            c.saturation = readFloatProperty (node, keys ("_compressor_saturation"), base.saturation);
            c.inputTrimDb = readFloatProperty (node, keys ("_compressor_input_trim_db"), base.inputTrimDb);
            c.outputTrimDb = readFloatProperty (node, keys ("_compressor_output_trim_db"), base.outputTrimDb);
            c.autoMakeup = readBoolProperty (node, keys ("_compressor_auto_makeup"), base.autoMakeup);
            // The two choice fields are limited here; the ranges of the others are applied by
            // sanitiseLaneSound at the end of the read.
            c.character = juce::jlimit (0, lastCharacter, readIntProperty (node, keys ("_compressor_character"), base.character));
            c.saturationMode = juce::jlimit (0, lastCharacter, readIntProperty (node, keys ("_compressor_saturation_mode"), base.saturationMode));
        }

        // Chooses between detail keys and macro like readCompressor, but with detail keys present
        // the stored reverb macro is dropped and taken from the block instead.
        void readDrumReverb (const juce::ValueTree& node, const SoundKeys& keys, SoundLayerState& layer)
        {
            const auto macro = readFloatProperty (node, keys ("_reverb"), layer.reverb);

            if (! anyStored (node, keys, { "_drum_reverb_enabled", "_drum_reverb_mix", "_drum_reverb_predelay_ms", "_drum_reverb_size", "_drum_reverb_er_tail" }))
            {
                layer.reverb = macro;
                drumReverbFromMacro (layer.drumReverb, macro);
                return;
            }

            // Enabled with mix 0.22, unlike the struct defaults: if only a size is stored, the
            // reverb runs at mix 0.22 and the macro becomes 0.22.
            const DrumReverbSettings base { true, 0.22f, 18.0f, 0.26f, 0.32f };
            auto& r = layer.drumReverb;
            r.enabled = readBoolProperty (node, keys ("_drum_reverb_enabled"), base.enabled);
            r.mix = readFloatProperty (node, keys ("_drum_reverb_mix"), base.mix);
            r.predelayMs = readFloatProperty (node, keys ("_drum_reverb_predelay_ms"), base.predelayMs);
            r.size = readFloatProperty (node, keys ("_drum_reverb_size"), base.size);
            r.erTail = readFloatProperty (node, keys ("_drum_reverb_er_tail"), base.erTail);
            // Has to come before the macro is read, since it disables a reverb with next to no
            // mix, for which the macro must be 0.
            sanitiseDrumReverbSettings (r);
            layer.reverb = drumReverbMacroValue (r);
        }

        // Two macros share this block. They are used only if no detail key is found; otherwise
        // both are recomputed from the block.
        void readDrumTransient (const juce::ValueTree& node, const SoundKeys& keys, SoundLayerState& layer)
        {
            const auto transientMacro = readFloatProperty (node, keys ("_transient"), layer.transient);
            const auto driveMacro = readFloatProperty (node, keys ("_drive"), layer.drive);

            // Smooth and limit are not among the tell-tale keys, so on their own they do not stop
            // the block from being built out of the macros.
            if (! anyStored (node, keys, { "_drum_transient_attack", "_drum_transient_sustain", "_drum_transient_gain_db" }))
            {
                layer.transient = transientMacro;
                layer.drive = driveMacro;
                drumTransientFromMacros (layer.drumTransient, transientMacro, driveMacro);
                return;
            }

            const DrumTransientSettings base;
            auto& t = layer.drumTransient;
            t.attack = readFloatProperty (node, keys ("_drum_transient_attack"), base.attack);
            t.sustain = readFloatProperty (node, keys ("_drum_transient_sustain"), base.sustain);
            t.gainDb = readFloatProperty (node, keys ("_drum_transient_gain_db"), base.gainDb);
            t.smooth = readBoolProperty (node, keys ("_drum_transient_smooth"), base.smooth);
            t.limit = readBoolProperty (node, keys ("_drum_transient_limit"), base.limit);
            sanitiseDrumTransientSettings (t);
            // Mirrors the macro formulas that sanitiseLaneSound compares with, so a stored sustain
            // is not rebuilt away. Attack 0.4 with a gain of 6 dB gives transient 0.4 and drive
            // 0.5; a gain of -3 dB gives drive 0 and is kept in the block.
            layer.transient = juce::jlimit (0.0f, 1.0f, t.attack);
            layer.drive = juce::jlimit (0.0f, 1.0f, std::max (t.gainDb, 0.0f) / driveRangeDb);
        }

        // This block has no macro, so without stored keys it is simply the neutral default.
        void readMonstaFx (const juce::ValueTree& node, const SoundKeys& keys, SoundLayerState& layer)
        {
            const MonstaFxSettings base;
            auto& m = layer.monstaFx;
            // Reset before the keys are checked, so a seed or wet amount from the layer passed in
            // cannot survive a node that lacks them.
            m = base;

            if (anyStored (node, keys, { "_monsta_fx_enabled", "_monsta_fx_dry", "_monsta_fx_wet", "_monsta_fx_chaos_seed" }))
            {
                m.enabled = readBoolProperty (node, keys ("_monsta_fx_enabled"), base.enabled);
                m.order = readIntProperty (node, keys ("_monsta_fx_order"), base.order);
                m.dry = readFloatProperty (node, keys ("_monsta_fx_dry"), base.dry);
                m.wet = readFloatProperty (node, keys ("_monsta_fx_wet"), base.wet);

                // The seed is an unsigned 32-bit value stored as a 64-bit integer: its low 32 bits.
                m.chaosSeed = static_cast<std::uint32_t> (readInt64Property (node, keys ("_monsta_fx_chaos_seed"), base.chaosSeed));
            }

            // A reseed request belongs to a live edit, so loading a state must not raise one.
            m.chaosReseed = false;
            // Recomputes enabled from dry and wet, which therefore decide over the stored flag.
            sanitiseMonstaFxSettings (m);
        }
    } // namespace

    // Writes all properties each time, defaults included, so values from an earlier write under
    // the same prefix are replaced.
    void writeSoundSettings (juce::ValueTree& node, const SoundLayerState& layer, const juce::String& prefix)
    {
        // An invalid tree cannot hold properties, so the call does nothing and reports nothing.
        if (! node.isValid())
            return;

        // The caller's layer is const and stays as it was; the copy is reconciled so that the
        // stored macros and blocks agree. Without that, the next read could rebuild a block from
        // an outdated macro.
        auto s = layer;
        sanitiseLaneSound (s);

        const SoundKeys keys { prefix };
        SoundWriter w { node, keys };

        w.setFloat ("_pan", s.pan);
        w.setFloat ("_width", s.width);
        w.setBool ("_stereo_field_enabled", s.stereoFieldEnabled);
        w.setInt ("_stereo_field_order", s.stereoFieldOrder);
        w.setFloat ("_stereo_field_focus", s.stereoFieldFocus);
        w.setFloat ("_stereo_field_edge", s.stereoFieldEdge);
        w.setBool ("_stereo_field_mono_safe", s.stereoFieldMonoSafe);
        w.setFloat ("_stereo_field_low_center_protect", s.stereoFieldLowCenterProtect);
        w.setFloat ("_stereo_field_air_spread", s.stereoFieldAirSpread);
        w.setFloat ("_eq_tone", s.eqTone);
        w.setInt ("_eq_selected_band", s.eq.selectedBand);

        for (int i = 0; i < eqBandCount; ++i)
        {
            const auto& band = s.eq.bands[static_cast<size_t> (i)];
            w.set (keys.band (i, "_enabled"), band.enabled);
            w.set (keys.band (i, "_freq_hz"), static_cast<double> (band.freqHz));
            w.set (keys.band (i, "_gain_db"), static_cast<double> (band.gainDb));
            w.set (keys.band (i, "_q"), static_cast<double> (band.q));
            w.set (keys.band (i, "_shape"), band.shape);
        }

        const auto& c = s.compressor;
        w.setBool ("_compressor_enabled", c.enabled);
        w.setInt ("_compressor_order", c.order);
        w.setFloat ("_compressor_ratio", c.ratio);
        w.setFloat ("_compressor_threshold_db", c.thresholdDb);
        w.setFloat ("_compressor_mix", c.mix);
        w.setFloat ("_compressor_attack_ms", c.attackMs);
        w.setFloat ("_compressor_release_ms", c.releaseMs);
        w.setFloat ("_compressor_saturation", c.saturation);
        w.setFloat ("_compressor_input_trim_db", c.inputTrimDb);
        w.setFloat ("_compressor_output_trim_db", c.outputTrimDb);
        w.setBool ("_compressor_auto_makeup", c.autoMakeup);
        w.setInt ("_compressor_character", c.character);
        w.setInt ("_compressor_saturation_mode", c.saturationMode);

        const auto& r = s.drumReverb;
        w.setBool ("_drum_reverb_enabled", r.enabled);
        w.setFloat ("_drum_reverb_mix", r.mix);
        w.setFloat ("_drum_reverb_predelay_ms", r.predelayMs);
        w.setFloat ("_drum_reverb_size", r.size);
        w.setFloat ("_drum_reverb_er_tail", r.erTail);

        const auto& t = s.drumTransient;
        w.setFloat ("_drum_transient_attack", t.attack);
        w.setFloat ("_drum_transient_sustain", t.sustain);
        w.setFloat ("_drum_transient_gain_db", t.gainDb);
        w.setBool ("_drum_transient_smooth", t.smooth);
        w.setBool ("_drum_transient_limit", t.limit);

        const auto& m = s.monstaFx;
        w.setBool ("_monsta_fx_enabled", m.enabled);
        w.setInt ("_monsta_fx_order", m.order);
        w.setFloat ("_monsta_fx_dry", m.dry);
        w.setFloat ("_monsta_fx_wet", m.wet);
        // Widened to 64 bits because a seed above 2147483647 does not fit a signed 32-bit integer
        // and would come out negative.
        w.set (keys ("_monsta_fx_chaos_seed"), static_cast<juce::int64> (m.chaosSeed));

        w.setFloat ("_compression", s.compression);
        w.setFloat ("_reverb", s.reverb);
        w.setFloat ("_gate", s.gate);
        w.setFloat ("_transient", s.transient);
        w.setFloat ("_drive", s.drive);
    }

    // Properties outside the detail blocks fall back to what the layer already holds, so the
    // caller's starting values matter for a node that lacks them.
    void readSoundSettings (const juce::ValueTree& node, SoundLayerState& layer, const juce::String& prefix)
    {
        const SoundKeys keys { prefix };

        layer.pan = readFloatProperty (node, keys ("_pan"), layer.pan);
        layer.width = readFloatProperty (node, keys ("_width"), layer.width);
        layer.stereoFieldEnabled = readBoolProperty (node, keys ("_stereo_field_enabled"), layer.stereoFieldEnabled);
        layer.stereoFieldOrder = readIntProperty (node, keys ("_stereo_field_order"), layer.stereoFieldOrder);
        layer.stereoFieldFocus = readFloatProperty (node, keys ("_stereo_field_focus"), layer.stereoFieldFocus);
        layer.stereoFieldEdge = readFloatProperty (node, keys ("_stereo_field_edge"), layer.stereoFieldEdge);
        layer.stereoFieldMonoSafe = readBoolProperty (node, keys ("_stereo_field_mono_safe"), layer.stereoFieldMonoSafe);
        layer.stereoFieldLowCenterProtect = readFloatProperty (node, keys ("_stereo_field_low_center_protect"), layer.stereoFieldLowCenterProtect);
        layer.stereoFieldAirSpread = readFloatProperty (node, keys ("_stereo_field_air_spread"), layer.stereoFieldAirSpread);
        // Must come before readEq, which builds the bands from this value when none are stored.
        layer.eqTone = readFloatProperty (node, keys ("_eq_tone"), layer.eqTone);

        readEq (node, keys, layer);

        // Held in a local until the blocks are read; a missing key gives the layer's present
        // value.
        const auto compressionMacro = readFloatProperty (node, keys ("_compression"), layer.compression);
        readCompressor (node, keys, layer, compressionMacro);
        readDrumReverb (node, keys, layer);
        readDrumTransient (node, keys, layer);
        readMonstaFx (node, keys, layer);

        // Unlike reverb, transient and drive, compression keeps its stored macro even when detail
        // keys exist. With a macro of 0.5 and a stored mix of 0.58, the call below rebuilds the
        // compressor from 0.5; with equal values the stored details stay.
        layer.compression = compressionMacro;
        layer.gate = readFloatProperty (node, keys ("_gate"), layer.gate);

        // Last word: a macro that disagrees with its block rebuilds the block.
        sanitiseLaneSound (layer);
    }
} // namespace dsg
