/*
 * Sends mouse events to a real panel through the fixture and checks what they change: expanded
 * card, focused stage, dragged and hovered band, scroll offset. The fixture also records the edits
 * and counts gesture begins and ends. Positions are taken from the panel's current layout just
 * before use, since expanding a card or focusing a stage moves the targets. The last test turns to
 * spectrum updates and counts the repaints they cause.
 */
#include "ui/widgets/SoundModulePanelTestSupport.h"

namespace dsg
{
    using namespace sound_layout;
    using SoundModuleMouse = test::SoundModulePanelFixture;

    namespace
    {
        // Converts an offset from a card's top left corner to panel coordinates. The layout is
        // read on each call, so it stays right after another card has expanded and pushed this one
        // down.
        juce::Point<int> inCard (const SoundModuleComponent& panel, int card, int dx, int dy)
        {
            const auto& layout = panel.getLayout();
            return layout.contentAreaToPanel (layout.cardLayout (card).card).getPosition() + juce::Point<int> (dx, dy);
        }
    } // namespace

    TEST_F (SoundModuleMouse, CardHeadersAndBodiesExpandAndCollapseCards)
    {
        // The press alone toggles the card; no release is needed.
        pressAt (inCard (panel, compCard, 40, 20)); // header row
        EXPECT_EQ (panel.getExpandedCard(), compCard);
        pressAt (inCard (panel, compCard, 40, 20));
        EXPECT_EQ (panel.getExpandedCard(), noCard);

        pressAt (inCard (panel, reverbCard, 60, 70)); // body of a collapsed card
        EXPECT_EQ (panel.getExpandedCard(), reverbCard);
        pressAt (inCard (panel, monstaCard, 60, 70)); // another card's body expands that one
        EXPECT_EQ (panel.getExpandedCard(), monstaCard);

        // A dial inside the expanded card never toggles it; its empty corner counts as the card.
        const auto& dryDial = panel.getDial (dry);
        // The event goes to the panel, so the dial's centre is first converted from the dial's own
        // coordinates.
        pressAt (panel.getLocalPoint (&dryDial, dryDial.getLocalBounds().getCentre()));
        EXPECT_EQ (panel.getExpandedCard(), monstaCard);
        pressAt (panel.getLocalPoint (&dryDial, juce::Point<int> (1, 1)));
        EXPECT_EQ (panel.getExpandedCard(), noCard);
    }

    TEST_F (SoundModuleMouse, EqDisplayPressesDragDotsWithOneGesture)
    {
        panel.toggleExpandedCard (eqCard);
        const auto display = panel.getLayout().contentAreaToPanel (panel.getLayout().eqDisplayArea);

        // Inside the display but away from every dot: no collapse, no drag.
        pressAt ({ display.getX() + 20, display.getY() + 4 });
        EXPECT_EQ (panel.getExpandedCard(), eqCard);
        EXPECT_EQ (panel.getDraggingBand(), -1);
        releaseAt ({ display.getX() + 20, display.getY() + 4 });
        // A release without a drag must not end a gesture that was never begun.
        EXPECT_EQ (gestureEnds, 0);

        // Pressing a dot does several things at once: it starts the drag, opens the gesture,
        // selects the band in the combo and highlights it.
        pressAt (dotInPanel (4));
        EXPECT_EQ (panel.getDraggingBand(), 4);
        EXPECT_EQ (gestureBegins, 1);
        EXPECT_EQ (panel.getCombo (eqBandCombo).getText(), "ATTACK");
        EXPECT_EQ (panel.getHoveredBand(), 4);

        const auto plot = eq_display::plotArea (panel.getLayout().eqDisplayArea);
        dragTo (contentToPanel ({ plot.getX() + plot.getWidth() / 2, plot.getY() }));
        const auto& band = lastEdit().eq.bands[4];
        // Dragging a dot also switches its band on, so the move has an effect on the sound.
        EXPECT_TRUE (band.enabled);
        EXPECT_FLOAT_EQ (band.freqHz, 2000.0f); // 632 Hz at the middle, clamped into 2..5 kHz
        EXPECT_NEAR (band.gainDb, 10.0f, 1.0e-5f); // the plot top gives the top of the gain range
        EXPECT_EQ (lastEdit().eq.selectedBand, 4);

        // The release counts wherever the pointer is, even far outside the display; otherwise the
        // gesture would stay open.
        releaseAt ({ 0, 0 });
        EXPECT_EQ (gestureEnds, 1);
        EXPECT_EQ (panel.getDraggingBand(), -1);
    }

    // Band 0 has a cut shape, for which the vertical position sets Q and the gain stays at 0.
    TEST_F (SoundModuleMouse, CutShapesDragFrequencyAndQ)
    {
        panel.toggleExpandedCard (eqCard);
        pressAt (dotInPanel (0));
        ASSERT_EQ (panel.getDraggingBand(), 0);

        const auto plot = eq_display::plotArea (panel.getLayout().eqDisplayArea);
        // 30 px beyond the plot's corner is treated as the corner itself.
        dragTo (contentToPanel ({ plot.getX() - 30, plot.getBottom() + 30 }));
        const auto& band = lastEdit().eq.bands[0];
        EXPECT_EQ (band.shape, 0);
        EXPECT_FLOAT_EQ (band.freqHz, 25.0f); // 20 Hz at the far left, clamped into the band's range
        EXPECT_NEAR (band.q, 0.3f, 1.0e-5f); // the plot bottom gives the bottom of the Q range
        EXPECT_FLOAT_EQ (band.gainDb, 0.0f);
        releaseAt ({ 0, 0 });
    }

    // The snare lane is missing from the option list, which makes the target invalid. Without a
    // drag there must be no gesture either, neither begin nor end.
    TEST_F (SoundModuleMouse, AnInvalidTargetStillExpandsCardsButStartsNoDrag)
    {
        panel.setTargetState ({ { "All Tracks (Global)", {} } }, SoundModuleMouse::snareLane(), {});
        panel.toggleExpandedCard (eqCard);
        pressAt (dotInPanel (2));
        EXPECT_EQ (panel.getDraggingBand(), -1);
        EXPECT_EQ (gestureBegins, 0);
        releaseAt ({ 0, 0 });
        EXPECT_EQ (gestureEnds, 0);
    }

    TEST_F (SoundModuleMouse, HoverHighlightsDotsOnlyOverTheEqDisplay)
    {
        panel.setFocusedStage (eqStage);
        moveOver (dotInPanel (5));
        EXPECT_EQ (panel.getHoveredBand(), 5);
        // 5, 5 lies in the panel's outer margin, so leaving the display clears the highlight.
        moveOver ({ 5, 5 });
        EXPECT_EQ (panel.getHoveredBand(), -1);

        panel.setFocusedStage (compStage);
        moveOver ({ 400, 300 });
        EXPECT_EQ (panel.getHoveredBand(), -1);
        // The compressor stage has no EQ display, so no position can hit a band.
        EXPECT_EQ (panel.bandAt ({ 100, 100 }), -1);
    }

    // Stage focus and card expansion exclude each other: focusing collapses the open card, and
    // going back to the overview does not reopen it.
    TEST_F (SoundModuleMouse, TabsFocusAStageAndAClickOnTheFocusedTabReturnsToTheOverview)
    {
        panel.toggleExpandedCard (compCard);
        clickOn (eqTab);
        EXPECT_EQ (panel.getFocusedStage(), eqStage);
        EXPECT_TRUE (static_cast<bool> (panel.getButton (eqTab).getProperties()["selected"]));
        EXPECT_FALSE (panel.isCardExpanded (compCard));

        // The EQ stage has 636 - 516 = 120 px to scroll, so 100 is accepted unclamped. Changing
        // the stage starts again at the top.
        panel.setScrollOffset (100);
        EXPECT_EQ (panel.getScrollOffset(), 100);
        clickOn (stereoTab);
        EXPECT_EQ (panel.getFocusedStage(), stereoStage);
        EXPECT_EQ (panel.getScrollOffset(), 0);
        EXPECT_FALSE (static_cast<bool> (panel.getButton (eqTab).getProperties()["selected"]));

        clickOn (stereoTab);
        EXPECT_EQ (panel.getFocusedStage(), noStage);
        EXPECT_EQ (panel.getExpandedCard(), noCard);

        // Card clicks do nothing while a stage is focused.
        clickOn (reverbTab);
        panel.toggleExpandedCard (eqCard);
        EXPECT_EQ (panel.getExpandedCard(), noCard);
    }

    TEST_F (SoundModuleMouse, TheWheelScrollsOnlyContentTallerThanTheViewport)
    {
        panel.mouseWheelMove (test::hoverAt (panel, 400, 300), test::wheel (-1.0f));
        EXPECT_EQ (panel.getScrollOffset(), 0); // the overview fits into 900 x 700

        // The lower panel has a 316 px viewport for 492 px of content, so the offset can go up to
        // 176.
        panel.setSize (900, 500);
        panel.toggleExpandedCard (compCard);
        panel.mouseWheelMove (test::hoverAt (panel, 400, 300), test::wheel (-1.0f));
        EXPECT_EQ (panel.getScrollOffset(), 160);
        panel.mouseWheelMove (test::hoverAt (panel, 400, 300), test::wheel (-1.0f));
        // 160 + 160 = 320 is clamped to 176.
        EXPECT_EQ (panel.getScrollOffset(), 176);
        panel.mouseWheelMove (test::hoverAt (panel, 400, 300), test::wheel (0.25f, true));
        // A smooth step of 0.25 moves back by 22 px, 176 - 22 = 154.
        EXPECT_EQ (panel.getScrollOffset(), 154);

        EXPECT_TRUE (panel.getScrollBar().isVisible());
        // The bar has to follow wheel scrolling, or dragging it afterwards would start from an
        // outdated position.
        EXPECT_DOUBLE_EQ (panel.getScrollBar().getCurrentRangeStart(), 154.0);

        // The scroll bar drives the offset too.
        panel.getScrollBar().setCurrentRangeStart (20.4, juce::sendNotificationSync);
        // The bar works in doubles, the offset in whole pixels: 20.4 becomes 20.
        EXPECT_EQ (panel.getScrollOffset(), 20);
    }

    TEST_F (SoundModuleMouse, SpectrumRepaintsOnlyTheEqDisplayAndOnlyWhenItMoved)
    {
        panel.setFocusedStage (eqStage);
        // Kept as a reference, so the count read below is the live one and the later reset reaches
        // the recorder.
        auto& repaints = test::recordRepaints (panel);
        const auto display = panel.getLayout().contentAreaToPanel (panel.getLayout().eqDisplayArea);

        SpectrumSnapshot snapshot;
        snapshot.bands.fill (0.00005f);
        panel.setSpectrumSnapshot (snapshot); // within 0.0001 of silence
        EXPECT_EQ (repaints.count, 0);

        // The band values stay as they were; the change of the active flag is enough for a
        // repaint.
        snapshot.active = true;
        panel.setSpectrumSnapshot (snapshot);
        EXPECT_EQ (repaints.count, 1);
        // The display is cut to the panel's bounds, since nothing outside them can be repainted.
        EXPECT_EQ (repaints.areas.getBounds(), display.getIntersection (panel.getLocalBounds()));

        snapshot.bands[20] = 0.5f;
        panel.setSpectrumSnapshot (snapshot);
        EXPECT_EQ (repaints.count, 2);
        panel.setSpectrumSnapshot (snapshot);
        EXPECT_EQ (repaints.count, 2);

        // Without an EQ display nothing is repainted, but the values are kept for later.
        panel.setFocusedStage (compStage);
        // Switching the stage repaints the panel by itself, so the count starts again before the
        // update.
        repaints.count = 0;
        snapshot.level = 0.7f;
        panel.setSpectrumSnapshot (snapshot);
        EXPECT_EQ (repaints.count, 0);
        EXPECT_FLOAT_EQ (panel.getSpectrumSnapshot().level, 0.7f);
    }
} // namespace dsg
