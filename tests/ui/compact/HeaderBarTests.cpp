/*
 * Drives a real MainHeaderComponent, without a window, through its public controls and setters,
 * and checks what it shows, how it is laid out and which callbacks fire. A click or a synchronous
 * value change stands for the user and has to reach the callbacks, while setters such as
 * setPlayState update the controls silently, so an owner can mirror its state without an echo. The
 * later tests walk over the shown children to find texts that are cut and controls that overlap.
 * The mode has to be set before the height is taken, because getPreferredHeight depends on it.
 */
#include "generation/SubstyleCatalogue.h"
#include "ui/HeaderToggleSupport.h"
#include "ui/TextFitSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/compact/MainHeaderComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // JUCE components start invisible, so the fixture shows the header. The width matters as
        // well: below 1433 px FULL takes the compact arrangement, and the FULL-only controls that
        // the mode cycle expects would be hidden.
        struct HeaderBar : ::testing::Test
        {
            MainHeaderComponent header;

            HeaderBar()
            {
                header.setSize (1436, 128);
                header.setVisible (true);
            }
        };
    } // namespace

    TEST_F (HeaderBar, VisibilityPerModeAndTheAdvCycle)
    {
        using Mode = MainHeaderComponent::HeaderControlsMode;
        std::vector<Mode> reported;
        header.onHeaderControlsModeChanged = [&reported] (Mode mode)
        { reported.push_back (mode); };

        struct Expectation
        {
            Mode mode;
            const char* caption;
            int height;
            bool shown, full;
        };

        // The fixture starts in FULL, so the first click lands on COMPACT and the third comes
        // back. shown marks controls that FULL and COMPACT share, full those of FULL alone; a
        // third group in the loop stays visible in all three modes.
        const Expectation cycle[] = {
            { MainHeaderComponent::COMPACT, "ADV:COMPACT", 114, true, false },
            { MainHeaderComponent::HIDDEN, "ADV:HIDDEN", 58, false, false },
            { MainHeaderComponent::FULL, "ADV:FULL", 128, true, true },
        };

        EXPECT_EQ (header.advButton.getButtonText(), "ADV:FULL");

        for (const auto& step : cycle)
        {
            test::click (header.advButton);
            EXPECT_EQ (header.getHeaderControlsMode(), step.mode);
            EXPECT_EQ (header.advButton.getButtonText(), step.caption);
            EXPECT_EQ (header.getPreferredHeight(), step.height);

            for (auto* c : std::initializer_list<juce::Component*> { &header.swingKnob, &header.densityReadout, &header.genreBox, &header.seedSlider, &header.playbackBox, &header.tempoModeCaption })
                EXPECT_EQ (c->isVisible(), step.shown) << step.caption;
            for (auto* c : std::initializer_list<juce::Component*> { &header.velocityKnob, &header.humanizeCaption, &header.seedLockToggle, &header.zoomSlider, &header.laneHeightSlider, &header.hatAccentKnob, &header.hatAccentLockToggle })
                EXPECT_EQ (c->isVisible(), step.full) << step.caption;
            for (auto* c : std::initializer_list<juce::Component*> { &header.bpmLockToggle, &header.snapBox, &header.snapCaption, &header.snapStatusLabel, &header.generateButton })
                EXPECT_TRUE (c->isVisible()) << step.caption;
        }

        EXPECT_EQ (reported, (std::vector<Mode> { MainHeaderComponent::COMPACT, MainHeaderComponent::HIDDEN, MainHeaderComponent::FULL }));
        // A number that matches none of the modes gets a bare caption, and its next mode is FULL,
        // so the cycle cannot get stuck.
        EXPECT_EQ (MainHeaderComponent::advCaption (7), "ADV");
        EXPECT_EQ (MainHeaderComponent::nextMode (7), MainHeaderComponent::FULL);
    }

    // Every tick toggle of the bar, at a width where each one has its place, in the bar's own look.
    TEST_F (HeaderBar, EveryTickToggleShowsItsStateInItsBox)
    {
        header.setSize (1700, header.getPreferredHeight());
        std::vector<test::HeaderToggleCase> toggles;

        // Each reader captures its pointer by value, since the loop variable is gone by the time
        // the helper calls it.
        for (auto* toggle : { &header.playWithHostToggle, &header.syncToggle, &header.bpmLockToggle, &header.seedLockToggle, &header.hatAccentLockToggle })
            toggles.push_back ({ *toggle, [toggle]
                                 { return toggle->getToggleState(); } });

        test::expectHeaderTickTogglesShowTheirState (header, header, toggles, "header_tick_toggles_on");
    }

    TEST_F (HeaderBar, SettingTheCurrentModeChangesNothing)
    {
        // The odd bounds serve as a marker that a layout pass would overwrite. They survive the
        // first call because the mode is already FULL; the change to COMPACT replaces them.
        header.genreBox.setBounds (1, 2, 3, 4);
        header.setHeaderControlsMode (MainHeaderComponent::FULL);
        EXPECT_EQ (header.genreBox.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

        header.setHeaderControlsMode (MainHeaderComponent::COMPACT);
        EXPECT_NE (header.genreBox.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    }

    TEST_F (HeaderBar, ReferenceStatusShowsWhenItHasTextAndTheControlsAreShown)
    {
        header.setReferenceStatusText ("Reference: Classic 92 bpm");
        EXPECT_TRUE (header.referenceStatusLabel.isVisible());
        header.setReferenceStatusText ({});
        EXPECT_FALSE (header.referenceStatusLabel.isVisible());

        // The label needs both a text and a shown controls row. A text set while HIDDEN is kept,
        // so it appears once COMPACT brings the row back, without a second call.
        header.setHeaderControlsMode (MainHeaderComponent::HIDDEN);
        header.setReferenceStatusText ("Reference: Classic 92 bpm");
        EXPECT_FALSE (header.referenceStatusLabel.isVisible());
        header.setHeaderControlsMode (MainHeaderComponent::COMPACT);
        EXPECT_TRUE (header.referenceStatusLabel.isVisible());
        EXPECT_GT (header.referenceStatusLabel.getWidth(), 100);
    }

    TEST_F (HeaderBar, PlayButtonReportsWhatAClickAsksFor)
    {
        std::vector<bool> requests;
        header.onPlayToggled = [&requests] (bool play)
        { requests.push_back (play); };

        // A click asks for the opposite of the state last given to setPlayState: true while
        // stopped, false while playing. Exactly three requests also means that setPlayState sends
        // none itself.
        test::click (header.playButton);
        header.setPlayState (true);
        EXPECT_EQ (header.playButton.getButtonText(), "Stop");
        EXPECT_EQ (header.playButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff623636));
        test::click (header.playButton);
        header.setPlayState (false);
        test::click (header.playButton);

        EXPECT_EQ (requests, (std::vector<bool> { true, false, true }));
    }

    TEST_F (HeaderBar, ButtonsFireTheirCallbacksAndEmptyOnesAreSkipped)
    {
        std::vector<juce::String> fired;
        header.onGenerate = [&fired]
        { fired.push_back ("generate"); };
        header.onJumpToEnd = [&fired]
        { fired.push_back ("end"); };
        header.onStepBackward = [&fired]
        { fired.push_back ("back"); };
        header.onDragFullClicked = [&fired]
        { fired.push_back ("drag click"); };

        test::click (header.generateButton);
        test::click (header.jumpToEndButton);
        test::click (header.stepBackwardButton);
        // Calling an empty std::function throws, so the header has to test a callback before it
        // uses it.
        test::click (header.mutateButton); // no callback
        // The drag button's hooks are invoked directly in place of a simulated mouse drag. The
        // header must have connected both, even where the owner's callback behind one is not set.
        header.dragFullButton.onPlainClick();
        header.dragFullButton.onDragStarted(); // no callback

        EXPECT_EQ (fired, (std::vector<juce::String> { "generate", "end", "back", "drag click" }));
    }

    TEST_F (HeaderBar, SnapPlaybackViewScaleAndPlayWithHost)
    {
        std::vector<int> snaps, playbacks;
        std::vector<std::pair<float, float>> scales;
        std::vector<bool> hostPlay;
        header.onSnapChanged = [&snaps] (int id)
        { snaps.push_back (id); };
        header.onPlaybackModeChanged = [&playbacks] (int id)
        { playbacks.push_back (id); };
        header.onViewScaleChanged = [&scales] (float zoom, float lane)
        { scales.emplace_back (zoom, lane); };
        header.onPlayWithHostChanged = [&hostPlay] (bool on)
        { hostPlay.push_back (on); };

        EXPECT_EQ (header.snapBox.getText(), "1/16");
        EXPECT_EQ (header.snapStatusLabel.getText(), "Snap: 1/16");
        // Ids are not positions: the box has 12 items, yet 13 is a valid id. sendNotificationSync
        // runs the handler before the call returns, so the label and the recorded ids can be
        // checked at once, without a message loop.
        header.snapBox.setSelectedId (13, juce::sendNotificationSync);
        EXPECT_EQ (header.snapStatusLabel.getText(), "Snap: 1/8T");
        header.snapBox.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (header.snapStatusLabel.getText(), "Snap: Adaptive");
        EXPECT_EQ (snaps, (std::vector<int> { 13, 1 }));

        // The first line acts as the user and is reported; the setter is silent, so the list ends
        // with the single 2.
        header.playbackBox.setSelectedId (2, juce::sendNotificationSync);
        header.setPlaybackModeId (1);
        EXPECT_EQ (playbacks, (std::vector<int> { 2 }));

        header.laneHeightSlider.setValue (40.0, juce::sendNotificationSync);
        // ASSERT leaves the test here if nothing was reported, since reading scales[0] from an
        // empty vector is undefined. Moving one slider reports both values, with the untouched
        // zoom going along as 1.0.
        ASSERT_EQ (scales.size(), 1u);
        EXPECT_FLOAT_EQ (scales[0].first, 1.0f);
        EXPECT_FLOAT_EQ (scales[0].second, 40.0f);

        test::click (header.playWithHostToggle);
        header.setPlayWithHost (false);
        EXPECT_EQ (hostPlay, (std::vector<bool> { true }));
        EXPECT_FALSE (header.playWithHostToggle.getToggleState());
    }

    TEST_F (HeaderBar, InitialChoices)
    {
        EXPECT_EQ (header.tempoModeBox.getText(), "Auto");
        EXPECT_EQ (header.playbackBox.getText(), "Play Flag");
        // JUCE returns id 0 when a combo box has nothing selected, so genre and bars start without
        // a choice. The substyle box already holds six entries before a genre is picked.
        EXPECT_EQ (header.genreBox.getSelectedId(), 0);
        EXPECT_EQ (header.barsBox.getSelectedId(), 0);
        EXPECT_EQ (header.substyleBox.getNumItems(), 6);
        EXPECT_EQ (header.snapBox.getNumItems(), 12);
        EXPECT_DOUBLE_EQ (header.zoomSlider.getValue(), 1.0);
        EXPECT_DOUBLE_EQ (header.laneHeightSlider.getValue(), 30.0);
        EXPECT_FALSE (header.maximiseButton.isVisible());
        EXPECT_EQ (header.versionLabel.getText(), "KestrinDrumGenerator 0.004V");
        EXPECT_EQ (header.bpmSlider.getTextValueSuffix(), " BPM");
        EXPECT_DOUBLE_EQ (header.seedSlider.getMaximum(), 999999.0);
    }

    TEST_F (HeaderBar, KnobTextsAndNumericEntry)
    {
        // Swing shows one decimal and a percent sign, density two decimals. Reading drops the unit
        // again, so a text typed as shown gives its number back.
        EXPECT_EQ (header.swingKnob.getTextFromValue (56.0), "56.0%");
        EXPECT_EQ (header.densityKnob.getTextFromValue (0.5), "0.50");
        EXPECT_DOUBLE_EQ (header.swingKnob.getValueFromText ("62%"), 62.0);
        EXPECT_EQ (header.swingKnob.displayName, "Swing");

        struct Case
        {
            const char* text;
            double value;
        };

        // Parsing keeps a leading minus and the decimals, ignores what follows the number and
        // gives 0 where there is none.
        for (const auto& c : { Case { "62%", 62.0 }, Case { "no digits", 0.0 }, Case { "-1.5 dB", -1.5 }, Case { "", 0.0 }, Case { "0.75x", 0.75 } })
            EXPECT_DOUBLE_EQ (MainHeaderComponent::parseNumericText (c.text), c.value) << c.text;

        // A moved knob rewrites its read-out.
        header.velocityKnob.setValue (0.37, juce::sendNotificationSync);
        EXPECT_EQ (header.velocityReadout.getText(), "0.37");
    }

    TEST_F (HeaderBar, HatAccentDensityIsShownWithoutFiringAndLockDisablesTheKnob)
    {
        int handlerCalls = 0;
        // This assignment replaces any handler the knob had, and the count must stay at 0. The
        // read-out below therefore has to be written by setHatAccentDensity itself, not by a
        // reaction to the knob.
        header.hatAccentKnob.onValueChange = [&handlerCalls]
        { ++handlerCalls; };

        // 3.5 is above the knob's range and is held at 2.0. The read-out prints the held value,
        // not the one passed in.
        header.setHatAccentDensity (3.5f, false);
        EXPECT_DOUBLE_EQ (header.hatAccentKnob.getValue(), 2.0);
        EXPECT_EQ (header.hatAccentReadout.getText(), "2.00");
        EXPECT_TRUE (header.hatAccentKnob.isEnabled());
        EXPECT_FALSE (header.hatAccentLockToggle.getToggleState());

        header.setHatAccentDensity (0.4f, true);
        EXPECT_FALSE (header.hatAccentKnob.isEnabled());
        EXPECT_TRUE (header.hatAccentLockToggle.getToggleState());
        EXPECT_EQ (handlerCalls, 0);
    }

    TEST_F (HeaderBar, BpmLockAndMaximise)
    {
        header.setBpmSliderLocked (true);
        EXPECT_FALSE (header.bpmSlider.isEnabled());
        // 0.55 x 255 = 140.25 is kept as 140, and 140 / 255 is about 0.549, hence a tolerance and
        // not an exact comparison.
        EXPECT_NEAR (header.bpmSlider.getAlpha(), 0.55f, 0.005f); // stored as a byte
        header.setBpmSliderLocked (false);
        EXPECT_TRUE (header.bpmSlider.isEnabled());
        EXPECT_FLOAT_EQ (header.bpmSlider.getAlpha(), 1.0f);

        header.setMaximiseButtonVisible (true);
        header.setMaximisedState (true);
        EXPECT_EQ (header.maximiseButton.getButtonText(), "Restore");
        EXPECT_GE (header.maximiseButton.getWidth(), 50);
        header.setMaximisedState (false);
        EXPECT_EQ (header.maximiseButton.getButtonText(), "Max");
    }

    TEST (HeaderSnapshot, ThreeModes)
    {
        using Mode = MainHeaderComponent::HeaderControlsMode;

        for (const auto& [mode, name] : { std::pair { MainHeaderComponent::FULL, "full" }, { MainHeaderComponent::COMPACT, "compact" }, { MainHeaderComponent::HIDDEN, "hidden" } })
        {
            // A new header for each mode keeps the cases independent. The mode goes in before
            // setSize, as the preferred height is 128, 114 or 58 depending on it.
            MainHeaderComponent header;
            header.setHeaderControlsMode (static_cast<Mode> (mode));
            header.setSize (1436, header.getPreferredHeight());
            header.genreBox.setSelectedId (1, juce::dontSendNotification);
            header.barsBox.setSelectedId (3, juce::dontSendNotification);
            header.substyleBox.setSelectedId (1, juce::dontSendNotification);
            header.bpmSlider.setValue (92.0, juce::dontSendNotification);
            header.setReferenceStatusText ("Reference: 2 Style Lab patterns");
            const auto image = test::renderSnapshot (header, juce::String ("header-") + name);

            // The bar's body, its amber top line and the Generate button's orange, away from text.
            EXPECT_TRUE (test::pixelNear (image, header.getWidth() / 2, header.getHeight() - 4, juce::Colour (0xff14161a), 8)) << name;
            // Comparing red with blue tests the hue of the line, so its exact shade may change
            // without failing the test.
            const auto line = image.getPixelAt (header.getWidth() / 2, 0);
            EXPECT_GT (line.getRed(), line.getBlue() + 10) << name;
            const auto generate = header.generateButton.getBounds();
            EXPECT_TRUE (test::pixelNear (image, generate.getX() + 4, generate.getCentreY(), juce::Colour (0xffe89942), 40)) << name;
        }
    }

    namespace
    {
        // Every text of the header's shown children against the box it is drawn in, with the font it is
        // drawn with; returns the ones that do not fit, as "text (needs/has)".
        juce::StringArray textsThatDoNotFit (MainHeaderComponent& header)
        {
            test::TextFit fit;

            // The box holds one genre's names at a time, so its current items could miss a longer
            // name of another genre. All four lists are joined and measured against the box in
            // place of its items.
            juce::StringArray substyles;
            for (const auto& names : { dustgrooveSubstyleNames(), rapSubstyleNames(), trapSubstyleNames(), drillSubstyleNames() })
                substyles.addArray (names);

            for (auto* child : test::shownChildren (header))
            {
                // Each kind of control has its own check for the text it draws. A child of a kind
                // without a branch here is passed over, so a new kind of control that shows text
                // needs a branch of its own.
                if (auto* label = dynamic_cast<juce::Label*> (child))
                {
                    fit.checkLabel (*label);
                }
                else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                {
                    fit.checkToggle (*toggle);
                }
                else if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    fit.checkTextButton (*button);
                }
                else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                {
                    juce::StringArray items;
                    for (int i = 0; i < box->getNumItems(); ++i)
                        items.add (box->getItemText (i));

                    // Every genre's names, which the editors put in.
                    fit.checkComboItems (*box, box == &header.substyleBox ? substyles : items);
                }
                else if (auto* slider = dynamic_cast<juce::Slider*> (child))
                {
                    // A slider draws its value in a Label that is the slider's child, not the
                    // header's, so it has to be looked up one level down. A slider without a value
                    // box adds nothing.
                    for (auto* part : slider->getChildren())
                        if (auto* valueBox = dynamic_cast<juce::Label*> (part))
                            fit.checkLabel (*valueBox);
                }
            }

            return fit.cut;
        }

        // The shown children that are not whole inside the header, or that lie over another one.
        juce::StringArray controlsCutOrCovered (MainHeaderComponent& header)
        {
            juce::StringArray faults;
            const auto shown = test::shownChildren (header);

            for (int i = 0; i < shown.size(); ++i)
            {
                const auto bounds = shown[i]->getBounds();

                if (! header.getLocalBounds().contains (bounds))
                    faults.add ("outside: " + bounds.toString());

                // j stays below i, so each pair is compared once and no control with itself.
                // Sharing an edge is allowed: a box that ends at x = 100 does not intersect one
                // that starts there.
                for (int j = 0; j < i; ++j)
                    if (bounds.intersects (shown[j]->getBounds()))
                        faults.add ("overlap: " + bounds.toString() + " / " + shown[j]->getBounds().toString());
            }

            return faults;
        }

        // A header showing the widest values: a three-digit tempo, the longest substyle, a six-digit seed,
        // the widest snap choice.
        void showWidestValues (MainHeaderComponent& header)
        {
            // Combo boxes and plain sliders show their own value, so most are set silently. The
            // knobs and the snap box notify at once because their texts stand in separate labels
            // that the header rewrites in response; set silently, those labels would keep their
            // former texts and the fit check would measure the wrong ones.
            header.genreBox.setSelectedId (1, juce::dontSendNotification);
            header.substyleBox.setSelectedId (5, juce::dontSendNotification); // "RussianUnderground"
            header.barsBox.setSelectedId (5, juce::dontSendNotification);
            header.bpmSlider.setValue (180.0, juce::dontSendNotification);
            header.seedSlider.setValue (999999.0, juce::dontSendNotification);
            header.outputSlider.setValue (1.5, juce::dontSendNotification);
            header.zoomSlider.setValue (0.25, juce::dontSendNotification);
            header.swingKnob.setValue (75.0, juce::sendNotificationSync);
            header.densityKnob.setValue (1.0, juce::sendNotificationSync);
            header.hatAccentKnob.setValue (1.5, juce::sendNotificationSync);
            header.snapBox.setSelectedId (1, juce::sendNotificationSync); // "Snap: Adaptive"
        }
    } // namespace

    // The compact editor's header is 1436 px wide at its default size and 1156 px at its minimum; the
    // full editor's is 1460 design units at its default size (1280 x 760) and 1329 at its minimum
    // (760 x 440). In every density at these widths, every control is whole inside the header and
    // apart from the others, and every caption, toggle, button, choice and value reads in full.
    // FULL shows its own row from 1433 px on; narrower, it takes the compact arrangement.
    TEST (HeaderTexts, EveryControlIsWholeAndReadsInFullAtBothEditorsSizes)
    {
        struct Case
        {
            MainHeaderComponent::HeaderControlsMode mode;
            int width;
            bool fullRow;
        };

        // 1436 and 1432 lie on either side of the 1433 px limit. At 1432, 1329 and 1156 the mode
        // is still FULL, but fullRow is false because its own knobs have no place.
        const Case cases[] = {
            { MainHeaderComponent::COMPACT, 1436, false },
            { MainHeaderComponent::COMPACT, 1156, false },
            { MainHeaderComponent::HIDDEN, 1156, false },
            { MainHeaderComponent::FULL, 1436, true },
            { MainHeaderComponent::FULL, 1432, false },
            { MainHeaderComponent::FULL, 1156, false },
            { MainHeaderComponent::FULL, 1460, true },
            { MainHeaderComponent::FULL, 1329, false },
            { MainHeaderComponent::COMPACT, 1329, false },
            { MainHeaderComponent::HIDDEN, 1460, false },
            { MainHeaderComponent::HIDDEN, 1329, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.mode) + " at " + juce::String (c.width));
            MainHeaderComponent header;
            // The maximise button makes the right block 56 px wider, so leaving it off at these
            // widths would test an easier layout than the full editor has.
            header.setMaximiseButtonVisible (c.width == 1460 || c.width == 1329); // the full editor's widths
            header.setHeaderControlsMode (c.mode);
            header.setSize (c.width, header.getPreferredHeight());
            header.setVisible (true);
            showWidestValues (header);

            // Confirms that the notification reached the read-out; otherwise the fit check could
            // pass on a shorter text.
            EXPECT_EQ (header.swingReadout.getText(), "75.0%");
            EXPECT_EQ (header.hatAccentKnob.isVisible(), c.fullRow);
            EXPECT_EQ (header.velocityKnob.isVisible(), c.fullRow);
            EXPECT_EQ (header.playbackBox.isVisible(), c.mode != MainHeaderComponent::HIDDEN);
            // Comparing the joined list with an empty string makes a failure print the offending
            // texts; the next check does the same for boxes.
            EXPECT_EQ (textsThatDoNotFit (header).joinIntoString ("; "), juce::String());
            EXPECT_EQ (controlsCutOrCovered (header).joinIntoString ("; "), juce::String());
        }

        // Growing back to its full width brings FULL's own controls back.
        MainHeaderComponent header;
        // Resizing alone decides here which controls are placed. The mode is not set again and
        // stays FULL throughout, as the button's caption confirms.
        header.setSize (1329, 128);
        EXPECT_FALSE (header.hatAccentLockToggle.isVisible());
        header.setSize (1460, 128);
        EXPECT_TRUE (header.hatAccentLockToggle.isVisible());
        EXPECT_EQ (header.advButton.getButtonText(), "ADV:FULL");

        MainHeaderComponent compact;
        compact.setHeaderControlsMode (MainHeaderComponent::COMPACT);
        compact.setSize (1156, compact.getPreferredHeight());
        showWidestValues (compact);
        test::renderSnapshot (compact, "header-compact-1156");
    }

    // A parameter attachment puts the parameter's own text function on the knob; the read-out keeps the
    // header's texts, "%" included.
    TEST (HeaderTexts, SwingReadoutKeepsItsPercentWhenTheKnobsTextFunctionIsReplaced)
    {
        MainHeaderComponent header;
        // The replacement gives a bare "62.0", so a read-out of "62.0%" proves that the header
        // formats the label itself and does not take the knob's text.
        header.swingKnob.textFromValueFunction = [] (double value)
        { return juce::String (value, 1); };
        header.swingKnob.setValue (62.0, juce::sendNotificationSync);
        EXPECT_EQ (header.swingReadout.getText(), "62.0%");
        // This setter fills its label without a knob notification, a second path to a read-out
        // that has to keep the header's format, here two decimals.
        header.setHatAccentDensity (1.5f, false);
        EXPECT_EQ (header.hatAccentReadout.getText(), "1.50");
    }
} // namespace dsg
