#include <benchmark/benchmark.h>

#include "model/LaneTypes.h"
#include "ui/editors/Sub808PianoRollComponent.h"

namespace dsg
{
    namespace
    {
        constexpr int benchBars = 16;
        constexpr int benchNotes = 512; // two notes a step on average: a busy 808 line
        constexpr int viewWidth = 1600;

        // Sixteen bars of 808 notes on pitches 30..71, half of them linked by slides, legato or
        // glides, with a kick on every beat for the guides.
        std::vector<Sub808NoteEvent> makeBusyLine()
        {
            std::vector<Sub808NoteEvent> notes;

            for (int i = 0; i < benchNotes; ++i)
            {
                Sub808NoteEvent note;
                note.step = i / 2;
                note.microOffset = (i % 2) * 60;
                note.pitch = 30 + (i * 7) % 42;
                note.length = 1 + i % 3;
                note.velocity = 40 + (i * 37) % 88;
                note.isSlide = i % 4 == 1;
                note.isLegato = i % 6 == 2;
                note.glideToNext = i % 5 == 3;
                notes.push_back (note);
            }

            return notes;
        }

        std::vector<Sub808GuideHit> makeKicks()
        {
            std::vector<Sub808GuideHit> hits;

            for (int beat = 0; beat < benchBars * 4; ++beat)
            {
                Sub808GuideHit hit;
                hit.laneType = LaneType::Kick;
                hit.startTick = beat * ticksPerQuarterNote;
                hits.push_back (hit);
            }

            return hits;
        }

        // The roll in a viewport as the full editor shows it, with every note selected; painted
        // with the software renderer.
        struct RollScene
        {
            Sub808PianoRollComponent roll;
            juce::Viewport viewport;
            juce::Image image;

            RollScene (float pixelsPerStep, int scrollX, int width)
            {
                roll.setBars (benchBars);
                roll.setNotes (makeBusyLine());
                roll.setKickGuideTicks (makeKicks());
                roll.setPixelsPerStep (pixelsPerStep);
                roll.setSize (roll.getPreferredWidth(), roll.getPreferredHeight());

                viewport.setScrollBarsShown (false, false);
                viewport.setSize (width, roll.getHeight());
                viewport.setViewedComponent (&roll, false);
                viewport.setViewPosition (scrollX, 0);

                roll.getEditModel().selectAll();
                image = juce::Image (juce::Image::RGB, viewport.getWidth(), viewport.getHeight(), true, juce::SoftwareImageType());
            }

            ~RollScene() { viewport.setViewedComponent (nullptr, false); }

            void paint()
            {
                juce::Graphics g (image);
                viewport.paintEntireComponent (g, true);
            }
        };

        void runPaint (benchmark::State& state, float pixelsPerStep, int scrollX, int width)
        {
            RollScene scene (pixelsPerStep, scrollX, width);

            for (auto _ : state)
            {
                scene.paint();
                benchmark::DoNotOptimize (scene.image.getPixelAt (0, 0));
            }

            state.counters["notes"] = static_cast<double> (scene.roll.getEditModel().getNotes().size());
            state.counters["width_px"] = scene.roll.getWidth();
            state.counters["view_px"] = width;
        }
    } // namespace

    // The default zoom (20 px per step): a 1,600 px view into the 5,196 px roll.
    void BM_Sub808RollPaintDefaultZoomSelectAll (benchmark::State& state)
    {
        runPaint (state, 20.0f, 1200, viewWidth);
    }
    BENCHMARK (BM_Sub808RollPaintDefaultZoomSelectAll)->Unit (benchmark::kMillisecond);

    // The whole 16 bars on screen at the smallest zoom (8 px per step): every note is drawn.
    void BM_Sub808RollPaintWholePatternSelectAll (benchmark::State& state)
    {
        runPaint (state, 8.0f, 0, 8 * benchBars * stepsPerBar + 76);
    }
    BENCHMARK (BM_Sub808RollPaintWholePatternSelectAll)->Unit (benchmark::kMillisecond);

    // Full zoom: the roll is 41,036 px wide; only the view is drawn.
    void BM_Sub808RollPaintFullZoomSelectAll (benchmark::State& state)
    {
        runPaint (state, 160.0f, 20000, viewWidth);
    }
    BENCHMARK (BM_Sub808RollPaintFullZoomSelectAll)->Unit (benchmark::kMillisecond);
} // namespace dsg
