#pragma once

#include "model/SoundLayerState.h"
#include "processor/SoundTargets.h"

#include <juce_graphics/juce_graphics.h>

namespace dsg::sound_texts
{
    // Nearest integer, halves to the even neighbour.
    int nearestEven (double value) noexcept;

    // Read-out formats of the sound module's dials.
    juce::String formatFrequency (double hz); // 180 Hz, 3.20 kHz, 14.0 kHz
    juce::String formatGain (double db); // 0.0 dB, +3.5 dB, -2.0 dB
    juce::String formatQ (double q); // 0.95
    juce::String formatPan (double pan); // Center, L 35, R 100
    juce::String formatWidth (double width); // Mono, Std 100%, Narrow 50%, Wide 150%
    juce::String formatPercent (double percent); // 50%
    juce::String formatRatio (double ratio); // 3.2:1
    juce::String formatThreshold (double db); // -20.0 dB
    juce::String formatMilliseconds (double ms); // 7.5 ms, 145 ms

    // The FLOW line, from the current control values.
    struct FlowInputs
    {
        bool bypass = false;
        juce::String eqOrderText; // "PRE" or "POST"
        double width = 1.0;
        double focusPercent = 50.0;
        bool compressorOn = false;
        juce::String compressorOrderText; // "POST GLUE", ...
        double glitchWetPercent = 0.0;
        double reverbMixPercent = 0.0;
        double transientAttackPercent = 0.0;
    };

    juce::String flowSummary (const FlowInputs& inputs);

    // Status line, badge and routing line for the edit target.
    struct TargetStatus
    {
        juce::String status;
        juce::String badge;
        juce::Colour badgeColour;
        juce::String routing;
        juce::Colour routingColour;
    };

    // label: the label of the option that matched the target (empty when none matched).
    TargetStatus targetStatus (const SoundTargetDescriptor& target, bool targetValid, const juce::String& label);

    juce::String laneTypeNameOrTrack (int laneType);
    juce::String soundTargetShortName (const SoundTargetDescriptor& target);

    // The EQ stage's subtitle, focus line and range line for a band 0..6.
    struct BandTexts
    {
        juce::String subtitle;
        juce::String focus;
        juce::String range;
    };

    BandTexts bandTexts (int band);

    juce::String compressorSubtitle (const CompressorSettings& compressor);

    // Card summaries and the EQ display's band tag.
    juce::String shapeShortName (int shape);
    juce::String bandShortName (int band);
    juce::String bandDotLabel (const EqSettings& eq, int band);
    juce::String bandSummaryLine (const EqSettings& eq);
    juce::String eqStateSummary (const EqSettings& eq);
    juce::String stereoValueText (double pan, double width);
    juce::String stereoCharacterText (bool monoSafe, float lowCenterProtect, float airSpread);
    juce::String compressorValueText (const CompressorSettings& compressor);
    juce::String compressorCharacterText (const CompressorSettings& compressor);
    juce::String reverbValueText (double mixPercent, double sizePercent);
    juce::String reverbCharacterText (double sizePercent, double erTailPercent);
    juce::String glitchValueText (const MonstaFxSettings& glitch);
    juce::String glitchModeText (const MonstaFxSettings& glitch); // also the MONSTAFX subtitle
    juce::String transientValueText (double attackPercent, double sustainPercent, double gainDb);
    juce::String transientModeText (bool smooth, bool limit); // also the TRANSIENT subtitle
} // namespace dsg::sound_texts
