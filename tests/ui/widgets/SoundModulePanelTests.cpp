/*
 * These tests drive the panel through its controls and compare three things: the values and texts
 * it shows, the layer it holds and the layer it reports to its owner. Dials work in display units
 * while the layer often stores fractions, so 58 on a dial is expected as 0.58 in the layer.
 * Loading goes the other way, through setTargetState, which brings the options, the target and the
 * layer together. A target pick is only reported; the panel switches when its owner answers with
 * another setTargetState.
 */
#include "ui/widgets/SoundModulePanelTestSupport.h"

namespace dsg
{
    using namespace sound_layout;
    using SoundModulePanel = test::SoundModulePanelFixture;

    TEST_F (SoundModulePanel, ConstructionShowsTheDefaultLayerAsGlobal)
    {
        // The values are in each dial's own unit. Focus, for one, runs in percent, while width is
        // a factor, so its 1.0 reads as 100% in the readout and the flow line.
        const std::pair<Dial, double> dials[] = {
            { eqFreq, 180.0 },
            { eqGain, 0.0 },
            { eqQ, 0.95 },
            { pan, 0.0 },
            { width, 1.0 },
            { focus, 50.0 },
            { edge, 0.0 },
            { lowCenter, 75.0 },
            { airSpread, 25.0 },
            { ratio, 3.2 },
            { threshold, -20.0 },
            { compMix, 0.0 },
            { compAttack, 14.0 },
            { release, 145.0 },
            { saturation, 18.0 },
            { reverbSize, 26.0 },
            { reverbMix, 0.0 },
            { predelay, 18.0 },
            { erTail, 32.0 },
            { dry, 100.0 },
            { wet, 0.0 },
            { transientAttack, 0.0 },
            { transientSustain, 25.0 },
            { transientGain, 0.0 },
        };

        for (const auto& [d, expected] : dials)
            EXPECT_NEAR (dial (d), expected, 1.0e-6) << d;

        EXPECT_EQ (panel.getCombo (eqBandCombo).getText(), "BODY");
        EXPECT_EQ (panel.getCombo (eqShapeCombo).getText(), "BELL");
        EXPECT_EQ (panel.getCombo (compOrderCombo).getText(), "POST GLUE");
        EXPECT_EQ (panel.getCombo (eqOrderCombo).getText(), "PRE");
        EXPECT_FALSE (isOn (eqActiveButton));
        EXPECT_TRUE (isOn (monoSafeButton));
        for (auto off : { powerButton, smoothButton, limitButton, bypassButton })
            EXPECT_FALSE (isOn (off)) << off;

        EXPECT_EQ (panel.getReadout (eqFreq).getText(), "180 Hz");
        EXPECT_EQ (panel.getReadout (width).getText(), "Std 100%");
        EXPECT_EQ (panel.getReadout (compAttack).getText(), "14 ms");
        EXPECT_EQ (text (flowLine), "FLOW: PRE EQ  |  STEREO 100% / FOC 50%  |  COMP OFF  |  MONSTA 0%  |  REV 0%  |  TRANS 0%");
        EXPECT_EQ (text (eqSubtitle), "Shell weight and punch");
        EXPECT_EQ (text (eqRangeLine), "120-250 Hz  |  body / punch / fullness");
        EXPECT_EQ (text (compSubtitle), "Glue contour / Warm sat / Auto level");
        EXPECT_EQ (text (transientSubtitle), "Fast hit / body hold");
        EXPECT_EQ (text (statusLine), "Editing: Global sound layer");
        // No options have been loaded, so the combo is empty, yet the default global target still
        // counts as valid. Edits made in this state must therefore be reported.
        EXPECT_EQ (panel.getCombo (targetCombo).getNumItems(), 0);
        EXPECT_TRUE (panel.isTargetValid());
        EXPECT_EQ (panel.getFocusedStage(), 0);
    }

    TEST_F (SoundModulePanel, EditsBeforeAnyTargetStateGoToTheGlobalLayer)
    {
        // Pan is stored as a signed fraction, and the readout turns the sign into a side: -0.35
        // becomes "L 35".
        moveDial (pan, -0.35);
        ASSERT_EQ (edits.size(), 1u);
        EXPECT_EQ (edits[0].first.kind, 0);
        EXPECT_FLOAT_EQ (lastEdit().pan, -0.35f);
        EXPECT_EQ (panel.getReadout (pan).getText(), "L 35");
    }

    TEST_F (SoundModulePanel, MovingTheGainOfADisabledBandEnablesItAndStoresAllFiveValues)
    {
        // The BODY band, index 2, is selected from the start, so the gain dial acts on it. One
        // move writes the whole band: enabled, shape 1, 180 Hz, 4 dB and a Q of 0.95. The reported
        // eqTone becomes 4 / 12, about 0.333.
        moveDial (eqGain, 4.0);

        ASSERT_EQ (edits.size(), 1u);
        const auto& band = lastEdit().eq.bands[2];
        EXPECT_TRUE (band.enabled);
        EXPECT_TRUE (isOn (eqActiveButton));
        EXPECT_EQ (band.shape, 1);
        EXPECT_FLOAT_EQ (band.freqHz, 180.0f);
        EXPECT_NEAR (band.gainDb, 4.0f, 1.0e-5f);
        EXPECT_NEAR (band.q, 0.95f, 1.0e-5f);
        EXPECT_NEAR (lastEdit().eqTone, 4.0f / 12.0f, 1.0e-5f);

        // Switching ACTIVE off disables the band again.
        clickOn (eqActiveButton);
        EXPECT_FALSE (lastEdit().eq.bands[2].enabled);
    }

    TEST_F (SoundModulePanel, SelectingABandShowsItsValuesClampedWithoutStoringThem)
    {
        auto layer = SoundLayerState();
        // Both values lie outside what the band's dials can show. The dials clamp them to 5000 Hz
        // and -10 dB, while the layer must keep 6000 Hz and -11 dB.
        layer.eq.bands[4].freqHz = 6000.0f; // above the ATTACK band's 2..5 kHz
        layer.eq.bands[4].gainDb = -11.0f;
        panel.setTargetState (SoundModulePanel::threeOptions(), {}, layer);

        // Combo ids start at 1 because JUCE keeps 0 for "nothing selected", so id 5 is band index
        // 4.
        select (eqBandCombo, 5);
        EXPECT_DOUBLE_EQ (dial (eqFreq), 5000.0);
        EXPECT_DOUBLE_EQ (dial (eqGain), -10.0);
        EXPECT_EQ (text (eqFocusLine), "FOCUS: ATTACK");

        // The pick is itself an edit, since selectedBand is part of the layer. The same report
        // must carry the raw frequency and gain; otherwise just looking at a band would change its
        // sound.
        ASSERT_FALSE (edits.empty());
        EXPECT_EQ (lastEdit().eq.selectedBand, 4);
        EXPECT_FLOAT_EQ (lastEdit().eq.bands[4].freqHz, 6000.0f);
        EXPECT_FLOAT_EQ (lastEdit().eq.bands[4].gainDb, -11.0f);
    }

    TEST_F (SoundModulePanel, EachBandGetsItsOwnDialRanges)
    {
        struct Range
        {
            double freqMin, freqMax, freqMid, gainMin, gainMax, qMin, qMax;
        };

        // Rows follow the band index. The freqMid column is the value at half of the dial's
        // travel, not the arithmetic middle: the first band reads 45 Hz there, where a linear dial
        // would read 52.5 Hz.
        const Range ranges[] = {
            { 25, 80, 45, -12, 12, 0.3, 2.2 },
            { 40, 90, 65, -12, 6, 0.3, 2.2 },
            { 120, 250, 180, -10, 8, 0.4, 2.8 },
            { 300, 700, 420, -12, 6, 0.5, 4 },
            { 2000, 5000, 3200, -10, 10, 0.5, 5 },
            { 7000, 12000, 9000, -8, 8, 0.3, 3.5 },
            { 9000, 18000, 14000, -12, 12, 0.3, 2.8 },
        };

        // Read before any band is picked, so the loop can show that changing the Q limits leaves
        // the skew as it was. Only the frequency dial gets a new midpoint for each band.
        const auto qSkew = panel.getDial (eqQ).getSkewFactor();

        for (int band = 0; band < 7; ++band)
        {
            select (eqBandCombo, band + 1);
            const auto& r = ranges[band];
            auto& freq = panel.getDial (eqFreq);
            EXPECT_DOUBLE_EQ (freq.getMinimum(), r.freqMin) << band;
            EXPECT_DOUBLE_EQ (freq.getMaximum(), r.freqMax) << band;
            EXPECT_NEAR (freq.proportionOfLengthToValue (0.5), r.freqMid, 1.0e-6) << band;
            EXPECT_DOUBLE_EQ (panel.getDial (eqGain).getMinimum(), r.gainMin) << band;
            EXPECT_DOUBLE_EQ (panel.getDial (eqGain).getMaximum(), r.gainMax) << band;
            EXPECT_DOUBLE_EQ (panel.getDial (eqQ).getMinimum(), r.qMin) << band;
            EXPECT_DOUBLE_EQ (panel.getDial (eqQ).getMaximum(), r.qMax) << band;
            EXPECT_DOUBLE_EQ (panel.getDial (eqGain).getSkewFactor(), 1.0);
            EXPECT_DOUBLE_EQ (panel.getDial (eqQ).getSkewFactor(), qSkew);
        }

        // By JUCE's skew formula, half travel reaches 0.5 to the power of 1 / 0.3044, about 0.103
        // of the range. For a Q range of 0.4 to 2.8 that is about 0.65, so the low values get most
        // of the travel.
        EXPECT_NEAR (qSkew, 0.3044, 1.0e-4);
    }

    TEST_F (SoundModulePanel, CompressorOrderMapsOntoOrderCharacterAndSaturation)
    {
        struct Case
        {
            int id, order, character, saturationMode;
        };

        // One combo id packs three settings. Ids 1 and 2 give order 1, ids 3 and 4 give order 2;
        // within each pair the second id sets character and saturationMode to 1.
        for (const auto& c : { Case { 1, 1, 0, 0 }, Case { 2, 1, 1, 1 }, Case { 3, 2, 0, 0 }, Case { 4, 2, 1, 1 } })
        {
            select (compOrderCombo, c.id == 3 ? 1 : 3); // move away first so that the pick is a change
            select (compOrderCombo, c.id);
            const auto& comp = lastEdit().compressor;
            EXPECT_EQ (comp.order, c.order) << c.id;
            EXPECT_EQ (comp.character, c.character) << c.id;
            EXPECT_EQ (comp.saturationMode, c.saturationMode) << c.id;
        }

        // Loading maps back from order and character alone.
        auto layer = SoundLayerState();
        // None of the four entries writes this combination, because character 1 comes with
        // saturationMode 1 there. It must still show as id 2, so a layer from elsewhere finds its
        // entry even when the saturation differs.
        layer.compressor.order = 1;
        layer.compressor.character = 1;
        layer.compressor.saturationMode = 0;
        panel.setTargetState (SoundModulePanel::threeOptions(), {}, layer);
        EXPECT_EQ (panel.getCombo (compOrderCombo).getSelectedId(), 2);
    }

    TEST_F (SoundModulePanel, PowerOnWithoutMixBringsThePreset)
    {
        // The mix is 0 here, which is what makes power-on load the preset. The other five dials
        // already stand at the preset's values by default, so the mix going from 0 to 58 is the
        // visible change.
        clickOn (powerButton);

        EXPECT_DOUBLE_EQ (dial (ratio), 3.2);
        EXPECT_DOUBLE_EQ (dial (threshold), -20.0);
        EXPECT_DOUBLE_EQ (dial (compMix), 58.0);
        EXPECT_DOUBLE_EQ (dial (compAttack), 14.0);
        EXPECT_DOUBLE_EQ (dial (release), 145.0);
        EXPECT_DOUBLE_EQ (dial (saturation), 18.0);
        EXPECT_EQ (panel.getCombo (compOrderCombo).getText(), "POST GLUE");

        // Mix and saturation are divided by 100 on their way into the layer, while ratio, decibels
        // and milliseconds pass unscaled. The compression value follows the mix.
        const auto& comp = lastEdit().compressor;
        EXPECT_TRUE (comp.enabled);
        EXPECT_FLOAT_EQ (comp.ratio, 3.2f);
        EXPECT_FLOAT_EQ (comp.thresholdDb, -20.0f);
        EXPECT_FLOAT_EQ (comp.mix, 0.58f);
        EXPECT_FLOAT_EQ (comp.attackMs, 14.0f);
        EXPECT_FLOAT_EQ (comp.releaseMs, 145.0f);
        EXPECT_FLOAT_EQ (comp.saturation, 0.18f);
        EXPECT_EQ (comp.order, 2);
        EXPECT_EQ (comp.character, 0);
        EXPECT_NEAR (lastEdit().compression, 0.58f, 1.0e-6f);
        EXPECT_TRUE (text (flowLine).contains ("POST GLUE COMP"));

        // Off changes only the enabled flag.
        clickOn (powerButton);
        // Because the mix stays at 58, a later power-on finds a mix above 0 and does not load the
        // preset over the user's dials.
        EXPECT_FALSE (lastEdit().compressor.enabled);
        EXPECT_FLOAT_EQ (lastEdit().compressor.mix, 0.58f);
        EXPECT_DOUBLE_EQ (dial (compMix), 58.0);
    }

    TEST_F (SoundModulePanel, PowerOnWithAMixKeepsEveryDial)
    {
        // A mix of 1 percent is already enough to block the preset. Both dials move before the
        // click, since the choice is made at the moment of switching on.
        moveDial (compMix, 1.0);
        moveDial (ratio, 12.0);
        clickOn (powerButton);

        // The ratio dial keeps 12 although the reported layer is limited to 10, so the sanitised
        // value is not written back to the control.
        EXPECT_DOUBLE_EQ (dial (compMix), 1.0);
        EXPECT_DOUBLE_EQ (dial (ratio), 12.0);
        EXPECT_TRUE (lastEdit().compressor.enabled);
        EXPECT_FLOAT_EQ (lastEdit().compressor.ratio, 10.0f); // the sanitiser's ceiling
    }

    TEST_F (SoundModulePanel, ReverbMixSwitchesTheReverb)
    {
        // There is no separate switch to click: the first step above 0 enables the reverb. That
        // edit also carries the size and predelay from their dials, 26 percent as 0.26 and 18 ms
        // unscaled.
        moveDial (reverbMix, 1.0);
        EXPECT_TRUE (lastEdit().drumReverb.enabled);
        EXPECT_FLOAT_EQ (lastEdit().drumReverb.mix, 0.01f);
        EXPECT_FLOAT_EQ (lastEdit().drumReverb.size, 0.26f);
        EXPECT_FLOAT_EQ (lastEdit().drumReverb.predelayMs, 18.0f);

        moveDial (reverbSize, 60.0);
        EXPECT_FLOAT_EQ (lastEdit().drumReverb.size, 0.6f);

        moveDial (reverbMix, 0.0);
        EXPECT_FALSE (lastEdit().drumReverb.enabled);
        EXPECT_FLOAT_EQ (lastEdit().reverb, 0.0f);
    }

    TEST_F (SoundModulePanel, ChaosStartsADryWetGlitchOrOnlyReseeds)
    {
        // With the wet dial at 0, the click brings in a wet share of 38 and leaves dry at 100.
        clickOn (chaosButton);
        EXPECT_DOUBLE_EQ (dial (dry), 100.0);
        EXPECT_DOUBLE_EQ (dial (wet), 38.0);
        const auto firstSeed = lastEdit().monstaFx.chaosSeed;
        EXPECT_NE (firstSeed, 0u);
        // The reseed flag is a one-shot request. The reported copy has it set, and the panel's own
        // layer has it cleared once the click is done, so later edits do not ask for another
        // reseed. The owner has to act on it from the report.
        EXPECT_TRUE (lastEdit().monstaFx.chaosReseed); // set while the commit runs
        EXPECT_FLOAT_EQ (lastEdit().monstaFx.wet, 0.38f);
        EXPECT_TRUE (lastEdit().monstaFx.enabled);
        EXPECT_FALSE (panel.getEditedLayer().monstaFx.chaosReseed);

        // Once wet is above 0, the click must not touch the user's balance: 50 and 70 both stay.
        moveDial (wet, 50.0);
        moveDial (dry, 70.0);
        clickOn (chaosButton);
        EXPECT_DOUBLE_EQ (dial (wet), 50.0);
        EXPECT_DOUBLE_EQ (dial (dry), 70.0);
        EXPECT_NE (lastEdit().monstaFx.chaosSeed, 0u);
    }

    TEST_F (SoundModulePanel, TransientEdits)
    {
        // A drumTransient field and the matching top-level value change in one edit: attack 40
        // gives 0.4 in both, and a gain of 6 dB gives a drive of 0.5.
        moveDial (transientAttack, 40.0);
        EXPECT_FLOAT_EQ (lastEdit().drumTransient.attack, 0.4f);
        EXPECT_FLOAT_EQ (lastEdit().transient, 0.4f);

        moveDial (transientGain, 6.0);
        EXPECT_FLOAT_EQ (lastEdit().drumTransient.gainDb, 6.0f);
        EXPECT_FLOAT_EQ (lastEdit().drive, 0.5f);

        // Smooth stays on when limit is clicked, so the second text combines both states.
        clickOn (smoothButton);
        EXPECT_TRUE (lastEdit().drumTransient.smooth);
        EXPECT_EQ (text (transientSubtitle), "Smoothed hit / body hold");
        clickOn (limitButton);
        EXPECT_EQ (text (transientSubtitle), "Smoothed hit / capped peak");
    }

    TEST_F (SoundModulePanel, BypassAndEqOrderOnlyChangeTheFlowLine)
    {
        // Bypass belongs to the panel's preview and is not stored in the layer, so toggling it
        // reports no edit.
        clickOn (bypassButton);
        EXPECT_EQ (text (flowLine), "FLOW: preview bypass active");
        EXPECT_TRUE (edits.empty());

        // The flow line hides the new width while bypass is on. Leaving bypass must build the line
        // from the current dials, which is why 150% appears then.
        moveDial (width, 1.5);
        EXPECT_EQ (text (flowLine), "FLOW: preview bypass active");

        clickOn (bypassButton);
        EXPECT_TRUE (text (flowLine).startsWith ("FLOW: PRE EQ  |  STEREO 150%"));

        // The width move above has already recorded an edit, so the test compares counts instead
        // of expecting an empty list.
        const auto editsBefore = edits.size();
        select (eqOrderCombo, 2);
        EXPECT_TRUE (text (flowLine).startsWith ("FLOW: POST EQ"));
        EXPECT_EQ (edits.size(), editsBefore);
    }

    TEST_F (SoundModulePanel, ResetReportsTheDefaultLayerOnlyForAValidTarget)
    {
        // The first load names a snare target that its option list lacks, which makes the target
        // invalid. The values differ from the defaults so that a reset that wrongly went through
        // would show.
        auto layer = SoundLayerState();
        layer.pan = 0.5f;
        layer.width = 1.8f;

        panel.setTargetState ({ { "All Tracks (Global)", {} } }, SoundModulePanel::snareLane(), layer);
        clickOn (resetButton);
        EXPECT_TRUE (edits.empty());
        EXPECT_FLOAT_EQ (panel.getEditedLayer().pan, 0.5f);

        // With the snare in the list the same click works. The bypass click before it reports
        // nothing, so the single edit can only come from the reset, which also switches bypass
        // off.
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), layer);
        clickOn (bypassButton);
        clickOn (resetButton);
        ASSERT_EQ (edits.size(), 1u);
        EXPECT_EQ (edits[0].first.laneId, "registry:Snare");
        EXPECT_FLOAT_EQ (lastEdit().pan, 0.0f);
        EXPECT_FLOAT_EQ (lastEdit().width, 1.0f);
        EXPECT_FALSE (isOn (bypassButton));
        EXPECT_DOUBLE_EQ (dial (pan), 0.0);
    }

    TEST_F (SoundModulePanel, AnInvalidTargetDisablesEditingAndReportsNothing)
    {
        // The target starts valid, so the checks below see the change to invalid and not just a
        // panel that was never usable.
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), {});
        EXPECT_EQ (text (statusLine), "Editing: Snare lane");
        EXPECT_EQ (text (badge), "LANE");

        // The lane disappears from the list.
        panel.setTargetState ({ { "All Tracks (Global)", {} }, { "Kick", SoundModulePanel::kickLane() } }, SoundModulePanel::snareLane(), {});
        // The panel keeps the lost target and does not fall back to Global. No combo item matches
        // it, hence id 0 with the old name as plain text.
        EXPECT_FALSE (panel.isTargetValid());
        EXPECT_EQ (panel.getCombo (targetCombo).getSelectedId(), 0);
        EXPECT_EQ (panel.getCombo (targetCombo).getText(), "Unavailable: Snare");
        EXPECT_EQ (text (statusLine), "Editing: Target unavailable");
        EXPECT_EQ (text (badge), "INVALID");

        // Controls that change the layer are disabled, while the target combo and the tabs stay
        // live. Without the combo the user would have no way out of this state.
        EXPECT_FALSE (panel.getDial (pan).isEnabled());
        EXPECT_FALSE (panel.getButton (resetButton).isEnabled());
        EXPECT_FALSE (panel.getCombo (eqBandCombo).isEnabled());
        EXPECT_TRUE (panel.getCombo (targetCombo).isEnabled());
        EXPECT_TRUE (panel.getButton (eqTab).isEnabled());

        // Setting a JUCE slider from code works even when it is disabled, so disabling alone would
        // not stop this edit. The report has to be held back where the edit is sent.
        moveDial (pan, 0.5);
        EXPECT_TRUE (edits.empty());
        EXPECT_FLOAT_EQ (panel.getEditedLayer().pan, 0.5f); // the panel's own copy still follows

        // Picking any item recovers through the owner.
        select (targetCombo, 2);
        // Ids follow the list now loaded. It has no snare, so id 2 is Kick here, while in
        // threeOptions it is Snare.
        ASSERT_EQ (picks.size(), 1u);
        EXPECT_EQ (picks[0].laneId, "registry:Kick");
    }

    TEST_F (SoundModulePanel, OptionsWithoutALabelCountButShowNoItem)
    {
        // Validity is judged by the descriptors in the options, so the snare is found even though
        // its empty label keeps it out of the combo. The combo therefore shows one item for two
        // options.
        panel.setTargetState ({ { "All Tracks (Global)", {} }, { "", SoundModulePanel::snareLane() } }, SoundModulePanel::snareLane(), {});
        EXPECT_TRUE (panel.isTargetValid());
        EXPECT_EQ (panel.getCombo (targetCombo).getNumItems(), 1);
        EXPECT_EQ (text (statusLine), "Editing: Snare lane"); // the short name stands in for the label
    }

    TEST_F (SoundModulePanel, ThePeriodicReloadOfTheSameTargetKeepsTheUsersChoicesAndRepaintsNothing)
    {
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), {});
        clickOn (bypassButton);
        select (eqOrderCombo, 2);
        // Recording starts after the two choices are made, so the repaints they cause stay out of
        // the count. Each threeOptions call builds a new vector, so "unchanged" has to be decided
        // by content.
        auto& repaints = test::recordRepaints (panel);

        // Nothing changed: nothing reloads, nothing repaints.
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), {});
        EXPECT_EQ (repaints.count, 0);

        // The same target with a changed layer reloads the controls but keeps BYPASS and EQ ORDER.
        auto layer = SoundLayerState();
        layer.pan = 0.25f;
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), layer);
        EXPECT_DOUBLE_EQ (dial (pan), 0.25);
        EXPECT_GT (repaints.count, 0);
        EXPECT_TRUE (isOn (bypassButton));
        EXPECT_EQ (panel.getCombo (eqOrderCombo).getText(), "POST");

        // Another target starts afresh.
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::kickLane(), layer);
        EXPECT_FALSE (isOn (bypassButton));
        EXPECT_EQ (panel.getCombo (eqOrderCombo).getText(), "PRE");
        EXPECT_EQ (text (statusLine), "Editing: Kick lane");
    }

    TEST_F (SoundModulePanel, AReloadKeepsADotDragOfTheSameTargetAndANewTargetEndsIt)
    {
        // The dot's position depends on the layout of the moment, so the card is expanded before
        // dotInPanel is asked.
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), {});
        panel.toggleExpandedCard (eqCard);

        pressAt (dotInPanel (3));
        ASSERT_EQ (panel.getDraggingBand(), 3);
        ASSERT_EQ (gestureBegins, 1);

        // The owner's refresh after each drag step hands back the stored layer.
        dragTo (dotInPanel (3) + juce::Point<int> (10, -5));
        // The layer handed back is the one just reported, with the same target. If this reload
        // ended the drag, a dot could never be moved by more than one step.
        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), edits.back().second);
        EXPECT_EQ (panel.getDraggingBand(), 3);
        EXPECT_EQ (gestureEnds, 0);

        panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::kickLane(), {});
        EXPECT_EQ (panel.getDraggingBand(), -1);
        EXPECT_EQ (gestureEnds, 1); // the cancelled gesture still ends

        // The release arrives after the drag was cancelled and must not end the gesture again.
        // Begin and end stay paired, one each.
        releaseAt ({ 400, 300 });
        EXPECT_EQ (gestureEnds, 1);
    }

    // The owner answers a pick with the target it now edits. Fresh lanes share the default layer, so
    // the answer often carries the very layer that is shown: the texts, the combo and the edits still
    // follow the answer.
    TEST_F (SoundModulePanel, APickIsShownAsTheOwnerAnswersItEvenWithAnEqualLayer)
    {
        panel.setTargetState (SoundModulePanel::threeOptions(), {}, {});
        clickOn (bypassButton);
        // This replaces the fixture's recorder, so picks stays empty from here on. The answer
        // comes from inside the combo's own callback, so setTargetState has to cope with being
        // called while the pick is still being handled.
        panel.onTargetChanged = [this] (const SoundTargetDescriptor& target)
        { panel.setTargetState (SoundModulePanel::threeOptions(), target, {}); };

        select (targetCombo, 2);
        EXPECT_EQ (text (statusLine), "Editing: Snare lane");
        EXPECT_EQ (text (badge), "LANE");
        EXPECT_EQ (text (routingLine), "Routing: edits the current backed runtime lane only.");
        EXPECT_FALSE (isOn (bypassButton)); // a new target starts afresh

        // An owner that keeps the shown target (the pick did not take) puts the combo back, and the
        // next edit goes to the target the texts name.
        panel.onTargetChanged = [this] (const SoundTargetDescriptor&)
        { panel.setTargetState (SoundModulePanel::threeOptions(), SoundModulePanel::snareLane(), {}); };
        // The combo has already moved to Kick when the owner answers with the target and layer
        // that are shown. A reload skipped because both are equal would leave "Kick" in the combo
        // above texts and edits for the snare.
        select (targetCombo, 3);
        EXPECT_EQ (panel.getCombo (targetCombo).getText(), "Snare");
        EXPECT_EQ (text (statusLine), "Editing: Snare lane");

        moveDial (width, 1.5);
        ASSERT_FALSE (edits.empty());
        EXPECT_EQ (edits.back().first, SoundModulePanel::snareLane());
    }

    TEST_F (SoundModulePanel, TargetPickReportsTheOptionOrGlobal)
    {
        panel.setTargetState (SoundModulePanel::threeOptions(), {}, {});
        select (targetCombo, 3);
        ASSERT_EQ (picks.size(), 1u);
        EXPECT_EQ (picks[0].kind, 1);
        // Comparing with an optional also fails when the type is absent, so the pick must carry
        // the full descriptor of the third option.
        EXPECT_EQ (picks[0].laneTrackType, std::optional<int> (4));
        EXPECT_TRUE (edits.empty()); // the panel waits for its owner's answer
    }
} // namespace dsg
