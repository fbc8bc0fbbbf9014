#include <benchmark/benchmark.h>

#include "model/RuntimeLaneLayout.h"
#include "ui/editors/GridEditorComponent.h"
#include "ui/editors/GridNoteEdits.h"

namespace dsg
{
    namespace
    {
        constexpr int benchBars = 16;
        constexpr int benchNotes = 3000;
        constexpr int viewWidth = 1600;

        // Sixteen bars of eleven drum rows (the ten built-in drum lanes and a second hat lane) holding
        // 3,000 notes spread evenly over each row.
        PatternProject makeBusyProject()
        {
            auto project = makeDefaultPatternProject();
            project.settings.bars = benchBars;

            RuntimeLaneLayoutEntry extraHats;
            extraHats.laneId = "registry:HiHat2";
            extraHats.laneName = "HiHat 2";
            extraHats.runtimeTrackType = LaneType::HiHat;
            project.addLane (extraHats);

            std::vector<LaneTrack*> lanes;
            for (auto& track : project.tracks)
            {
                track.notes.clear();
                if (track.type != LaneType::Sub808)
                    lanes.push_back (&track);
            }

            const auto ticks = benchBars * ticksPerBar;
            const auto perLane = benchNotes / static_cast<int> (lanes.size()) + 1;
            auto placed = 0;

            for (auto* lane : lanes)
            {
                for (int i = 0; i < perLane && placed < benchNotes; ++i, ++placed)
                {
                    NoteEvent note;
                    note.velocity = 40 + (i * 37) % 88;
                    note.isGhost = i % 7 == 0;
                    gridedit::setNoteTick (note, i * ticks / perLane, benchBars);
                    lane->notes.push_back (note);
                }
            }

            return project;
        }

        // A grid in a viewport as the full editor shows it, zoomed and scrolled, with every note
        // selected; painted with the software renderer.
        struct GridScene
        {
            GridEditorComponent grid;
            juce::Viewport viewport;
            juce::Image image;

            GridScene (float pixelsPerStep, int scrollX)
            {
                grid.setProject (makeBusyProject());
                grid.setPixelsPerStep (pixelsPerStep);
                grid.setSize (std::max (viewWidth, grid.getContentWidth()), grid.getContentHeight() + 1);

                viewport.setScrollBarsShown (false, false);
                viewport.setSize (viewWidth, grid.getHeight());
                viewport.setViewedComponent (&grid, false);
                viewport.setViewPosition (scrollX, 0);

                grid.selectAllNotes();
                image = juce::Image (juce::Image::RGB, viewport.getWidth(), viewport.getHeight(), true, juce::SoftwareImageType());
            }

            ~GridScene() { viewport.setViewedComponent (nullptr, false); }

            void paint()
            {
                juce::Graphics g (image);
                viewport.paintEntireComponent (g, true);
            }
        };

        void runPaint (benchmark::State& state, float pixelsPerStep, int scrollX)
        {
            GridScene scene (pixelsPerStep, scrollX);
            scene.paint(); // the background picture is made once; edits and hover reuse it

            for (auto _ : state)
            {
                scene.paint();
                benchmark::DoNotOptimize (scene.image.getPixelAt (0, 0));
            }

            state.counters["selected"] = static_cast<double> (scene.grid.getSelection().size());
            state.counters["width_px"] = scene.grid.getWidth();
            state.counters["bg_renders"] = scene.grid.getBackgroundRenderCount();
        }
    } // namespace

    // The whole pattern on screen (6 px per step): every one of the 3,000 selected notes is drawn.
    void BM_GridPaintWholePatternSelectAll (benchmark::State& state)
    {
        runPaint (state, 6.0f, 0);
    }
    BENCHMARK (BM_GridPaintWholePatternSelectAll)->Unit (benchmark::kMillisecond);

    // The default zoom (20 px per step), a 1,600 px view into the 5,120 px grid.
    void BM_GridPaintDefaultZoomSelectAll (benchmark::State& state)
    {
        runPaint (state, 20.0f, 1200);
    }
    BENCHMARK (BM_GridPaintDefaultZoomSelectAll)->Unit (benchmark::kMillisecond);

    // Full zoom: the grid is 40,960 px wide; only the view is drawn.
    void BM_GridPaintFullZoomSelectAll (benchmark::State& state)
    {
        runPaint (state, 160.0f, 20000);
    }
    BENCHMARK (BM_GridPaintFullZoomSelectAll)->Unit (benchmark::kMillisecond);

    // A paint that must first draw the background again (after a zoom or a scroll).
    void BM_GridPaintWithBackgroundRebuild (benchmark::State& state)
    {
        GridScene scene (20.0f, 1200);
        auto zoom = 20.0f;

        for (auto _ : state)
        {
            zoom = zoom == 20.0f ? 20.5f : 20.0f;
            scene.grid.setPixelsPerStep (zoom);
            scene.paint();
        }
    }
    BENCHMARK (BM_GridPaintWithBackgroundRebuild)->Unit (benchmark::kMillisecond);
} // namespace dsg
