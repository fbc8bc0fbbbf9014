#pragma once

#include <array>
#include <cstdint>

namespace dsg
{
    constexpr int eqBandCount = 7;

    // One EQ band. shape: 0 low cut (high-pass), 1 bell (peak), 2 high cut (low-pass). A band made on
    // its own is a disabled, flat bell at 1 kHz; the EQ's real defaults are in EqSettings.
    struct EqBand
    {
        bool enabled = false;
        float freqHz = 1000.0f;
        float gainDb = 0.0f;
        float q = 0.71f;
        int shape = 1;
    };

    // The seven-band EQ. selectedBand is the band whose gain the eqTone macro mirrors.
    struct EqSettings
    {
        int selectedBand = 2;
        std::array<EqBand, eqBandCount> bands {
            // enabled, Hz, dB, q, shape
            EqBand { false, 45.0f, 0.0f, 0.71f, 0 },
            EqBand { false, 65.0f, 0.0f, 0.72f, 1 },
            EqBand { false, 180.0f, 0.0f, 0.95f, 1 },
            EqBand { false, 420.0f, 0.0f, 1.25f, 1 },
            EqBand { false, 3200.0f, 0.0f, 1.1f, 1 },
            EqBand { false, 9000.0f, 0.0f, 0.8f, 1 },
            EqBand { false, 14000.0f, 0.0f, 0.71f, 2 },
        };
    };

    struct CompressorSettings
    {
        bool enabled = false;
        int order = 2; // 1 before the EQ, 2 after it
        float ratio = 3.2f;
        float thresholdDb = -20.0f;
        float mix = 0.0f; // wet share; the compression macro mirrors it
        float attackMs = 14.0f;
        float releaseMs = 145.0f;
        float saturation = 0.18f;
        float inputTrimDb = 0.0f;
        float outputTrimDb = 0.0f;
        bool autoMakeup = true;
        int character = 0; // 0 glue, 1 punch
        int saturationMode = 0;
        float spareDb = 0.0f; // clamped only; not stored
    };

    struct DrumReverbSettings
    {
        bool enabled = false;
        float mix = 0.0f;
        float predelayMs = 18.0f;
        float size = 0.26f;
        float erTail = 0.32f; // balance of early reflections against the tail
    };

    struct DrumTransientSettings
    {
        float attack = 0.0f;
        float sustain = 0.25f; // 0.25 is neutral
        float gainDb = 0.0f;
        bool smooth = false;
        bool limit = false;
    };

    // The glitch stage. `enabled` is always recomputed from dry and wet by the sanitiser.
    struct MonstaFxSettings
    {
        bool enabled = false;
        int order = 0; // 0 before the transient stage, 1 after it
        float dry = 1.0f;
        float wet = 0.0f;
        std::uint32_t chaosSeed = 0; // 0 selects the stage's built-in seed
        bool chaosReseed = false; // set by an editor together with a fresh seed; never stored
    };

    // The sound settings of one channel strip: a lane's or the global layer. Five of the six macros
    // summarise a detail block; sanitiseLaneSound reconciles the two forms.
    struct SoundLayerState
    {
        float pan = 0.0f;
        float width = 1.0f;
        bool stereoFieldEnabled = true;
        int stereoFieldOrder = 0; // stored and clamped; no stage reads it
        float stereoFieldFocus = 0.5f;
        float stereoFieldEdge = 0.0f;
        bool stereoFieldMonoSafe = true;
        float stereoFieldLowCenterProtect = 0.75f;
        float stereoFieldAirSpread = 0.25f;
        float eqTone = 0.0f;
        EqSettings eq;
        float compression = 0.0f;
        CompressorSettings compressor;
        DrumReverbSettings drumReverb;
        DrumTransientSettings drumTransient;
        MonstaFxSettings monstaFx;
        float reverb = 0.0f;
        float gate = 0.0f; // stored and copied; no detail block belongs to it
        float transient = 0.0f;
        float drive = 0.0f;

        // Sanitises the layer and derives eqTone, compression, reverb, transient and drive from their blocks.
        void deriveMacros() noexcept;

        // True when a channel strip given this layer (as stored) would change the signal. The compression
        // and reverb macros count too: the strip's sanitising rebuilds their blocks from them.
        bool hasActiveProcessing() const noexcept;
    };

    EqSettings defaultEqBands() noexcept;
    int clampEqBandIndex (int index) noexcept;
    float eqToneFromSelectedBand (const EqSettings& eq) noexcept;
    EqSettings eqSettingsFromTone (float tone) noexcept;

    void sanitiseStereoField (SoundLayerState& layer) noexcept;
    bool isStereoFieldActive (const SoundLayerState& layer) noexcept;

    // Whether each stage of a channel strip would run with these settings; a neutral stage is skipped.
    bool isEqActive (const EqSettings& eq) noexcept;
    bool isCompressorActive (const CompressorSettings& settings) noexcept;
    bool isDrumReverbActive (const DrumReverbSettings& settings) noexcept;
    bool isDrumTransientActive (const DrumTransientSettings& settings) noexcept;
    bool isMonstaFxActive (const MonstaFxSettings& settings) noexcept;

    void sanitiseCompressorSettings (CompressorSettings& settings) noexcept;
    void sanitiseDrumReverbSettings (DrumReverbSettings& settings) noexcept;
    void sanitiseDrumTransientSettings (DrumTransientSettings& settings) noexcept;
    void sanitiseMonstaFxSettings (MonstaFxSettings& settings) noexcept;

    float drumReverbMacroValue (const DrumReverbSettings& settings) noexcept;

    // Rebuild a whole detail block from its macro value(s).
    void compressorFromMacro (CompressorSettings& settings, float macro) noexcept;
    void drumReverbFromMacro (DrumReverbSettings& settings, float macro) noexcept;
    void drumTransientFromMacros (DrumTransientSettings& settings, float transient, float drive) noexcept;

    // Full reconciliation: sanitise, rebuild every detail block whose macro moved on its own (the EQ only
    // while it is still the default one), then derive the macros again.
    void sanitiseLaneSound (SoundLayerState& layer) noexcept;
} // namespace dsg
