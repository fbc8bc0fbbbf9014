#include "ui/compact/HeaderLayout.h"

#include <numeric>

namespace dsg::header_layout
{
    namespace
    {
        using Rect = juce::Rectangle<int>;

        constexpr int margin = 8;
        constexpr int topRowHeight = 42;
        constexpr int rightBlockWidth = 320;
        constexpr int maximiseWidth = 56; // the right block grows by it while the button is shown
        constexpr int fullTitleWidth = 380;
        constexpr int narrowestTitleWidth = 172; // the version line in full: 157 px of text, the insets and label borders
        constexpr int titleTextWidth = 60; // "Vork" in the 18 px title font, with room
        constexpr int bpmBlockWidth = 196;
        constexpr int buttonInset = 2;
        constexpr size_t firstRowButtons = 5; // Generate .. Export Full; the rest go on the second row

        // Wide enough for the longest substyle name ("RussianUnderground") in the combo box's font.
        constexpr int compactSubstyleWidth = 136;

        // The FULL controls row, column by column: each as wide as its caption and its widest value need
        // in the header's fonts (12-px captions, 12-px choices), so that the row fits the default header
        // of both editors (1436 px and more).
        constexpr int fullKnobWidth = 67; // "Humanize"
        constexpr int fullTempoModeWidth = 80; // "Tempo Mode"
        constexpr int fullBarsWidth = 56;
        constexpr int fullGenreWidth = 90; // "Dust Groove"
        constexpr int fullSubstyleWidth = 134; // "RussianUnderground"
        constexpr int fullSeedWidth = 100; // the 54-px value box and a track
        constexpr int fullSnapWidth = 72; // "Adaptive"
        constexpr int fullSeedLockWidth = 70;
        constexpr int fullViewSliderWidth = 96; // Zoom and Lane H
        constexpr int fullSnapStatusWidth = 94; // "Snap: Adaptive"
        constexpr int fullPlaybackWidth = 88; // "Loop Range"
        constexpr int fullHatAccentWidth = 72; // "Hat Accent"
        constexpr int fullHatAccentLockWidth = 34; // "Lk"; it takes up to 42 where there is room

        constexpr int fullControlsWidth = 5 * fullKnobWidth + fullTempoModeWidth + fullBarsWidth + fullGenreWidth + fullSubstyleWidth
                                          + fullSeedWidth + fullSnapWidth + fullSeedLockWidth + 2 * fullViewSliderWidth + fullSnapStatusWidth
                                          + fullPlaybackWidth + fullHatAccentWidth + fullHatAccentLockWidth;
        constexpr int fullControlsMinimumHeaderWidth = fullControlsWidth + 2 * margin;

        struct Builder
        {
            Layout& out;

            void place (Slot slot, Rect bounds)
            {
                out.bounds[static_cast<size_t> (slot)] = bounds;
                out.placed[static_cast<size_t> (slot)] = true;
            }

            Rect column (Rect& row, int width) { return row.removeFromLeft (juce::jmax (0, width)); }

            // Caption on top (12 px), the control below it (up to 18 px).
            void captioned (Rect& row, int width, Slot caption, Slot control)
            {
                auto col = column (row, width).reduced (2, 0);
                place (caption, col.removeFromTop (12));
                place (control, col.removeFromTop (18));
            }

            // Caption on top, read-out at the bottom, a square knob between them.
            void knob (Rect& row, int width, int maxSide, Slot caption, Slot knobSlot, Slot readout)
            {
                const auto col = column (row, width).reduced (2, 0);
                place (caption, col.withHeight (juce::jmin (12, col.getHeight())));
                place (readout, col.withTrimmedTop (juce::jmax (0, col.getHeight() - 12)));

                const auto side = juce::jmax (0, juce::jmin (width - 4, row.getHeight() - 26, maxSide));
                const auto spare = juce::jmax (0, row.getHeight() - 26 - side);
                place (knobSlot, Rect (col.getCentreX() - side / 2, col.getY() + 12 + 1 + spare / 2, side, side));
            }

            // A toggle 24 px high, centred vertically in its column.
            void centredToggle (Rect& row, int width, Slot slot)
            {
                const auto col = column (row, width).reduced (2, 0);
                place (slot, col.withSizeKeepingCentre (col.getWidth(), juce::jmin (24, col.getHeight())));
            }
        };

        // The share of the bar each button asks for: its width plus its insets, and never less than the
        // least width a button may have (the narrow transport buttons are raised to it).
        std::vector<int> buttonShares (size_t first, size_t last)
        {
            std::vector<int> shares;
            for (auto i = first; i < last; ++i)
                shares.push_back (juce::jmax (actionButtonWidths[i], minimumActionButtonWidth + 2 * buttonInset));
            return shares;
        }

        int total (const std::vector<int>& widths) { return std::accumulate (widths.begin(), widths.end(), 0); }

        void layoutButtons (Builder& b, Rect area)
        {
            const auto placeRow = [&b] (Rect row, int firstSlot, const std::vector<int>& widths)
            {
                for (size_t i = 0; i < widths.size(); ++i)
                    b.place (static_cast<Slot> (firstSlot + static_cast<int> (i)), row.removeFromLeft (widths[i]).reduced (buttonInset));
            };

            const auto minimumShare = minimumActionButtonWidth + 2 * buttonInset;

            if (! b.out.twoButtonRows)
            {
                placeRow (area, generate, fitWidths (buttonShares (0, actionButtonCount), area.getWidth(), minimumShare));
                return;
            }

            auto upper = area.removeFromTop (area.getHeight() / 2);
            placeRow (upper, generate, fitWidths (buttonShares (0, firstRowButtons), upper.getWidth(), minimumShare));
            placeRow (area, generate + static_cast<int> (firstRowButtons), fitWidths (buttonShares (firstRowButtons, actionButtonCount), area.getWidth(), minimumShare));
        }

        void layoutTopRow (Builder& b, Rect top, int mode, bool maximiseVisible)
        {
            auto right = top.removeFromRight (rightBlockWidth + (maximiseVisible ? maximiseWidth : 0));
            top.removeFromRight (6);

            // The buttons go on one row when they fit at their full widths beside the full title;
            // otherwise on two rows, and the title narrows (down to a minimum) before they shrink.
            const auto nominalTotal = total (buttonShares (0, actionButtonCount));
            const auto firstRowTotal = total (buttonShares (0, firstRowButtons));
            const auto fixed = bpmBlockWidth + 4;
            b.out.twoButtonRows = top.getWidth() - fullTitleWidth - fixed < nominalTotal;
            const auto titleWidth = b.out.twoButtonRows ? juce::jlimit (narrowestTitleWidth, fullTitleWidth, top.getWidth() - fixed - firstRowTotal) : fullTitleWidth;

            auto titleBlock = top.removeFromLeft (titleWidth).reduced (2);
            auto titleLine = titleBlock.removeFromTop (22);
            b.place (title, titleLine.removeFromLeft (juce::jmin (titleLine.getWidth(), titleTextWidth)));
            b.place (referenceStatus, titleLine);
            b.place (version, titleBlock.removeFromTop (16));

            auto bpm = top.removeFromLeft (bpmBlockWidth);
            b.place (bpmLabel, bpm.removeFromTop (14));
            auto strip = bpm.removeFromTop (24);
            b.place (bpmLock, strip.removeFromLeft (50).reduced (2));
            b.place (bpmSlider, strip.removeFromLeft (102));
            b.place (sync, strip.reduced (2));

            top.removeFromLeft (4);
            layoutButtons (b, top);

            // Right block: output and view controls.
            auto firstStrip = Rect (right.getX(), margin, right.getWidth(), 16);
            b.place (output, firstStrip.removeFromLeft (70));
            b.place (startWithDaw, firstStrip.removeFromRight (152).reduced (1));
            b.place (adv, firstStrip.removeFromRight (96).reduced (1));

            if (maximiseVisible)
                b.place (maximise, firstStrip.removeFromRight (juce::jmin (firstStrip.getWidth(), maximiseWidth)).reduced (1));

            auto secondStrip = Rect (right.getX(), margin + 16 + 2, right.getWidth(), 24);
            auto volumeColumn = secondStrip.removeFromLeft (120);
            b.place (volumeLabel, volumeColumn.removeFromTop (10));
            b.place (volume, volumeColumn.removeFromTop (14));

            if (mode == hiddenMode)
            {
                auto snapColumn = secondStrip.removeFromLeft (88).reduced (2, 0);
                b.place (snapCaption, snapColumn.removeFromTop (10));
                b.place (snap, snapColumn.removeFromTop (14));
                secondStrip.removeFromLeft (2);
                b.place (snapStatus, Rect (secondStrip.getX(), 30, juce::jmax (0, juce::jmin (104, secondStrip.getWidth()) - 4), 16));
            }
        }

        void layoutFullControls (Builder& b, Rect row)
        {
            const std::array<std::array<Slot, 3>, 5> knobs { {
                { swingCaption, swing, swingReadout },
                { velocityCaption, velocity, velocityReadout },
                { timingCaption, timing, timingReadout },
                { humanizeCaption, humanize, humanizeReadout },
                { densityCaption, density, densityReadout },
            } };

            for (const auto& k : knobs)
                b.knob (row, fullKnobWidth, 32, k[0], k[1], k[2]);

            b.captioned (row, fullTempoModeWidth, tempoModeCaption, tempoMode);
            b.captioned (row, fullBarsWidth, barsCaption, bars);
            b.captioned (row, fullGenreWidth, genreCaption, genre);
            b.captioned (row, fullSubstyleWidth, substyleCaption, substyle);
            b.captioned (row, fullSeedWidth, seedCaption, seed);
            b.captioned (row, fullSnapWidth, snapCaption, snap);
            b.centredToggle (row, fullSeedLockWidth, seedLock);
            b.captioned (row, fullViewSliderWidth, zoomCaption, zoom);
            b.captioned (row, fullViewSliderWidth, laneHeightCaption, laneHeight);

            const auto statusColumn = b.column (row, fullSnapStatusWidth).reduced (2, 0);
            b.place (snapStatus, Rect (statusColumn.getX(), row.getY() + 20, statusColumn.getWidth(), juce::jmax (0, row.getHeight() - 40)));

            b.captioned (row, fullPlaybackWidth, playbackCaption, playback);
            b.knob (row, fullHatAccentWidth, 32, hatAccentCaption, hatAccent, hatAccentReadout);

            const auto lockWidth = juce::jmax (0, juce::jmin (row.getWidth(), 42) - 4);
            b.place (hatAccentLock, Rect (row.getX() + 2, row.getCentreY() - 12, lockWidth, 24));
        }

        void layoutCompactControls (Builder& b, Rect row)
        {
            b.captioned (row, 94, genreCaption, genre);
            b.captioned (row, compactSubstyleWidth, substyleCaption, substyle);
            b.captioned (row, 74, barsCaption, bars);
            b.captioned (row, 114, tempoModeCaption, tempoMode);
            b.knob (row, 76, 24, swingCaption, swing, swingReadout);
            b.knob (row, 76, 24, densityCaption, density, densityReadout);
            b.captioned (row, 92, snapCaption, snap);
            b.captioned (row, 118, playbackCaption, playback);
            b.captioned (row, 118, seedCaption, seed);

            row.removeFromLeft (2);
            b.place (snapStatus, Rect (row.getX(), row.getY() + 14, juce::jmax (0, juce::jmin (96, row.getWidth()) - 4), juce::jmax (0, row.getHeight() - 28)));
        }
    } // namespace

    std::vector<int> fitWidths (const std::vector<int>& nominal, int available, int minimum)
    {
        const auto count = static_cast<int> (nominal.size());
        const auto total = std::accumulate (nominal.begin(), nominal.end(), 0);
        available = juce::jmax (0, available);

        if (total <= available)
            return nominal;

        if (count == 0 || minimum * count >= available)
            return std::vector<int> (nominal.size(), count == 0 ? 0 : available / count);

        // Scale the rest in proportion; whatever would fall under the minimum is held at it.
        std::vector<int> widths (nominal.size(), 0);
        std::vector<bool> held (nominal.size(), false);

        for (bool changed = true; changed;)
        {
            changed = false;
            auto freeNominal = 0;
            auto freeSpace = available;

            for (size_t i = 0; i < nominal.size(); ++i)
            {
                if (held[i])
                    freeSpace -= minimum;
                else
                    freeNominal += nominal[i];
            }

            for (size_t i = 0; i < nominal.size(); ++i)
            {
                if (held[i])
                {
                    widths[i] = minimum;
                    continue;
                }

                widths[i] = freeNominal > 0 ? nominal[i] * freeSpace / freeNominal : minimum;

                if (widths[i] < minimum)
                {
                    held[i] = true;
                    changed = true;
                }
            }
        }

        return widths;
    }

    Layout computeLayout (int width, int height, int mode, bool maximiseVisible)
    {
        Layout out;
        out.controlsArrangement = mode == fullMode && width < fullControlsMinimumHeaderWidth ? compactMode : mode;
        Builder b { out };

        const auto work = Rect (margin, margin, juce::jmax (0, width - 2 * margin), juce::jmax (0, height - 2 * margin));
        auto rest = work;
        const auto top = rest.removeFromTop (topRowHeight);
        layoutTopRow (b, top, mode, maximiseVisible);

        if (mode == hiddenMode)
            return out;

        // FULL keeps its 64-px row when it lays its controls out as COMPACT does.
        rest.removeFromTop (4);
        const auto controls = rest.removeFromTop (mode == fullMode ? 64 : 52);

        if (out.controlsArrangement == fullMode)
            layoutFullControls (b, controls);
        else
            layoutCompactControls (b, controls);

        return out;
    }
} // namespace dsg::header_layout
