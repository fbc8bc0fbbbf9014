#include "ui/editors/GridTestSupport.h"

using namespace dsg;
using namespace dsg::test;

namespace
{
    using GridPaint = GridFixture;

    const juce::String hats = laneOf (LaneType::HiHat);
    const juce::String snares = laneOf (LaneType::Snare);
    const juce::String kicks = laneOf (LaneType::Kick);

    juce::Image snapshotOf (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    void fillDemoPattern (PatternProject& project)
    {
        for (int step = 0; step < 32; step += 2)
            addNote (project, LaneType::HiHat, step, 1, 60 + 2 * step);

        addNote (project, LaneType::HatFX, 7, 1, 70);
        addNote (project, LaneType::OpenHat, 14, 2, 110);
        addNote (project, LaneType::Snare, 4, 1, 120);
        addNote (project, LaneType::Snare, 12, 1, 120);
        addNote (project, LaneType::Snare, 20, 1, 120);
        addNote (project, LaneType::Snare, 28, 4, 120);
        addNote (project, LaneType::ClapGhost, 11, 1, 40, 36, 60);
        addNote (project, LaneType::Kick, 0, 1, 127);
        addNote (project, LaneType::Kick, 10, 1, 100);
        addNote (project, LaneType::Kick, 16, 3, 127);
        addNote (project, LaneType::Ride, 24, 8, 90);

        requireTrack (project, LaneType::ClapGhost).notes[0].isGhost = true;
        requireTrack (project, LaneType::Kick).notes[0].semanticRole = " Anchor ";
    }
} // namespace

TEST_F (GridPaint, SnapshotWithSelectionLoopAndPlayhead)
{
    fillDemoPattern (project);
    reload();

    grid.selectOnly ({ snares, 1 });
    grid.toggleNoteSelection ({ kicks, 2 });
    grid.setLoopRegion (LoopRegion { 960, 2880 });
    grid.setPlayheadStep (20.5f);
    grid.mouseMove (event ({ 185, rowCentreY (3) }, 0)); // an insertion preview in the snare row

    const auto image = renderSnapshot (grid, "GridEditor");

    // Right of the pattern's end and below the rows there is only the background.
    EXPECT_EQ (image.getPixelAt (1000, 360).getARGB(), 0xff121418u);
    EXPECT_EQ (image.getPixelAt (1300, 340).getARGB(), 0xff121418u);

    // The ruler is drawn across the whole width.
    EXPECT_EQ (image.getPixelAt (1000, 10).getARGB(), 0xff1e2228u);
}

TEST_F (GridPaint, InsertionPreviewIsRedOverACoveredTickAndBlueElsewhere)
{
    addNote (project, LaneType::HiHat, 5);
    reload();

    const juce::Point<int> probe { 110, 40 }; // inside the step-5 note and the preview drawn over it
    const auto plain = snapshotOf (grid).getPixelAt (probe.x, probe.y);

    // x 95 is clear of the note, but its snapped tick (1200) is the note's.
    grid.mouseMove (event ({ 95, rowCentreY (0) }, 0));
    ASSERT_FALSE (grid.getHoverNote().has_value());
    ASSERT_EQ (grid.getHoverTick(), 1200);
    const auto red = snapshotOf (grid).getPixelAt (probe.x, probe.y);

    EXPECT_GT (red.getRed(), plain.getRed());
    EXPECT_LT (red.getGreen(), plain.getGreen());

    // Over an empty cell (step 10) the preview is blue.
    const juce::Point<int> emptyProbe { 210, 40 };
    const auto emptyPlain = snapshotOf (grid).getPixelAt (emptyProbe.x, emptyProbe.y);
    grid.mouseMove (event ({ 205, rowCentreY (0) }, 0));
    const auto blue = snapshotOf (grid).getPixelAt (emptyProbe.x, emptyProbe.y);

    EXPECT_GT (blue.getBlue() - emptyPlain.getBlue(), blue.getRed() - emptyPlain.getRed());
    EXPECT_GT (blue.getBlue(), blue.getRed());

    // No preview with the Select tool.
    grid.setTool (GridEditorComponent::EditorTool::Select);
    grid.mouseMove (event ({ 205, rowCentreY (0) }, 0));
    EXPECT_EQ (snapshotOf (grid).getPixelAt (emptyProbe.x, emptyProbe.y), emptyPlain);
}

TEST_F (GridPaint, BackgroundIsDrawnAgainOnlyWhenTheViewChanges)
{
    fillDemoPattern (project);
    reload();
    snapshotOf (grid);
    const auto first = grid.getBackgroundRenderCount();
    ASSERT_GE (first, 1);

    // Edits, selection, hover, the loop, the playhead and the owner's refresh after an edit leave
    // the picture alone.
    grid.mouseMove (event ({ 185, rowCentreY (3) }, 0));
    grid.insertNoteAt (hats, 240);
    grid.selectAllNotes();
    grid.setLoopRegion (LoopRegion { 0, 960 });
    grid.setPlayheadStep (3.0f);
    auto refreshed = grid.getProject();
    grid.setProject (refreshed);
    snapshotOf (grid);
    EXPECT_EQ (grid.getBackgroundRenderCount(), first);

    grid.setPixelsPerStep (30.0f);
    snapshotOf (grid);
    EXPECT_EQ (grid.getBackgroundRenderCount(), first + 1);

    refreshed.settings.bars = 4;
    grid.setProject (refreshed);
    snapshotOf (grid);
    EXPECT_EQ (grid.getBackgroundRenderCount(), first + 2);

    // A press in another row moves the current-lane highlight.
    click ({ 5000, rowCentreY (5) });
    snapshotOf (grid);
    EXPECT_EQ (grid.getBackgroundRenderCount(), first + 3);

    grid.setSize (1200, 400);
    snapshotOf (grid);
    EXPECT_EQ (grid.getBackgroundRenderCount(), first + 4);
}

TEST_F (GridPaint, TheCacheCoversOnlyTheVisiblePartOfAWideGrid)
{
    project.settings.bars = 16;
    fillDemoPattern (project);
    reload();
    grid.setPixelsPerStep (160.0f);
    grid.setSize (grid.getContentWidth(), 400);
    ASSERT_EQ (grid.getWidth(), 40960);

    juce::Viewport viewport;
    viewport.setScrollBarsShown (false, false);
    viewport.setSize (1200, 400);
    viewport.setViewedComponent (&grid, false);
    viewport.setViewPosition (3000, 0);

    const auto image = renderSnapshot (viewport, "GridEditorWide");
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xff1e2228u); // the ruler, drawn at the scrolled place
    EXPECT_GE (grid.getBackgroundRenderCount(), 1);

    viewport.setViewedComponent (nullptr, false);
}

TEST_F (GridPaint, LaneViewsAndVelocityBars)
{
    fillDemoPattern (project);
    reload();
    grid.setLaneCollapsed (laneOf (LaneType::ClapGhost), true);
    grid.setLanePinned (kicks, true);
    grid.setLaneEditorMuted (laneOf (LaneType::Ride), true);
    grid.handleContextMenuResult (GridEditorComponent::strongAccentsId, std::nullopt, {});
    grid.setSelectedLane (hats);
    keys.keysDown = { 'V' };

    const auto image = renderSnapshot (grid, "GridEditorLaneViews");

    // The pinned kick row is first; its tint and the hats' velocity bars are drawn.
    EXPECT_NE (image.getPixelAt (1000, rowCentreY (0)), image.getPixelAt (1000, rowCentreY (1)));
    EXPECT_EQ (image.getPixelAt (1000, 360).getARGB(), 0xff121418u);

    grid.setFocusedLane (snares);
    renderSnapshot (grid, "GridEditorFocus");
}

TEST_F (GridPaint, WithoutLanesOnlyTheBackgroundIsDrawn)
{
    for (auto& entry : project.runtimeLaneProfile.lanes)
        entry.isVisibleInEditor = false;
    reload();

    grid.setLoopRegion (LoopRegion { 0, 3840 });
    grid.setPlayheadStep (40.0f);

    const auto image = snapshotOf (grid);
    EXPECT_EQ (image.getPixelAt (800, 200).getARGB(), 0xff121418u); // where the playhead would be
    EXPECT_EQ (image.getPixelAt (100, 10).getARGB(), 0xff1e2228u); // no loop in the ruler
}

TEST_F (GridPaint, ToolCursorsAreMadeOnceAndShared)
{
    const auto pencil = GridEditorComponent::makeToolCursor (0);
    EXPECT_TRUE (pencil == GridEditorComponent::makeToolCursor (0));
    EXPECT_FALSE (pencil == GridEditorComponent::makeToolCursor (3));
}
