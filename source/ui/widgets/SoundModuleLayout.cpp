/*
 * Works out the rectangles of the sound module panel from its size, focused stage, expanded card
 * and scroll offset, keeping no state between calls. computeLayout carves the fixed zones, derives
 * the content height, clamps the scroll offset against it, lays out the cards and then places the
 * children inside them through a Builder that writes into the one Layout being filled. Card
 * rectangles do not include the scroll offset; toContent and contentAreaToPanel apply it when a
 * point or area crosses between panel and content. The hit tests read a finished Layout, so they
 * need the one that is currently shown.
 */
#include "ui/widgets/SoundModuleLayout.h"

#include "ui/widgets/SoundModuleTexts.h"

#include <optional>

namespace dsg::sound_layout
{
    namespace
    {
        using Rect = juce::Rectangle<int>;

        constexpr int panelMargin = 14;
        constexpr int headerHeight = 92;
        constexpr int tabStripHeight = 42;
        constexpr int scrollBarWidth = 10;
        constexpr int scrollBarGap = 6;
        constexpr int cardGap = 10;
        constexpr int collapsedCardHeight = 92;
        constexpr int collapsedScrollHeight = 104;
        constexpr int overviewSpareHeight = 34;
        constexpr int eqFocusExtraHeight = 120;
        // Outgrows the fixed 120 px once the viewport is taller than about 666 px, where 18
        // percent of it exceeds 120.
        constexpr double eqFocusHeightFactor = 1.18;
        constexpr int readoutWidth = 76;
        constexpr int labelRowHeight = 18;

        // Height of each card expanded in the overview, and the room it claims in the scroll height.
        constexpr std::array<int, cardCount> expandedCardHeight { 224, 228, 210, 174, 162, 170 };
        // Both tables are indexed by card number - 1. The claims are 16 to 22 px larger than the
        // cards themselves, and 12 px larger for a collapsed card (104 against 92), which makes
        // room for the gaps between the rows.
        constexpr std::array<int, cardCount> expandedScrollHeight { 244, 250, 232, 192, 178, 192 };

        // The three cut helpers shrink the rectangle they are given and return the removed strip,
        // so the order of calls decides who gets space first. A negative amount counts as 0, and
        // JUCE limits a too large one to what is left, so a cramped panel yields empty strips
        // instead of overlapping ones.
        Rect cut (Rect& from, int amount) { return from.removeFromTop (juce::jmax (0, amount)); }
        Rect cutLeft (Rect& from, int amount) { return from.removeFromLeft (juce::jmax (0, amount)); }
        Rect cutRight (Rect& from, int amount) { return from.removeFromRight (juce::jmax (0, amount)); }

        // Splits a card into a header row and a body inside its padding. A card without area keeps
        // an empty header and body, so a hit test on its header finds nothing.
        CardLayout layoutStageCard (Rect card, int headerRowHeight)
        {
            CardLayout layout;
            layout.card = card;

            if (card.getWidth() <= 0 || card.getHeight() <= 0)
                return layout;

            // Overview cards pass 24 and get the tighter padding, a focused card passes 28 and
            // gets the wider one. A collapsed card of 92 px keeps 92 - 20 - 24 - 6 = 42 px of
            // body.
            const auto slim = headerRowHeight <= 24;
            auto inner = slim ? card.reduced (14, 10) : card.reduced (16, 14);
            layout.header = cut (inner, headerRowHeight);
            cut (inner, slim ? 6 : 8);
            layout.body = inner;
            return layout;
        }

        // Writes placements into a Layout owned by the caller, which must outlive the builder.
        // Whatever is not placed keeps its visible flag false, so leaving out a call is how a card
        // hides a child.
        struct Builder
        {
            Layout& out;

            void place (Slot slot, Rect bounds)
            {
                out.slots[static_cast<size_t> (slot)] = bounds;
                out.slotVisible[static_cast<size_t> (slot)] = true;
            }

            // Splits a cell into a top row for caption and read-out and the dial below it. The
            // read-out takes its 76 px before the caption, so in a narrow cell the caption shrinks
            // first. A cell 68 px high gives an 18 px row, a 2 px gap and a 48 px dial.
            void placeDialCell (Rect cell, Dial dial)
            {
                const auto r = juce::jmin (cell.getHeight(), labelRowHeight);
                const auto readoutW = juce::jmin (cell.getWidth(), readoutWidth);
                auto& d = out.dials[static_cast<size_t> (dial)];
                d.readout = { cell.getRight() - readoutW, cell.getY(), readoutW, r };
                d.caption = { cell.getX(), cell.getY(), cell.getWidth() - readoutW, r };
                // Limiting the gap to what is left under the row keeps the dial height from going
                // negative: a 19 px cell gives a gap of 1 and a dial of 0.
                const auto gap = juce::jmin (cell.getHeight() - r, 2);
                d.dial = { cell.getX(), cell.getY() + r + gap, cell.getWidth(), cell.getHeight() - r - gap };
                out.dialVisible[static_cast<size_t> (dial)] = true;
            }

            // Expects two or three dials, since the widths below are worked out for those counts
            // alone.
            void dialRow (Rect row, std::initializer_list<Dial> dials)
            {
                const auto w = row.getWidth();
                std::array<int, 3> widths {};

                if (dials.size() == 3)
                {
                    // Each width is taken from what the earlier ones left, so the three add up to
                    // the row exactly: 100 px gives 33, 33 and 34.
                    widths[0] = w / 3;
                    widths[1] = (w - widths[0]) / 2;
                    widths[2] = w - widths[0] - widths[1];
                }
                else
                {
                    widths[0] = w / 2;
                    widths[1] = w - widths[0];
                }

                size_t i = 0;
                // Taking 4 px off both sides of a cell leaves 8 px between neighbouring dials.
                for (auto dial : dials)
                    placeDialCell (cutLeft (row, widths[i++]).reduced (4, 0), dial);
            }
        };

        // Carves the panel from the outside in, and what remains becomes the viewport. A panel of
        // 900 x 600 gives a viewport of 856 x 416 at (14, 118): margins and scroll bar take 28 +
        // 16 px of the width, and 28 + 92 + 12 + 42 + 10 px come off the height.
        void layoutZones (Layout& out, int width, int height)
        {
            auto usable = Rect (panelMargin, panelMargin, juce::jmax (0, width - 2 * panelMargin), juce::jmax (0, height - 2 * panelMargin));
            out.headerArea = cut (usable, headerHeight);
            cut (usable, 12);
            out.tabStripArea = usable.removeFromBottom (tabStripHeight);
            usable.removeFromBottom (10);
            // The strip is reserved whether or not the bar is shown, so the cards keep their width
            // when the bar comes and goes.
            out.scrollBarBounds = cutRight (usable, scrollBarWidth);
            cutRight (usable, scrollBarGap);
            out.viewportArea = usable;
        }

        // expandedCard may be noCard: the table is read only when it equals the card asked for,
        // which must be a real one.
        int scrollHeightOf (int card, int expandedCard)
        {
            return card == expandedCard ? expandedScrollHeight[static_cast<size_t> (card - 1)] : collapsedScrollHeight;
        }

        int cardHeightOf (int card, int expandedCard)
        {
            return card == expandedCard ? expandedCardHeight[static_cast<size_t> (card - 1)] : collapsedCardHeight;
        }

        int contentHeightFor (int viewportHeight, int focusedStage, int expandedCard)
        {
            if (focusedStage == noStage)
            {
                const auto rowOf = [expandedCard] (int a, int b)
                { return juce::jmax (scrollHeightOf (a, expandedCard), scrollHeightOf (b, expandedCard)); };
                // A row claims the larger of its two cards. With nothing expanded the total is 3 *
                // 104 + 34 = 346; an expanded EQ card raises its row to 244 and the total to 486.
                const auto total = rowOf (eqCard, compCard) + rowOf (stereoCard, reverbCard) + rowOf (monstaCard, transientCard) + overviewSpareHeight;
                return juce::jmax (viewportHeight, total);
            }

            // The focused EQ card is taller than the viewport and therefore scrolls. A viewport of
            // 416 gives 536 through the fixed extra, one of 700 gives 826 through the factor.
            if (focusedStage == eqStage)
                return juce::jmax (viewportHeight + eqFocusExtraHeight, juce::roundToInt (viewportHeight * eqFocusHeightFactor));

            return viewportHeight;
        }

        void layoutCards (Layout& out, int focusedStage, int expandedCard)
        {
            const auto vw = out.viewportArea.getWidth();

            if (focusedStage != noStage)
            {
                // The stage must be one of the six real ones here, because card - 1 is used as an
                // index. The other cards stay empty, and expandedCard plays no part.
                const auto card = cardForStage (focusedStage);
                out.cards[static_cast<size_t> (card - 1)] = layoutStageCard ({ 0, 0, vw, out.contentHeight }, 28);
                return;
            }

            // The left column rounds down and the right one takes the rest, so both fill the
            // viewport together with the gap: 857 px gives 423 + 10 + 424.
            const auto cw = juce::jmax (0, (vw - cardGap) / 2);
            const auto cw2 = juce::jmax (0, vw - cw - cardGap);
            const auto h = [expandedCard] (int card)
            { return cardHeightOf (card, expandedCard); };
            // A row starts below the taller card of the row above, while each card keeps its own
            // height. With the EQ card expanded the second row starts at 224 + 10 = 234 and the
            // third at 224 + 92 + 20 = 336.
            const auto rA = juce::jmax (h (eqCard), h (compCard));
            const auto rB = juce::jmax (h (stereoCard), h (reverbCard));
            const auto x2 = cw + cardGap;

            // The order must follow the Card numbering, since the loop below stores entry i as
            // card i + 1.
            const std::array<Rect, cardCount> rects {
                Rect (0, 0, cw, h (eqCard)),
                Rect (x2, 0, cw2, h (compCard)),
                Rect (0, rA + cardGap, cw, h (stereoCard)),
                Rect (x2, rA + cardGap, cw2, h (reverbCard)),
                Rect (0, rA + rB + 2 * cardGap, cw, h (monstaCard)),
                Rect (x2, rA + rB + 2 * cardGap, cw2, h (transientCard)),
            };

            for (size_t i = 0; i < rects.size(); ++i)
                out.cards[i] = layoutStageCard (rects[i], 24);
        }

        // The fixed widths and gaps of the first row add up to 828 px, so it fits from a panel
        // width of 888 (16 px padding and 14 px margin on each side). Below that, the children cut
        // last lose their space first, beginning with the target caption.
        void layoutHeader (Builder& b, Rect headerArea)
        {
            auto inner = headerArea.reduced (16, 14);
            auto row = cut (inner, 24);
            b.place (titleLabel, cutLeft (row, 148));
            b.place (moduleRackLabel, cutLeft (row, 104));
            b.place (resetButton, cutRight (row, 82));
            cutRight (row, 8);
            b.place (bypassButton, cutRight (row, 82));
            cutRight (row, 10);
            b.place (badge, cutRight (row, 76));
            cutRight (row, 10);
            b.place (targetCombo, cutRight (row, 240));
            cutRight (row, 10);
            b.place (targetCaption, cutRight (row, 58));

            cut (inner, 8);
            b.place (statusLine, cut (inner, 18));
            cut (inner, 4);
            auto lines = cut (inner, 18);
            b.place (routingLine, cutLeft (lines, juce::jmin (lines.getWidth(), juce::roundToInt (lines.getWidth() * 0.56))));
            b.place (flowLine, lines);
        }

        // The tabs follow the stage numbers 1 to 6. The 40 px taken off the width are the five
        // gaps of 8 between them.
        void layoutTabs (Builder& b, Rect tabStripArea)
        {
            auto inner = tabStripArea.reduced (12, 8);
            const auto tabWidth = juce::jmax (0, (inner.getWidth() - 40) / 6);

            for (auto slot : { compTab, reverbTab, monstaTab, transientTab, eqTab })
            {
                b.place (slot, cutLeft (inner, tabWidth));
                cutLeft (inner, 8);
            }

            // The last tab absorbs the remainder of the division: with 853 px inside the strip,
            // five tabs get 135 and this one 138.
            b.place (stereoTab, inner);
        }

        // A card's header row: the title from the left, buttons from the right (the first named is the
        // outermost; each is followed by a gap of 8), the subtitle in what is left.
        void layoutCardHeader (Builder& b, Rect header, Slot title, int titleWidth, std::initializer_list<std::pair<Slot, int>> rightButtons, std::optional<Slot> subtitle)
        {
            b.place (title, cutLeft (header, titleWidth));

            for (const auto& [button, width] : rightButtons)
            {
                b.place (button, cutRight (header, width));
                cutRight (header, 8);
            }

            if (subtitle.has_value())
                b.place (*subtitle, header);
        }

        // Without detail just the header row is placed and eqDisplayArea stays empty, so no point
        // can fall inside it.
        void layoutEqCard (Builder& b, const CardLayout& card, bool focused, bool detail)
        {
            layoutCardHeader (b, card.header, eqTitle, focused ? 68 : 56, { { eqActiveButton, detail ? 92 : 84 } }, eqSubtitle);

            if (! detail)
                return;

            auto body = card.body;
            auto row = cut (body, focused ? 24 : 22);
            // Each caption shares a column with its combo: the caption takes a fixed part from the
            // left and the combo fills the rest, here 116 - 48 = 68 px when the card is not
            // focused.
            auto column = cutLeft (row, focused ? 124 : 116);
            b.place (eqOrderCaption, cutLeft (column, 48));
            b.place (eqOrderCombo, column);
            cutLeft (row, 6);
            column = cutLeft (row, focused ? 156 : 144);
            b.place (eqBandCaption, cutLeft (column, 42));
            b.place (eqBandCombo, column);
            cutLeft (row, 6);
            column = cutLeft (row, focused ? 156 : 144);
            b.place (eqShapeCaption, cutLeft (column, 48));
            b.place (eqShapeCombo, column);

            cut (body, 6);
            auto lines = cut (body, 16);
            b.place (eqFocusLine, cutLeft (lines, 126));
            b.place (eqRangeLine, lines);

            cut (body, 6);
            b.out.eqDisplayArea = cut (body, focused ? 150 : 92);
            cut (body, 8);
            // The dials get whatever height the strips above leave, so enlarging one of those
            // shrinks the dials.
            b.dialRow (body, { eqFreq, eqGain, eqQ });
        }

        // The mono button appears only with detail, and the third dial row only in the focused
        // stage, so lowCenter and airSpread stay hidden in the overview.
        void layoutStereoCard (Builder& b, const CardLayout& card, bool focused, bool detail)
        {
            if (! detail)
            {
                layoutCardHeader (b, card.header, stereoTitle, 118, {}, stereoSubtitle);
                return;
            }

            layoutCardHeader (b, card.header, stereoTitle, 118, { { monoSafeButton, 104 } }, stereoSubtitle);

            auto body = card.body;
            b.out.stereoDisplayArea = cut (body, focused ? 72 : 40);
            cut (body, 6);
            auto lines = cut (body, 14);
            b.place (stereoInputLabel, cutLeft (lines, 88));
            b.place (stereoOutputLabel, lines);
            cut (body, 8);
            b.dialRow (cut (body, focused ? 92 : 68), { pan, width });
            cut (body, 6);

            if (! focused)
            {
                b.dialRow (body, { focus, edge });
                return;
            }

            b.dialRow (cut (body, 92), { focus, edge });
            cut (body, 8);
            b.dialRow (body, { lowCenter, airSpread });
        }

        // The power button stays in the header even when the card is collapsed. The caller decides
        // on the subtitle, which gives way while the card is expanded in the overview.
        void layoutCompCard (Builder& b, const CardLayout& card, bool focused, bool detail, bool subtitleVisible)
        {
            layoutCardHeader (b, card.header, compTitle, 118, { { powerButton, 84 } }, subtitleVisible ? std::optional<Slot> (compSubtitle) : std::nullopt);

            if (! detail)
                return;

            auto body = card.body;

            if (! focused)
                cut (body, 12);

            auto row = cut (body, focused ? 22 : 24);
            b.place (compOrderCaption, cutLeft (row, focused ? 48 : 52));
            b.place (compOrderCombo, cutLeft (row, juce::jmin (row.getWidth(), focused ? 126 : 136)));

            cut (body, focused ? 8 : 10);
            b.dialRow (cut (body, focused ? 128 : 90), { ratio, threshold, compMix });
            cut (body, 6);
            b.dialRow (body, { compAttack, release, saturation });
        }

        void layoutReverbCard (Builder& b, const CardLayout& card, bool focused, bool detail)
        {
            layoutCardHeader (b, card.header, reverbTitle, 92, {}, reverbSubtitle);

            if (! detail)
                return;

            auto body = card.body;
            b.dialRow (cut (body, focused ? 128 : 88), { reverbSize, reverbMix });
            cut (body, 6);
            b.dialRow (body, { predelay, erTail });
        }

        // Needs no focused flag, because its single dial row fills the body whatever the height.
        void layoutMonstaCard (Builder& b, const CardLayout& card, bool detail)
        {
            if (! detail)
            {
                layoutCardHeader (b, card.header, monstaTitle, 104, {}, monstaSubtitle);
                return;
            }

            layoutCardHeader (b, card.header, monstaTitle, 104, { { chaosButton, 86 } }, monstaSubtitle);
            b.dialRow (card.body, { dry, wet });
        }

        void layoutTransientCard (Builder& b, const CardLayout& card, bool focused, bool detail)
        {
            if (! detail)
            {
                layoutCardHeader (b, card.header, transientTitle, 110, {}, transientSubtitle);
                return;
            }

            layoutCardHeader (b, card.header, transientTitle, 110, { { limitButton, 82 }, { smoothButton, 82 } }, transientSubtitle);

            auto body = card.body;
            b.out.transientDisplayArea = cut (body, focused ? 70 : 44);
            cut (body, 8);
            b.dialRow (body, { transientAttack, transientSustain, transientGain });
        }
    } // namespace

    // Translates between two numberings that differ: stage 5 is card 1. Anything else, noStage
    // included, gives noCard, which must not be used as an index.
    int cardForStage (int stage) noexcept
    {
        switch (stage)
        {
            case compStage:
                return compCard;
            case reverbStage:
                return reverbCard;
            case monstaStage:
                return monstaCard;
            case transientStage:
                return transientCard;
            case eqStage:
                return eqCard;
            case stereoStage:
                return stereoCard;
            default:
                return noCard;
        }
    }

    // With the viewport at (14, 118) and a scroll offset of 50, panel point (100, 200) becomes
    // (86, 132). The point is not checked against the viewport here; cardWhere does that before it
    // converts.
    juce::Point<int> Layout::toContent (juce::Point<int> panelPoint) const noexcept
    {
        return { panelPoint.x - viewportArea.getX(), panelPoint.y - viewportArea.getY() + scrollOffset };
    }

    // Inverse of toContent for areas. The result is not clipped, so an area that is partly
    // scrolled out reaches beyond the viewport.
    juce::Rectangle<int> Layout::contentAreaToPanel (juce::Rectangle<int> contentArea) const noexcept
    {
        if (contentArea.isEmpty())
            return contentArea;

        return contentArea.translated (viewportArea.getX(), viewportArea.getY() - scrollOffset);
    }

    Layout computeLayout (int width, int height, int focusedStage, int expandedCard, int scrollOffset)
    {
        Layout out;
        layoutZones (out, width, height);

        const auto viewportHeight = out.viewportArea.getHeight();
        out.contentHeight = contentHeightFor (viewportHeight, focusedStage, expandedCard);
        // Clamping here lets a caller pass an offset that overshoots: content of 486 px in a
        // viewport of 416 allows 0 to 70. The next scroll step should start from this stored
        // value, not from the one passed in.
        out.scrollOffset = juce::jlimit (0, juce::jmax (0, out.contentHeight - viewportHeight), scrollOffset);
        out.scrollBarVisible = out.contentHeight > viewportHeight;

        if (! out.scrollBarVisible)
            out.scrollBarBounds = {};

        // Must come after the content height is known, because a focused card takes it as its own
        // height.
        layoutCards (out, focusedStage, expandedCard);

        Builder b { out };
        layoutHeader (b, out.headerArea);
        layoutTabs (b, out.tabStripArea);

        const auto overview = focusedStage == noStage;
        // Whether a card shows its controls and not just its header row. In the overview that is
        // the expanded card, otherwise the focused one.
        const auto detail = [&] (int card)
        { return overview ? expandedCard == card : cardForStage (focusedStage) == card; };
        // Whether a card appears at all. Skipping one leaves its slots and dials marked invisible.
        const auto head = [&] (int stage)
        { return overview || focusedStage == stage; };

        if (head (eqStage))
            layoutEqCard (b, out.cardLayout (eqCard), focusedStage == eqStage, detail (eqCard));

        if (head (stereoStage))
            layoutStereoCard (b, out.cardLayout (stereoCard), focusedStage == stereoStage, detail (stereoCard));

        if (head (compStage))
            layoutCompCard (b, out.cardLayout (compCard), focusedStage == compStage, detail (compCard), ! (overview && expandedCard == compCard));

        if (head (reverbStage))
            layoutReverbCard (b, out.cardLayout (reverbCard), focusedStage == reverbStage, detail (reverbCard));

        if (head (monstaStage))
            layoutMonstaCard (b, out.cardLayout (monstaCard), detail (monstaCard));

        if (head (transientStage))
            layoutTransientCard (b, out.cardLayout (transientCard), focusedStage == transientStage, detail (transientCard));

        return out;
    }

    namespace
    {
        // The first card, in card order, whose chosen part holds the point; only in the overview.
        int cardWhere (const Layout& layout, int focusedStage, juce::Point<int> panelPoint, juce::Rectangle<int> CardLayout::*part)
        {
            // Cards that are scrolled out still have coordinates, so without the viewport check a
            // point over the header or the tabs could match one of them.
            if (focusedStage != noStage || ! layout.viewportArea.contains (panelPoint))
                return noCard;

            const auto point = layout.toContent (panelPoint);

            // Relies on the card numbers running from 1 to 6 without holes. A point in the gap
            // between two cards matches none.
            for (int card = eqCard; card <= transientCard; ++card)
                if ((layout.cardLayout (card).*part).contains (point))
                    return card;

            return noCard;
        }
    } // namespace

    int cardAt (const Layout& layout, int focusedStage, juce::Point<int> panelPoint)
    {
        return cardWhere (layout, focusedStage, panelPoint, &CardLayout::card);
    }

    int cardHeaderAt (const Layout& layout, int focusedStage, juce::Point<int> panelPoint)
    {
        return cardWhere (layout, focusedStage, panelPoint, &CardLayout::header);
    }

    int wheelScrollDelta (float deltaY, bool isSmooth)
    {
        const auto step = isSmooth ? 90.0 : 160.0;
        // The result is a change to add to the current offset. The sign is flipped because a wheel
        // move upwards is positive while a larger offset shows content further down: a stepped
        // move of -0.5 gives +80.
        return sound_texts::nearestEven (-(step * static_cast<double> (deltaY)));
    }
} // namespace dsg::sound_layout
