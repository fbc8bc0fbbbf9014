/*
 * Turns control changes in each stage into values of editedLayer, then calls commitControlsToLayer
 * to finish the edit. EQ edits go through the selected band, compressor edits are read from all
 * its controls at once, and reverb and glitch edits also rely on the values in kept. Code that
 * sets several controls itself does so under underGuard, which keeps loadingControls true
 * meanwhile. Macros and the EQ tone are derived values, so they are recomputed after the settings
 * they depend on.
 */
#include "ui/widgets/SoundModuleComponent.h"

#include "ui/widgets/HardwarePalette.h"
#include "ui/widgets/SoundModuleTexts.h"

namespace dsg
{
    using namespace sound_layout;
    namespace texts = sound_texts;

    namespace
    {
        // The dial ranges of each EQ band, so that each dial's travel covers what that band is for.
        struct BandRange
        {
            // freqMidpoint is the frequency at the centre of the dial's travel and must lie
            // between freqMin and freqMax.
            double freqMin, freqMax, freqMidpoint;
            double gainMin, gainMax;
            double qMin, qMax;
        };

        // Indexed by band number, so the row order must follow the order of eq.bands. Band 0, for
        // example, runs from 25 to 80 Hz with 45 Hz at the dial's centre.
        const std::array<BandRange, eqBandCount> bandRanges { {
            { 25.0, 80.0, 45.0, -12.0, 12.0, 0.3, 2.2 },
            { 40.0, 90.0, 65.0, -12.0, 6.0, 0.3, 2.2 },
            { 120.0, 250.0, 180.0, -10.0, 8.0, 0.4, 2.8 },
            { 300.0, 700.0, 420.0, -12.0, 6.0, 0.5, 4.0 },
            { 2000.0, 5000.0, 3200.0, -10.0, 10.0, 0.5, 5.0 },
            { 7000.0, 12000.0, 9000.0, -8.0, 8.0, 0.3, 3.5 },
            { 9000.0, 18000.0, 14000.0, -12.0, 12.0, 0.3, 2.8 },
        } };

        // Compressor ORDER id -> (order, character, saturation mode).
        struct CompressorOrder
        {
            int order, character, saturationMode;
        };

        // Ids 1 and 2 give order 1, higher ids give order 2, and the even ids 2 and 4 switch on
        // character and saturation mode. Id 3 thus gives (2, 0, 0) and id 2 gives (1, 1, 1). An
        // empty selection, id 0, is treated like id 1.
        CompressorOrder compressorOrderForId (int id)
        {
            const auto pre = id <= 2;
            const auto punch = id == 2 || id == 4;
            return { pre ? 1 : 2, punch ? 1 : 0, punch ? 1 : 0 };
        }

        // The preset POWER brings when the compressor is switched on with no mix.
        constexpr double presetRatio = 3.2, presetThreshold = -20.0, presetMix = 58.0, presetAttack = 14.0, presetRelease = 145.0, presetSaturation = 18.0;
        constexpr int postGlueId = 3;
        constexpr int eqPreId = 1;
        constexpr double chaosWetPercent = 38.0;
    } // namespace

    // The new band is loaded into the dials before the commit, because until then they still show
    // the previous band's values.
    void SoundModuleComponent::selectBand()
    {
        editedLayer.eq.selectedBand = selectedBandFromCombo();
        updateBandFocusText();
        commitControlsToLayer();
    }

    // With autoActivate, touching a control of an inactive band also switches that band on.
    // Without it the ACTIVE state is taken as it stands, so a band can be edited or switched off
    // without being turned on again.
    void SoundModuleComponent::editBand (bool autoActivate)
    {
        auto& active = getButton (eqActiveButton);

        if (autoActivate && ! active.getToggleState())
            active.setToggleState (true, juce::dontSendNotification);

        commitSelectedBand();
        commitControlsToLayer();
    }

    // Points texts, dial ranges and values at the band chosen in the combo. The band's stored
    // values are only read here.
    void SoundModuleComponent::updateBandFocusText()
    {
        const auto b = selectedBandFromCombo();
        editedLayer.eq.selectedBand = b;

        const auto bandText = texts::bandTexts (b);
        getLabel (eqSubtitle).setText (bandText.subtitle, juce::dontSendNotification);
        getLabel (eqFocusLine).setText (bandText.focus, juce::dontSendNotification);
        getLabel (eqRangeLine).setText (bandText.range, juce::dontSendNotification);

        const auto& range = bandRanges[static_cast<size_t> (b)];
        const auto& band = editedLayer.eq.bands[static_cast<size_t> (b)];

        // Ranges are set before values, because a slider limits a value to the range it has at
        // that moment. In the other order, 9000 Hz would be cut to the previous band's maximum.
        underGuard ([&]
                    {
                        auto& freq = getDial (eqFreq);
                        freq.setRange (range.freqMin, range.freqMax, 1.0);
                        freq.setSkewFactorFromMidPoint (range.freqMidpoint);
                        getDial (eqGain).setRange (range.gainMin, range.gainMax, 0.1);
                        getDial (eqQ).setRange (range.qMin, range.qMax, 0.01);

                        getButton (eqActiveButton).setToggleState (band.enabled, juce::dontSendNotification);
                        // Combo ids start at 1 because 0 means no selection in JUCE, so shapes 0
                        // to 2 become ids 1 to 3.
                        getCombo (eqShapeCombo).setSelectedId (band.shape + 1, juce::dontSendNotification);
                        // A stored value outside the dial's range is shown at the nearest end: 100
                        // Hz in band 0 appears as 80 Hz. The next commitSelectedBand then stores
                        // what the dial shows.
                        setDialValue (eqFreq, juce::jlimit (range.freqMin, range.freqMax, static_cast<double> (band.freqHz)));
                        setDialValue (eqGain, juce::jlimit (range.gainMin, range.gainMax, static_cast<double> (band.gainDb)));
                        setDialValue (eqQ, juce::jlimit (range.qMin, range.qMax, static_cast<double> (band.q))); });
    }

    // Writes all five values of the band, not just the one that moved, so the controls must
    // already show this band.
    void SoundModuleComponent::commitSelectedBand()
    {
        const auto b = selectedBandFromCombo();
        auto& eq = editedLayer.eq;
        eq.selectedBand = b;

        auto& band = eq.bands[static_cast<size_t> (b)];
        band.enabled = getButton (eqActiveButton).getToggleState();
        // An empty selection gives -1 here, which the limit turns into shape 0.
        band.shape = juce::jlimit (0, 2, getCombo (eqShapeCombo).getSelectedId() - 1);
        band.freqHz = static_cast<float> (dialValue (eqFreq));
        band.gainDb = static_cast<float> (dialValue (eqGain));
        band.q = static_cast<float> (dialValue (eqQ));
        // Derived last, so that it sees the band values just written.
        editedLayer.eqTone = eqToneFromSelectedBand (eq);
    }

    // Works on a copy and stores it only after sanitising, so editedLayer never holds the raw dial
    // values. The caller has to commit afterwards.
    void SoundModuleComponent::writeCompressorFromControls()
    {
        auto compressor = editedLayer.compressor;
        compressor.enabled = getButton (powerButton).getToggleState();
        compressor.ratio = static_cast<float> (dialValue (ratio));
        compressor.thresholdDb = static_cast<float> (dialValue (threshold));
        compressor.mix = unitFromPercent (dialValue (compMix));
        compressor.attackMs = static_cast<float> (dialValue (compAttack));
        compressor.releaseMs = static_cast<float> (dialValue (release));
        compressor.saturation = unitFromPercent (dialValue (saturation));

        const auto order = compressorOrderForId (getCombo (compOrderCombo).getSelectedId());
        compressor.order = order.order;
        compressor.character = order.character;
        compressor.saturationMode = order.saturationMode;

        sanitiseCompressorSettings (compressor);
        editedLayer.compressor = compressor;
        editedLayer.deriveMacros();
        updateCompressorText();
    }

    void SoundModuleComponent::applyCompressorPreset()
    {
        underGuard ([this]
                    {
                        getCombo (compOrderCombo).setSelectedId (postGlueId, juce::dontSendNotification);
                        setDialValue (ratio, presetRatio);
                        setDialValue (threshold, presetThreshold);
                        setDialValue (compMix, presetMix);
                        setDialValue (compAttack, presetAttack);
                        setDialValue (release, presetRelease);
                        setDialValue (saturation, presetSaturation); });

        // The kept values are set along with the dials so that both describe the same preset.
        kept.compRatio = presetRatio;
        kept.compThreshold = presetThreshold;
        kept.compMix = presetMix;
        kept.compAttack = presetAttack;
        kept.compRelease = presetRelease;
        kept.compSaturation = presetSaturation;
    }

    void SoundModuleComponent::switchCompressorPower()
    {
        // Switching on a compressor that has no mix would change nothing audible: start from a preset.
        if (getButton (powerButton).getToggleState() && dialValue (compMix) < 1.0)
            applyCompressorPreset();

        // Reads the controls after any preset has been applied, so the preset values are what
        // reach the layer.
        writeCompressorFromControls();
        commitControlsToLayer();
    }

    // Takes mix as 0 to 1, while the kept value is a percentage: 0.32 is kept as 32. A mix of
    // 0.001 or less disables the reverb. Size, predelay and tail come from kept, so the caller
    // must update those first.
    void SoundModuleComponent::writeReverbFromControls (double mix)
    {
        kept.reverbMix = juce::jlimit (0.0, 100.0, mix * 100.0);

        auto reverb = editedLayer.drumReverb;
        reverb.enabled = mix > 0.001;
        reverb.mix = static_cast<float> (juce::jlimit (0.0, 1.0, mix));
        reverb.predelayMs = static_cast<float> (juce::jlimit (0.0, 60.0, kept.reverbPredelay));
        reverb.size = unitFromPercent (kept.reverbSize);
        reverb.erTail = unitFromPercent (kept.reverbErTail);
        sanitiseDrumReverbSettings (reverb);

        editedLayer.drumReverb = reverb;
        editedLayer.deriveMacros();
        commitControlsToLayer();
    }

    void SoundModuleComponent::reseedChaos()
    {
        if (loadingControls)
            return;

        // With the wet level under 1 percent a new seed would not be heard, so wet is raised to 38
        // and dry to at least 100 before the commit.
        if (dialValue (wet) < 1.0)
        {
            kept.glitchDry = juce::jmax (kept.glitchDry, 100.0);
            kept.glitchWet = chaosWetPercent;
            updateGlitchText();
        }

        const auto r = static_cast<std::uint32_t> (juce::Random::getSystemRandom().nextInt());
        const auto t = static_cast<std::uint32_t> (juce::Time::getMillisecondCounter());
        // Mixes a random number with the clock. Equal inputs would XOR to 0, so 1 is used instead
        // and the seed is never zero.
        editedLayer.monstaFx.chaosSeed = r == t ? 1u : r ^ t;

        // The flag is raised for this one commit and lowered right after, so later edits of the
        // layer do not ask for another reseed.
        editedLayer.monstaFx.chaosReseed = true;
        commitControlsToLayer();
        editedLayer.monstaFx.chaosReseed = false;
    }

    void SoundModuleComponent::resetLayer()
    {
        if (! targetValid)
            return;

        // Layer and kept values return to their defaults before the controls are loaded from them.
        // Committing comes last, once the controls show the defaults.
        editedLayer = SoundLayerState();
        kept = KeptValues();
        getButton (bypassButton).setToggleState (false, juce::dontSendNotification);
        getCombo (eqOrderCombo).setSelectedId (eqPreId, juce::dontSendNotification);
        getCombo (compOrderCombo).setSelectedId (postGlueId, juce::dontSendNotification);

        loadLayerIntoControls();
        updateStageTabs();
        commitControlsToLayer();
    }

    // Any dial other than attack or sustain is treated as gain, so callers must pass one of the
    // three transient dials.
    void SoundModuleComponent::editTransient (Dial moved)
    {
        auto& transient = editedLayer.drumTransient;
        const auto value = dialValue (moved);

        if (moved == transientAttack)
        {
            transient.attack = unitFromPercent (value);
            // The percentage is worked back from the stored attack, so the kept value and the
            // layer agree.
            kept.transientAttack = transient.attack * 100.0;
            updateTransientText();
        }
        else if (moved == transientSustain)
        {
            kept.transientSustain = value;
            transient.sustain = unitFromPercent (value);
        }
        else
        {
            kept.transientGain = value;
            transient.gainDb = static_cast<float> (value);
        }

        commitControlsToLayer();
    }

    // Both options are read on every call, so it does not matter which of the two buttons changed.
    void SoundModuleComponent::toggleTransientOption()
    {
        editedLayer.drumTransient.smooth = getButton (smoothButton).getToggleState();
        editedLayer.drumTransient.limit = getButton (limitButton).getToggleState();
        updateTransientText();
        commitControlsToLayer();
    }
} // namespace dsg
