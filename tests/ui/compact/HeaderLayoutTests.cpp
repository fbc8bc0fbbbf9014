#include "ui/compact/HeaderLayout.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace header_layout;
    using Rect = juce::Rectangle<int>;

    namespace
    {
        const Rect& at (const Layout& layout, Slot slot) { return layout.bounds[static_cast<size_t> (slot)]; }
    } // namespace

    TEST (HeaderLayout, AllElevenActionButtonsFitFromTheMinimumEditorWidth)
    {
        // 1156: the header of the 1180-px minimum editor; 1436: the default editor's.
        for (const auto width : { 1156, 1436 })
        {
            for (const auto mode : { fullMode, compactMode, hiddenMode })
            {
                const auto layout = computeLayout (width, 114, mode, true);
                const auto titleBlock = at (layout, version);
                const auto bpmBlock = at (layout, sync);
                const auto rightBlockX = at (layout, output).getX();

                for (int s = generate; s <= jumpToEnd; ++s)
                {
                    const auto& button = at (layout, static_cast<Slot> (s));
                    SCOPED_TRACE (juce::String (width) + " mode " + juce::String (mode) + " button " + juce::String (s - generate));
                    EXPECT_GE (button.getWidth(), minimumActionButtonWidth);
                    EXPECT_GE (button.getHeight(), 15);
                    EXPECT_GE (button.getX(), bpmBlock.getRight());
                    EXPECT_GT (button.getX(), titleBlock.getRight());
                    EXPECT_LE (button.getRight(), rightBlockX - 6);
                    EXPECT_LE (button.getBottom(), 50); // inside the 42-px top row

                    for (int other = generate; other < s; ++other)
                        EXPECT_FALSE (button.intersects (at (layout, static_cast<Slot> (other))));
                }
            }
        }
    }

    TEST (HeaderLayout, ButtonRowsAndTitleWidthByWidth)
    {
        // At the default size the buttons take two rows at their full widths beside the full title.
        const auto standard = computeLayout (1436, 114, compactMode, false);
        EXPECT_TRUE (standard.twoButtonRows);
        EXPECT_EQ (at (standard, generate), Rect (8 + 380 + 196 + 4 + 2, 10, 120, 17));
        EXPECT_EQ (at (standard, exportLoopWav).getWidth(), 114);
        EXPECT_EQ (at (standard, exportLoopWav).getY(), 31);
        EXPECT_EQ (at (standard, version).getWidth(), 376);

        // At the minimum the title narrows first, down to what keeps the version line whole.
        const auto narrow = computeLayout (1156, 114, compactMode, false);
        EXPECT_TRUE (narrow.twoButtonRows);
        EXPECT_EQ (at (narrow, version).getWidth(), 172 - 4);

        // Wide enough for everything on one row: the buttons keep their widths and the full height.
        const auto wide = computeLayout (1820, 128, fullMode, false);
        EXPECT_FALSE (wide.twoButtonRows);
        EXPECT_EQ (at (wide, generate), Rect (8 + 380 + 196 + 4 + 2, 10, 120, 38));
        EXPECT_EQ (at (wide, jumpToEnd).getWidth(), 40); // raised to the least width
        EXPECT_EQ (at (wide, jumpToEnd).getY(), 10);
    }

    TEST (HeaderLayout, FitWidthsSharesInProportionWithAMinimum)
    {
        struct Case
        {
            std::vector<int> nominal;
            int available, minimum;
            std::vector<int> expected;
        };

        const Case cases[] = {
            { { 100, 50 }, 200, 20, { 100, 50 } }, // fits
            { { 100, 100 }, 100, 20, { 50, 50 } }, // proportional
            { { 160, 40 }, 100, 30, { 70, 30 } }, // the small one held at the minimum, the rest shared
            { { 100, 100, 100 }, 60, 30, { 20, 20, 20 } }, // not even the minimum fits: equal shares
            { {}, 100, 30, {} },
        };

        for (const auto& c : cases)
            EXPECT_EQ (fitWidths (c.nominal, c.available, c.minimum), c.expected) << c.available;
    }

    TEST (HeaderLayout, ControlsRowColumns)
    {
        // FULL's columns are as wide as their texts need (HeaderTexts measures them), its knobs 67 px.
        const auto full = computeLayout (1800, 128, fullMode, false);
        EXPECT_EQ (full.controlsArrangement, fullMode);
        EXPECT_EQ (at (full, swingCaption), Rect (10, 54, 63, 12));
        EXPECT_EQ (at (full, swingReadout), Rect (10, 106, 63, 12));
        EXPECT_EQ (at (full, swing), Rect (25, 70, 32, 32));
        EXPECT_EQ (at (full, tempoModeCaption), Rect (8 + 5 * 67 + 2, 54, 76, 12));
        EXPECT_EQ (at (full, tempoMode), Rect (8 + 5 * 67 + 2, 66, 76, 18));
        EXPECT_EQ (at (full, seedLock).getHeight(), 24);
        EXPECT_EQ (at (full, snapStatus).getY(), 74);
        EXPECT_EQ (at (full, hatAccentLock).getWidth(), 38);

        // Too narrow for that row, FULL lays its controls out as COMPACT does, in its own 64-px row.
        const auto narrowFull = computeLayout (1329, 128, fullMode, false);
        EXPECT_EQ (narrowFull.controlsArrangement, compactMode);
        EXPECT_FALSE (narrowFull.placed[static_cast<size_t> (hatAccent)]);
        EXPECT_EQ (at (narrowFull, genreCaption), Rect (10, 54, 90, 12));
        EXPECT_EQ (at (narrowFull, snapStatus).getHeight(), 64 - 28);

        const auto compact = computeLayout (1436, 114, compactMode, false);
        EXPECT_EQ (at (compact, genreCaption), Rect (10, 54, 90, 12));
        EXPECT_EQ (at (compact, swing).getWidth(), 24); // compact knobs are smaller
        EXPECT_EQ (at (compact, substyle).getWidth(), 136 - 4); // room for "RussianUnderground"
        EXPECT_EQ (at (compact, snapStatus), Rect (8 + 898 + 2, 68, 92, 24));
        EXPECT_FALSE (compact.placed[static_cast<size_t> (velocity)]); // not part of this mode

        // Hidden: no controls row; the snap choice moves into the right block.
        const auto hidden = computeLayout (1436, 58, hiddenMode, false);
        const auto right = 8 + 1420 - 320;
        EXPECT_FALSE (hidden.placed[static_cast<size_t> (genre)]);
        EXPECT_EQ (at (hidden, volumeLabel), Rect (right, 26, 120, 10));
        EXPECT_EQ (at (hidden, snapCaption), Rect (right + 122, 26, 84, 10));
        EXPECT_EQ (at (hidden, snap), Rect (right + 122, 36, 84, 14));
        EXPECT_EQ (at (hidden, snapStatus), Rect (right + 210, 30, 100, 16));
    }

    TEST (HeaderLayout, RightBlockGivesTheMaximiseButtonRoom)
    {
        // The block grows by the button's 56 px, which it takes after "Start play with DAW" and ADV.
        const auto layout = computeLayout (1436, 114, compactMode, true);
        const auto right = 8 + 1420 - 376;
        EXPECT_EQ (at (layout, output), Rect (right, 8, 70, 16));
        EXPECT_EQ (at (layout, startWithDaw), Rect (right + 376 - 152 + 1, 9, 150, 14));
        EXPECT_EQ (at (layout, adv), Rect (right + 376 - 248 + 1, 9, 94, 14));
        EXPECT_EQ (at (layout, maximise), Rect (right + 376 - 304 + 1, 9, 54, 14));
        EXPECT_FALSE (computeLayout (1436, 114, compactMode, false).placed[static_cast<size_t> (maximise)]);
        EXPECT_EQ (at (computeLayout (1436, 114, compactMode, false), output).getX(), 8 + 1420 - 320);

        // The reference status shares the title line, where it has room.
        EXPECT_GE (at (layout, referenceStatus).getWidth(), 200);
        EXPECT_GT (at (layout, referenceStatus).getHeight(), 0);
    }
} // namespace dsg
