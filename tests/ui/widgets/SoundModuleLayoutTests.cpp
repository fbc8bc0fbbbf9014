/*
 * Pins the pixel results of computeLayout(), which turns panel size, focused stage, expanded card
 * and requested scroll offset into rectangles and visibility flags. Cards, slots and dials are in
 * content coordinates, starting at 0, 0 inside the viewport, while header, tab strip, viewport and
 * scroll bar are in panel coordinates. The remaining tests cover the helpers that work on a
 * finished layout, such as hit tests, coordinate conversion and wheel steps. Changing a margin or
 * row height in the layout moves many of these numbers together.
 */
#include "ui/widgets/SoundModuleLayout.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace sound_layout;
    using Rect = juce::Rectangle<int>;

    TEST (SoundModuleLayout, OverviewAt900x700)
    {
        const auto layout = computeLayout (900, 700, noStage, noCard, 0);

        EXPECT_EQ (layout.headerArea, Rect (14, 14, 872, 92));
        EXPECT_EQ (layout.tabStripArea, Rect (14, 644, 872, 42));
        // The height left between header and tabs: 106 + 12 = 118 at the top, 644 - 10 = 634 at
        // the bottom. The width gives up 16 px for the scroll bar and its gap even while the bar
        // is hidden.
        EXPECT_EQ (layout.viewportArea, Rect (14, 118, 856, 516));
        // The cards end at 296, but the content is at least as high as the viewport.
        EXPECT_EQ (layout.contentHeight, 516);
        EXPECT_FALSE (layout.scrollBarVisible);

        // Two columns of (856 - 10) / 2 = 423 px, and rows 92 + 10 = 102 px apart.
        const Rect cards[] = { { 0, 0, 423, 92 }, { 433, 0, 423, 92 }, { 0, 102, 423, 92 }, { 433, 102, 423, 92 }, { 0, 204, 423, 92 }, { 433, 204, 423, 92 } };
        // Row by row, left card first, matching the rectangles above.
        const int order[] = { eqCard, compCard, stereoCard, reverbCard, monstaCard, transientCard };

        for (size_t i = 0; i < 6; ++i)
        {
            const auto& card = layout.cardLayout (order[i]);
            EXPECT_EQ (card.card, cards[i]) << order[i];
            EXPECT_EQ (card.header, Rect (cards[i].getX() + 14, cards[i].getY() + 10, 395, 24));
            // 92 less 10 above, 24 of header, 6 of gap and 10 below.
            EXPECT_EQ (card.body.getHeight(), 42);
        }

        // Only the head groups show; no dial and no detail child is visible.
        for (auto visible : layout.dialVisible)
            EXPECT_FALSE (visible);
        for (auto slot : { eqTitle, eqSubtitle, eqActiveButton, stereoTitle, compTitle, compSubtitle, powerButton, reverbTitle, monstaTitle, transientTitle })
            EXPECT_TRUE (layout.slotVisible[static_cast<size_t> (slot)]) << slot;
        for (auto slot : { eqBandCombo, eqFocusLine, monoSafeButton, compOrderCombo, chaosButton, smoothButton, limitButton })
            EXPECT_FALSE (layout.slotVisible[static_cast<size_t> (slot)]) << slot;
    }

    // Walks down the expanded card: a row of captions and combos, the focus and range lines, the
    // display, then three dials. All of it must stay within the body, x 14 to 409 and y 40 to 214.
    TEST (SoundModuleLayout, EqCardExpandedInTheOverview)
    {
        const auto layout = computeLayout (900, 700, noStage, eqCard, 0);
        const auto slot = [&layout] (Slot s)
        { return layout.slots[static_cast<size_t> (s)]; };

        EXPECT_EQ (layout.cardLayout (eqCard).card, Rect (0, 0, 423, 224));
        EXPECT_EQ (layout.cardLayout (eqCard).body, Rect (14, 40, 395, 174));
        EXPECT_EQ (slot (eqOrderCaption), Rect (14, 40, 48, 22));
        EXPECT_EQ (slot (eqOrderCombo), Rect (62, 40, 68, 22));
        EXPECT_EQ (slot (eqBandCaption), Rect (136, 40, 42, 22));
        EXPECT_EQ (slot (eqBandCombo), Rect (178, 40, 102, 22));
        EXPECT_EQ (slot (eqShapeCaption), Rect (286, 40, 48, 22));
        // The last combo takes what is left of the row: 409 - 334 = 75.
        EXPECT_EQ (slot (eqShapeCombo), Rect (334, 40, 75, 22));
        EXPECT_EQ (slot (eqFocusLine), Rect (14, 68, 126, 16));
        EXPECT_EQ (slot (eqRangeLine), Rect (140, 68, 269, 16));
        EXPECT_EQ (layout.eqDisplayArea, Rect (14, 90, 395, 92));

        const auto& freq = layout.dials[eqFreq];
        EXPECT_EQ (freq.readout, Rect (65, 190, 76, 18));
        EXPECT_EQ (freq.caption, Rect (18, 190, 47, 18));
        // The dial gets the height that remains under its caption row, 214 - 210 = 4 px.
        EXPECT_EQ (freq.dial, Rect (18, 210, 123, 4));
        EXPECT_EQ (layout.dials[eqGain].caption.getX(), 149);
        EXPECT_EQ (layout.dials[eqQ].caption.getX(), 281);
        // The three columns have edges at 14, 145, 277 and 409 with 4 px inset on each side.
        // Rounding makes the last one 132 px wide, so it holds 124 px where the first holds 123.
        EXPECT_EQ (layout.dials[eqQ].caption.getWidth() + layout.dials[eqQ].readout.getWidth(), 124);

        // The card grew from 92 to 224 px, so those below it in the column move down by 132: 102
        // to 234 and 204 to 336.
        EXPECT_EQ (layout.cardLayout (stereoCard).card.getY(), 234);
        EXPECT_EQ (layout.cardLayout (monstaCard).card.getY(), 336);
        EXPECT_TRUE (layout.dialVisible[eqFreq]);
        EXPECT_FALSE (layout.dialVisible[pan]);
    }

    // A focused stage gets a single card across the whole content width. Its 636 px exceed the 516
    // px viewport, so the scroll bar appears; the other cards become empty.
    TEST (SoundModuleLayout, EqStageFocusedScrolls)
    {
        const auto layout = computeLayout (900, 700, eqStage, noCard, 0);
        EXPECT_EQ (layout.contentHeight, 636);
        EXPECT_TRUE (layout.scrollBarVisible);
        EXPECT_EQ (layout.scrollBarBounds, Rect (876, 118, 10, 516));
        EXPECT_EQ (layout.cardLayout (eqCard).card, Rect (0, 0, 856, 636));
        EXPECT_EQ (layout.cardLayout (eqCard).header, Rect (16, 14, 824, 28));
        EXPECT_EQ (layout.cardLayout (eqCard).body, Rect (16, 50, 824, 572));
        EXPECT_TRUE (layout.cardLayout (compCard).card.isEmpty());
        EXPECT_FALSE (layout.slotVisible[compTitle]);
    }

    TEST (SoundModuleLayout, StereoFocusShowsTheExtraDialsOnlyThere)
    {
        EXPECT_TRUE (computeLayout (900, 700, stereoStage, noCard, 0).dialVisible[lowCenter]);
        EXPECT_FALSE (computeLayout (900, 700, noStage, stereoCard, 0).dialVisible[lowCenter]);
        EXPECT_TRUE (computeLayout (900, 700, noStage, stereoCard, 0).dialVisible[focus]);

        // The compressor subtitle gives way to the expanded card's controls, but not in its focus.
        EXPECT_FALSE (computeLayout (900, 700, noStage, compCard, 0).slotVisible[compSubtitle]);
        EXPECT_TRUE (computeLayout (900, 700, compStage, noCard, 0).slotVisible[compSubtitle]);
    }

    // The largest offset is content less viewport, 492 - 316 = 176, so a request for 1000 ends
    // there.
    TEST (SoundModuleLayout, ScrollOffsetIsClampedAndWheelStepsRound)
    {
        const auto layout = computeLayout (900, 500, noStage, compCard, 1000);
        EXPECT_EQ (layout.viewportArea.getHeight(), 316);
        EXPECT_EQ (layout.contentHeight, 250 + 104 + 104 + 34);
        EXPECT_TRUE (layout.scrollBarVisible);
        EXPECT_EQ (layout.scrollOffset, 176);

        // Turning the wheel down gives a positive delta, as the offset grows downwards. A notched
        // step is 160 px per unit, a smooth one 90.
        EXPECT_EQ (wheelScrollDelta (-1.0f, false), 160);
        EXPECT_EQ (wheelScrollDelta (1.0f, false), -160);
        // Smooth steps are rounded to whole pixels, so a very small movement such as 0.36 px does
        // not scroll.
        EXPECT_EQ (wheelScrollDelta (0.25f, true), -22); // -22.5, half to even
        EXPECT_EQ (wheelScrollDelta (0.004f, true), 0);
    }

    TEST (SoundModuleLayout, TabStrip)
    {
        const auto layout = computeLayout (900, 700, noStage, noCard, 0);
        const auto tab = [&layout] (Slot s)
        { return layout.slots[static_cast<size_t> (s)]; };
        const auto innerWidth = 872 - 24;
        // Five gaps of 8 px take 40, and integer division makes (848 - 40) / 6 = 134. The last tab
        // absorbs the remainder, so the row ends flush with the inner edge.
        const auto tabWidth = (innerWidth - 40) / 6;
        EXPECT_EQ (tab (compTab), Rect (26, 652, tabWidth, 26));
        EXPECT_EQ (tab (reverbTab).getX(), 26 + tabWidth + 8);
        EXPECT_EQ (tab (stereoTab).getRight(), 26 + innerWidth);

        // 200 px: inner width 176, tabs of 22 and the last one takes the rest (26).
        const auto narrow = computeLayout (228, 700, noStage, noCard, 0);
        EXPECT_EQ (narrow.slots[eqTab].getWidth(), 22);
        EXPECT_EQ (narrow.slots[stereoTab].getWidth(), 26);
    }

    // Points are given from the viewport corner at 14, 118. With the offset at 0 that corner is
    // also the content origin.
    TEST (SoundModuleLayout, HitTestsOfCardsAndHeaders)
    {
        const auto layout = computeLayout (900, 700, noStage, noCard, 0);
        const auto vx = layout.viewportArea.getX(), vy = layout.viewportArea.getY();

        EXPECT_EQ (cardHeaderAt (layout, noStage, { vx + 20, vy + 15 }), eqCard);
        EXPECT_EQ (cardAt (layout, noStage, { vx + 20, vy + 80 }), eqCard);
        EXPECT_EQ (cardHeaderAt (layout, noStage, { vx + 20, vy + 80 }), noCard);
        EXPECT_EQ (cardAt (layout, noStage, { vx + 440, vy + 110 }), reverbCard);
        EXPECT_EQ (cardAt (layout, noStage, { vx + 428, vy + 10 }), noCard); // the gap between columns
        EXPECT_EQ (cardAt (layout, noStage, { 5, 5 }), noCard);
        // Same point and layout as the hit above, but with a stage focused no card is reported.
        EXPECT_EQ (cardAt (layout, eqStage, { vx + 20, vy + 80 }), noCard);

        EXPECT_EQ (layout.contentAreaToPanel ({ 10, 20, 30, 40 }), Rect (24, 138, 30, 40));
        EXPECT_TRUE (layout.contentAreaToPanel ({}).isEmpty());
    }

    // Plain subtraction would go below zero here: at a height of 160 the fixed parts alone need
    // 184 px, giving a viewport of -24.
    TEST (SoundModuleLayout, TinyPanelsGetEmptyRectanglesNeverNegativeOnes)
    {
        for (const auto& [w, h] : { std::pair { 0, 0 }, { 40, 40 }, { 120, 160 } })
        {
            for (int stage = 0; stage <= 6; ++stage)
            {
                // Stage 0 is the overview, the one case where a card can be expanded, so the EQ
                // card's many slots are tried there.
                const auto layout = computeLayout (w, h, stage, stage == 0 ? eqCard : noCard, 0);

                for (const auto& r : layout.slots)
                    EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << w << "x" << h;
                for (const auto& d : layout.dials)
                    EXPECT_TRUE (d.dial.getWidth() >= 0 && d.dial.getHeight() >= 0 && d.caption.getWidth() >= 0) << w << "x" << h;
            }
        }
    }
} // namespace dsg
