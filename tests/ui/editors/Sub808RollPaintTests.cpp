/*
 * Checks the roll's texts as plain strings and its drawing by reading single pixels from a
 * rendered image. The paint tests set notes, guides, selection and held keys on the fixture's
 * roll, render it, and compare chosen pixels with expected colours within a small tolerance. The
 * probe positions follow from the fixture's layout of 76 px before step 0, 20 px per step and 14
 * px per row, so a change to that layout moves what a probe hits.
 */
#include "ui/editors/Sub808RollTestSupport.h"

#include "model/LaneTypes.h"
#include "ui/editors/Sub808RollTexts.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using Sub808RollPaint = RollFixture;

    // The y of a pitch row's middle.
    int rowY (int pitch)
    {
        // Pitch 84 is the top row and the rows start at y 30, so pitch 81 gives 30 + 3 * 14 + 7 =
        // 79.
        return 30 + (84 - pitch) * 14 + 7;
    }

    Sub808NoteEvent flagged (Sub808NoteEvent note, bool slide, bool legato, bool glide)
    {
        note.isSlide = slide;
        note.isLegato = legato;
        note.glideToNext = glide;
        return note;
    }

    Sub808GuideHit hit (int laneType, int tick)
    {
        Sub808GuideHit guide;
        guide.laneType = laneType;
        guide.startTick = tick;
        return guide;
    }
} // namespace

TEST (Sub808RollTexts, SelectionSummaryAndVelocityDisplay)
{
    Sub808EditModel model;
    model.setNotes ({ note808 (0, 36), flagged (note808 (4, 51, 3, 90), true, false, true) });
    EXPECT_TRUE (sub808text::selectionSummary (model).isEmpty());

    model.selectOnly (0);
    EXPECT_EQ (sub808text::selectionSummary (model), "1 note  |  C2  T:0  L:1  V:100  SL:Off  LG:Off  GL:Off");
    model.selectOnly (1);
    // The tick is the step times 240, so step 4 reads T:960.
    EXPECT_EQ (sub808text::selectionSummary (model), "1 note  |  D#3  T:960  L:3  V:90  SL:On  LG:Off  GL:On");
    model.selectAll();
    // A flag reads Mixed when the selected notes disagree; setting glide on the whole selection
    // below makes that one agree again.
    EXPECT_EQ (sub808text::selectionSummary (model), "2 notes  |  SL:Mixed  LG:Off  GL:Mixed");
    model.setGlideToNext (true);
    EXPECT_EQ (sub808text::selectionSummary (model), "2 notes  |  SL:Mixed  LG:Off  GL:On");

    // A change of zero is left out, and a gain carries an explicit plus sign.
    EXPECT_EQ (sub808text::velocityDisplay (false, 79, 0), "Velocity: 79%");
    EXPECT_EQ (sub808text::velocityDisplay (true, 55, 10), "Velocity Wave: 55% (+10)");
    EXPECT_EQ (sub808text::velocityDisplay (false, 40, -5), "Velocity: 40% (-5)");

    // Key -1 wraps round to the last key name instead of failing.
    EXPECT_EQ (sub808text::keyName (-1), "B");
    EXPECT_EQ (sub808text::scaleName (9), "Minor");
    EXPECT_EQ (sub808text::snapName (4), "Triplet");
    EXPECT_EQ (sub808text::snapName (7), "1/16");
}

TEST_F (Sub808RollPaint, SnapshotOfScaleTintLinksVelocityLaneAndSummary)
{
    roll.setNotes ({ flagged (note808 (0, 60, 2, 100), true, false, false),
                     flagged (note808 (4, 63, 2, 80), false, true, true),
                     flagged (note808 (8, 67, 3, 60), false, false, true),
                     note808 (12, 48, 1, 127) });
    // Tick 1920 is step 8, at x 76 + 8 * 20 = 236, and the snare's tick 960 is step 4, at 156. The
    // guide probes below sit one pixel to the right of these.
    roll.setKickGuideTicks ({ hit (LaneType::Kick, 0), hit (LaneType::Kick, 1920), hit (LaneType::GhostKick, 1920), hit (LaneType::Snare, 960) });
    model().setSelection ({ 0, 1 }, 1);

    const auto image = renderSnapshot (roll, "Sub808PianoRoll");

    // Rows past the pattern's end: plain, scale-tinted and root-tinted naturals and sharps of C minor.
    EXPECT_TRUE (pixelNear (image, 900, rowY (81), { 28, 32, 38 }, 3)); // A: natural, outside
    EXPECT_TRUE (pixelNear (image, 900, rowY (79), { 31, 38, 38 }, 3)); // G: in the scale
    EXPECT_TRUE (pixelNear (image, 900, rowY (72), { 52, 65, 50 }, 3)); // C: the root
    EXPECT_TRUE (pixelNear (image, 900, rowY (73), { 18, 21, 26 }, 3)); // C#: sharp, outside
    EXPECT_TRUE (pixelNear (image, 900, rowY (75), { 23, 29, 29 }, 3)); // Eb: sharp, in the scale

    // Header, the summary box, the velocity lane.
    EXPECT_TRUE (pixelNear (image, 5, 1, { 20, 23, 28 }, 2));
    EXPECT_TRUE (pixelNear (image, 618, 8, { 30, 36, 44 }, 3));
    EXPECT_TRUE (pixelNear (image, 900, 930, { 26, 29, 35 }, 2));

    // The loudest note's velocity bar and body, plain orange over the lane and its row.
    EXPECT_TRUE (pixelNear (image, 326, 950, { 182, 121, 62 }, 6));
    // Step 12 spans x 316 to 336 and the row of pitch 48 spans y 534 to 548, so this point is
    // inside the note.
    EXPECT_TRUE (pixelNear (image, 333, 539, { 239, 156, 72 }, 8));

    // One guide pair at tick 1920 (two hits there), none for the snare.
    EXPECT_TRUE (pixelNear (image, 237, rowY (81), { 71, 76, 73 }, 4));
    EXPECT_TRUE (pixelNear (image, 157, rowY (81), { 28, 32, 38 }, 3));

    // The slide's link curve leaves the first note's right end towards the second note.
    const auto linkPixel = image.getPixelAt (116, rowY (60));
    EXPECT_GT (linkPixel.getGreen(), 120) << linkPixel.toDisplayString (true);

    roll.setKickGuideTicks ({});
    // With the guides cleared the pixel returns to the plain row colour, which shows that the tint
    // above came from them.
    EXPECT_TRUE (pixelNear (roll.createComponentSnapshot (roll.getLocalBounds()), 237, rowY (81), { 28, 32, 38 }, 3));
}

TEST_F (Sub808RollPaint, HeldVelocityKeyShowsTheVelocityDisplay)
{
    roll.setNotes ({ note808 (0, 60, 2, 100), note808 (4, 63, 2, 100) });
    model().selectAll();

    const juce::Point<int> probe (840, 58);
    // The same point before the key is held, kept to prove both that the display covers it and
    // that it goes away again.
    const auto plain = roll.createComponentSnapshot (roll.getLocalBounds()).getPixelAt (probe.x, probe.y);

    keys.keysDown.insert ('v');
    EXPECT_TRUE (roll.isVelocityViewOn());
    const auto shown = renderSnapshot (roll, "Sub808PianoRollVelocityView");
    EXPECT_TRUE (pixelNear (shown, probe.x, probe.y, { 19, 22, 28 }, 4));
    EXPECT_NE (shown.getPixelAt (probe.x, probe.y), plain);

    keys.keysDown.clear();
    roll.refreshHoverState();
    EXPECT_EQ (roll.createComponentSnapshot (roll.getLocalBounds()).getPixelAt (probe.x, probe.y), plain);
}

TEST_F (Sub808RollPaint, NarrowRollHasNoSummary)
{
    roll.setSize (700, roll.getPreferredHeight());
    EXPECT_TRUE (roll.geometry().headerControlBounds (Sub808PianoRollComponent::HeaderControl::summary).isEmpty());
    EXPECT_EQ (roll.geometry().headerControlBounds (Sub808PianoRollComponent::HeaderControl::snap), juce::Rectangle<int> (616, 4, 78, 22));
    // The preferred width comes from the two bars, 716 px, and not from the 700 px just set.
    EXPECT_EQ (roll.getPreferredWidth(), 76 + 2 * 16 * 20);
    EXPECT_EQ (roll.getPreferredHeight(), 61 * 14 + 122);
}
