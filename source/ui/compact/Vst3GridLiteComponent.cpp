/*
 * Draws a pattern as rows of note bars on a step grid and turns presses into a lane and a step.
 * The setters store copies of the project and view state and ask for a repaint; nothing is cached
 * between paints. Painting and hit testing both start from buildRows and grid, so a press lands on
 * the row and column that are drawn there. Horizontal positions all come from one formula, step
 * times cell width plus the left margin, with ticks first divided down to steps.
 */
#include "ui/compact/Vst3GridLiteComponent.h"

#include "ui/widgets/Fonts.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // The painting code also writes these sizes as the literals 6, 24 and 30, and
        // getPreferredHeight uses their sum with the bottom margin, 36. Change them together, or
        // drawing and hit testing drift apart.
        constexpr int margin = 6;
        constexpr int topBand = 24;
        constexpr int rowsTop = margin + topBand; // 30
        // Divides tick values, such as loop ends and micro offsets, into steps. With 4 steps to a
        // beat, a beat is 960 ticks.
        constexpr float tickPerStep = 240.0f;

        // Replaces the colour's alpha, with 0 to 1 mapped to 0 to 255 and rounded: 0.58 gives 148.
        // The limit comes before the cast because a byte would wrap around, and the cast selects
        // JUCE's byte overload rather than the float one.
        juce::Colour withAlphaUnit (juce::Colour colour, float alpha)
        {
            return colour.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (std::lround (alpha * 255.0f)))));
        }
    } // namespace

    Vst3GridLiteComponent::Vst3GridLiteComponent() = default;
    Vst3GridLiteComponent::~Vst3GridLiteComponent() = default;

    //==============================================================================
    void Vst3GridLiteComponent::setProject (const PatternProject& newProject)
    {
        // The whole project is copied and repainted without a comparison, so callers should come
        // here only when it has changed.
        project = newProject;
        repaint();
    }

    void Vst3GridLiteComponent::setLaneOrder (const std::vector<juce::String>& laneIds)
    {
        if (laneIds == laneOrder)
            return;

        laneOrder = laneIds;
        repaint();
    }

    void Vst3GridLiteComponent::setSelectedLaneId (const juce::String& laneId)
    {
        if (laneId == selectedLaneId)
            return;

        selectedLaneId = laneId;
        repaint();
    }

    void Vst3GridLiteComponent::setPreviewLoopRange (std::optional<PreviewLoopRange> range)
    {
        // Two empty ranges count as the same. Testing range alone is enough before both are
        // dereferenced, since the first comparison has already shown that both are set or both are
        // empty.
        const auto same = previewLoop.has_value() == range.has_value()
                          && (! range.has_value() || (previewLoop->startTick == range->startTick && previewLoop->endTick == range->endTick));

        if (same)
            return;

        previewLoop = range;
        repaint();
    }

    void Vst3GridLiteComponent::setPlayheadStep (float step)
    {
        // The comparison is with the last accepted position, not the last one offered, so a slow
        // movement still shows once it adds up to a thousandth of a step.
        if (std::abs (step - playheadStep) < 0.001f)
            return;

        playheadStep = step;
        repaint();
    }

    void Vst3GridLiteComponent::setPreviewStartStep (int step)
    {
        // Limited before the comparison, so a negative step while the marker is at 0 causes no
        // repaint.
        step = juce::jmax (0, step);

        if (step == previewStartStep)
            return;

        previewStartStep = step;
        repaint();
    }

    void Vst3GridLiteComponent::setRowHeight (int height)
    {
        height = juce::jlimit (22, 80, height);

        if (height == rowHeight)
            return;

        rowHeight = height;
        repaint();
    }

    //==============================================================================
    std::vector<GridLiteRow> Vst3GridLiteComponent::buildRows() const
    {
        const auto& lanes = project.runtimeLaneProfile.lanes;
        std::vector<GridLiteRow> rows;

        // Skips hidden lanes and ids already listed. That lets the two passes below overlap, and a
        // duplicate id in the lane order yields one row at its first place.
        const auto add = [&rows] (const RuntimeLaneLayoutEntry& entry)
        {
            const auto listed = std::any_of (rows.begin(), rows.end(), [&entry] (const GridLiteRow& r)
                                             { return r.laneId == entry.laneId; });

            if (entry.isVisibleInEditor && ! listed)
                rows.push_back ({ entry.laneId, entry.laneName, entry.runtimeTrackType });
        };

        // Ids the project does not know are passed over. With lanes A, B, C, all visible, and the
        // order C, X, A, this pass gives C, A and the next one appends B.
        for (const auto& id : laneOrder)
            if (const auto* entry = project.runtimeLaneProfile.findLane (id))
                add (*entry);

        for (const auto& entry : lanes)
            add (entry);

        return rows;
    }

    int Vst3GridLiteComponent::getPreferredHeight() const
    {
        // The 36 is the top margin, the label band and the bottom margin: 6 + 24 + 6. Three rows
        // of 32 need 132 pixels.
        return static_cast<int> (buildRows().size()) * rowHeight + 36;
    }

    Vst3GridLiteComponent::Grid Vst3GridLiteComponent::grid() const
    {
        Grid g;
        g.innerWidth = juce::jmax (0, getWidth() - 2 * margin);
        g.innerHeight = juce::jmax (0, getHeight() - 2 * margin);
        g.rowHeight = juce::jmax (22, rowHeight);
        g.steps = juce::jmax (1, juce::jmax (1, project.settings.bars) * 16);
        // A single bar in a view 652 wide has 640 / 16 = 40 pixels per step. The minimum of 4
        // keeps steps distinguishable: 8 bars in 400 pixels would get about 3 each, so the grid
        // runs past the right edge and only the first steps are visible.
        g.cellWidth = juce::jmax (4.0f, static_cast<float> (g.innerWidth) / static_cast<float> (g.steps));
        return g;
    }

    std::optional<Vst3GridLiteComponent::Hit> Vst3GridLiteComponent::hitAt (juce::Point<int> position) const
    {
        const auto rows = buildRows();
        const auto g = grid();

        // The same condition under which paint draws no rows, so an empty or tiny view cannot be
        // hit.
        if (rows.empty() || g.innerWidth <= topBand || g.innerHeight <= topBand)
            return std::nullopt;

        const auto d = position.y - rowsTop;

        // Must come before the division, which rounds towards zero: a press 5 pixels above the
        // first row would otherwise count as row 0.
        if (d < 0)
            return std::nullopt;

        const auto r = d / g.rowHeight;

        if (r >= static_cast<int> (rows.size()))
            return std::nullopt;

        // With 40-pixel cells, x = 130 gives 124 / 40, step 3. The limit below moves presses in
        // the side margins to the first or last step instead of rejecting them.
        const auto step = static_cast<int> (std::floor (static_cast<float> (position.x - margin) / g.cellWidth));
        return Hit { rows[static_cast<size_t> (r)].laneId, juce::jlimit (0, g.steps - 1, step) };
    }

    void Vst3GridLiteComponent::mouseDown (const juce::MouseEvent& event)
    {
        const auto hit = hitAt (event.getPosition());

        if (! hit.has_value())
            return;

        // The lane is reported before the step. The hit holds its own copy of the lane id, so the
        // first callback may replace the project without disturbing the second.
        if (onLaneClicked)
            onLaneClicked (hit->laneId);

        if (onStepClicked)
            onStepClicked (hit->step);
    }

    //==============================================================================
    juce::Colour Vst3GridLiteComponent::laneTypeColour (const GridLiteRow& row)
    {
        // A lane without a type has its own colour, distinct from the default below, which serves
        // types that have no group here.
        if (! row.laneType.has_value())
            return juce::Colour (0xff54708c);

        switch (*row.laneType)
        {
            case LaneType::HiHat:
            case LaneType::OpenHat:
            case LaneType::HatFX:
                return juce::Colour (0xff6ab0ec);
            case LaneType::Snare:
            case LaneType::ClapGhost:
                return juce::Colour (0xffecac68);
            case LaneType::Kick:
            case LaneType::GhostKick:
                return juce::Colour (0xffeb8e52);
            case LaneType::Ride:
            case LaneType::Cymbal:
                return juce::Colour (0xffb8aa70);
            case LaneType::Perc:
                return juce::Colour (0xff70be9a);
            case LaneType::Sub808:
                return juce::Colour (0xff849ce2);
            default:
                return juce::Colour (0xff5c7e9e);
        }
    }

    juce::Colour Vst3GridLiteComponent::noteRoleColour (const juce::String& semanticRole, bool selected)
    {
        // Case and surrounding spaces do not matter. A role that matches none of the names gets
        // the last colour.
        const auto role = semanticRole.trim().toLowerCase();

        if (role == "support")
            return juce::Colour (selected ? 0xff7ec2ff : 0xff589ee2);
        if (role == "accent")
            return juce::Colour (selected ? 0xffcda6ff : 0xffa082dc);
        if (role == "fill")
            return juce::Colour (selected ? 0xffffb868 : 0xffe2914e);
        if (role == "anchor")
            return juce::Colour (selected ? 0xffffd484 : 0xffe2a458);
        return juce::Colour (selected ? 0xfff2a860 : 0xffcc8448);
    }

    juce::Colour Vst3GridLiteComponent::noteColour (const NoteEvent& note, bool selected)
    {
        // Velocity sets the opacity: 1 gives 0.42, 64 gives 0.69 and 127 gives 0.96, so the
        // quietest note remains visible. Values outside 1 to 127 are limited first.
        const auto velocity = static_cast<float> (juce::jlimit (1, 127, note.velocity));
        return withAlphaUnit (noteRoleColour (note.semanticRole, selected), 0.42f + (velocity - 1.0f) * 0.54f / 126.0f);
    }

    //==============================================================================
    void Vst3GridLiteComponent::paint (juce::Graphics& g)
    {
        // Layers are painted from back to front: panel, rows, grid lines, beat numbers, loop
        // region, notes, start marker, playhead, outline. Moving a block changes what covers what.
        const auto width = getWidth();
        const auto height = getHeight();

        g.fillAll (juce::Colour (0xff0c0d10));

        const auto rows = buildRows();
        const auto geo = grid();

        if (geo.innerWidth <= topBand || geo.innerHeight <= topBand || rows.empty())
            return;

        const auto iw = static_cast<float> (geo.innerWidth);
        const auto ih = static_cast<float> (geo.innerHeight);
        const auto right = width > 2 * margin ? width - margin : margin;
        const auto bottom = height > 2 * margin ? height - margin : margin;
        const auto cw = geo.cellWidth;
        const auto rh = geo.rowHeight;

        juce::ColourGradient panel (juce::Colour (0xff1b1714), 6.0f, 6.0f, juce::Colour (0xff0c0d10), 6.0f, ih + 6.0f, false);
        panel.addColour (0.32, juce::Colour (0xff201b18));
        panel.addColour (0.7, juce::Colour (0xff111215));
        g.setGradientFill (panel);
        g.fillRoundedRectangle (6.0f, 6.0f, iw, ih, 7.0f);

        g.setColour (juce::Colour (0xff2c2219));
        g.fillRect (margin, margin, geo.innerWidth, topBand);
        g.setColour (juce::Colour (0x42f6be6c));
        g.drawLine (6.0f, 30.0f, static_cast<float> (right), 30.0f, 1.0f);

        // Only this area needs redrawing. It is used below to stop the line and label loops early
        // and to skip the notes of rows outside it.
        const auto clip = g.getClipBounds();

        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto top = rowsTop + static_cast<int> (i) * rh;
            const auto selected = rows[i].laneId == selectedLaneId;

            g.setColour (juce::Colour (selected ? 0x7034435c : 0x521a1c20));
            g.fillRect (margin, top, geo.innerWidth, rh);
            g.setColour (withAlphaUnit (laneTypeColour (rows[i]), selected ? 0.95f : 0.58f));
            g.fillRect (margin, top + 3, 4, juce::jmax (0, rh - 6));

            if (right > margin)
            {
                g.setColour (juce::Colour (0x0cffffff));
                g.fillRect (margin, top + rh - 1, right - margin, 1);
            }
        }

        if (bottom > margin)
        {
            for (int j = 0; j <= geo.steps; ++j)
            {
                // Each line is rounded from its own exact position, so fractional cell widths do
                // not build up an error across the grid. Because x grows with j, the first line
                // beyond the clip ends the loop.
                const auto x = static_cast<int> (std::lround (static_cast<float> (j) * cw + 6.0f));

                if (x > clip.getRight())
                    break;

                g.setColour (juce::Colour (j % 16 == 0 ? 0x3affd28e : (j % 4 == 0 ? 0x18ffffff : 0x0affffff)));
                g.fillRect (x, margin, 1, bottom - margin);
            }
        }

        g.setColour (juce::Colour (0xffdcbe88));
        g.setFont (makeFont (10.0f));
        const auto beats = 4 * juce::jmax (1, project.settings.bars);

        // The numbers restart in every bar: j = 5 is the second beat of the second bar, drawn as 2
        // at step 20.
        for (int j = 0; j < beats; ++j)
        {
            const auto x = static_cast<int> (std::lround (4.0f * static_cast<float> (j) * cw + 6.0f));

            if (x > clip.getRight())
                break;

            g.drawText (juce::String (j % 4 + 1), x + 3, margin, 22, topBand, juce::Justification::centredLeft, true);
        }

        if (previewLoop.has_value() && previewLoop->endTick > previewLoop->startTick)
        {
            const auto startSteps = static_cast<float> (previewLoop->startTick) / tickPerStep;
            const auto endSteps = static_cast<float> (previewLoop->endTick) / tickPerStep;
            // Ticks 960 to 1920 are steps 4 to 8; with 40-pixel cells the region starts at 166 and
            // is 160 wide. A very short loop still gets 2 pixels. The height leaves out the label
            // band, so the region ends at the panel's lower edge.
            const auto region = juce::Rectangle<float> (startSteps * cw + 6.0f, 30.0f, juce::jmax (2.0f, (endSteps - startSteps) * cw), ih - 24.0f);

            if (region.getHeight() > 0.0f)
            {
                g.setColour (juce::Colour (0x145cc6ff));
                g.fillRect (region);
                g.setColour (juce::Colour (0x486ed0ff));
                g.drawRect (region, 1.0f);
            }
        }

        for (const auto& track : project.tracks)
        {
            // Tracks are matched to rows by lane id, because their own order can differ from the
            // display order. The notes of a hidden lane find no row and are skipped.
            const auto row = std::find_if (rows.begin(), rows.end(), [&track] (const GridLiteRow& r)
                                           { return r.laneId == track.laneId; });

            if (row == rows.end())
                continue;

            const auto index = static_cast<int> (row - rows.begin());
            const auto selected = row->laneId == selectedLaneId;
            const auto noteTop = static_cast<float> (rowsTop + index * rh + 4);
            const auto noteHeight = static_cast<float> (rh - 8);

            if (! clip.intersects (juce::Rectangle<int> (0, rowsTop + index * rh, width, rh)))
                continue;

            for (const auto& note : track.notes)
            {
                // The micro offset moves a note by a fraction of a step: step 4 with 60 ticks and
                // 40-pixel cells gives 4.25 * 40 + 6 = 176.
                auto x = (static_cast<float> (note.microOffset) / tickPerStep + static_cast<float> (note.step)) * cw + 6.0f;
                const auto room = static_cast<float> (right) - x - 2.0f;

                if (room <= 0.0f)
                    continue;

                x += 1.0f;
                // A note of length 2 with 40-pixel cells is 78 wide, which leaves a gap before the
                // next one. The room limit is applied last and so wins over the 4-pixel minimum,
                // keeping the bar inside the right edge.
                const auto w = juce::jmin (juce::jmax (4.0f, static_cast<float> (juce::jmax (1, note.length)) * cw - 2.0f), room);
                const auto colour = noteColour (note, selected);

                // A faint, slightly larger shape under the bar acts as its glow. The cast makes
                // 0x29 a byte alpha, 41 of 255.
                g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x29)));
                g.fillRoundedRectangle (x - 2.0f, noteTop - 1.0f, juce::jmax (0.0f, w + 4.0f), juce::jmax (0.0f, noteHeight + 2.0f), 4.0f);
                g.setColour (colour);
                g.fillRoundedRectangle (x, noteTop, w, noteHeight, 3.0f);
                g.setColour (juce::Colours::white.withAlpha (selected ? 0.34f : 0.18f));
                g.drawRoundedRectangle (x, noteTop, w, noteHeight, 3.0f, 1.0f);
            }
        }

        const auto startX = static_cast<float> (previewStartStep) * cw + 6.0f;
        g.setColour (juce::Colour (0x76ffc474));
        g.drawLine (startX, 6.0f, startX, static_cast<float> (bottom), 1.5f);

        // A negative step, which is also the initial value, means there is no playhead to draw.
        if (playheadStep >= 0.0f)
        {
            const auto x = playheadStep * cw + 6.0f;
            g.setColour (juce::Colour (0xff66d2ff));
            g.drawLine (x, 6.0f, x, static_cast<float> (bottom), 2.0f);
        }

        g.setColour (juce::Colour (0x16ffffff));
        g.drawRoundedRectangle (6.0f, 6.0f, iw, ih, 7.0f, 1.0f);
    }
} // namespace dsg
