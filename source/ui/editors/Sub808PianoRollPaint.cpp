/*
 * Draws the Sub808 piano roll in layers: header, pitch rows, kick guides, grid, velocity lane,
 * links between notes, the notes and finally the overlays. paint builds the geometry once and
 * hands it to the layer methods, so they agree with one another on where things lie. The clip
 * rectangle limits the work over rows, guides, grid lines, links and notes. The helpers at the top
 * turn a note's flags and velocity into colours, and links and notes share one selection mask
 * indexed like the model's notes. The layers rely on being painted in that order, since later ones
 * cover earlier ones.
 */
#include "ui/editors/Sub808PianoRollComponent.h"

#include "model/LaneTypes.h"
#include "ui/editors/Sub808RollTexts.h"
#include "ui/widgets/Fonts.h"

#include <cmath>
#include <set>

namespace dsg
{
    namespace
    {
        using Geo = Sub808RollGeometry;
        using Control = Sub808RollGeometry::HeaderControl;

        // Opaque colours shared by the layers below. Translucent shades are made at the point of
        // use with withAlpha or alphaOf.
        const juce::Colour backgroundColour (14, 16, 20);
        const juce::Colour headerColour (20, 23, 28);
        const juce::Colour buttonColour (44, 52, 64);
        const juce::Colour toolActiveColour (68, 110, 200);
        const juce::Colour toggleOnColour (74, 126, 92);
        const juce::Colour headerTextColour (165, 178, 198);
        const juce::Colour keyboardColour (22, 25, 30);
        const juce::Colour whiteKeyRowColour (28, 32, 38);
        const juce::Colour blackKeyRowColour (18, 21, 26);
        const juce::Colour scaleTintColour (42, 56, 40);
        const juce::Colour rootTintColour (132, 166, 98);
        const juce::Colour barLineColour (98, 110, 130);
        const juce::Colour beatLineColour (62, 70, 84);
        const juce::Colour stepLineColour (44, 50, 60);
        const juce::Colour laneColour (26, 29, 35);

        // An alpha given as a fraction of full.
        juce::uint8 alphaOf (double fraction)
        {
            // Rounds to the nearest step and clamps before narrowing, so 0.5 gives 127.5 and then
            // 128, and a fraction above 1 stays at 255 instead of wrapping round.
            return static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (std::lround (255.0 * fraction))));
        }

        juce::Colour withAlpha (juce::Colour colour, int alpha)
        {
            // The clamp comes before the cast because 256 narrowed to eight bits would become 0,
            // turning an opaque colour invisible.
            return colour.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, alpha)));
        }

        // Each channel moved towards white: c becomes 255 - (255 - c) * keep.
        juce::Colour lightened (juce::Colour colour, double keep)
        {
            // A channel at 255 stays there whatever keep is, and keep at 1 changes nothing. With
            // keep at 0.7407 a channel of 74 becomes 255 - 181 * 0.7407, about 120.9, so 121.
            const auto channel = [keep] (juce::uint8 c)
            { return static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (std::lround (255.0 - (255.0 - c) * keep)))); };
            // The three-channel constructor gives an opaque colour, so the alpha of the input is
            // dropped and callers set their own afterwards.
            return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()));
        }

        bool isBlackKey (int pitch)
        {
            // The second modulo brings negative pitches into 0 to 11 as well: -2 % 12 is -2 in
            // C++, and adding 12 gives 10, a black key.
            switch (((pitch % 12) + 12) % 12)
            {
                case 1:
                case 3:
                case 6:
                case 8:
                case 10:
                    return true;
                default:
                    return false;
            }
        }

        // How a note is drawn, by the first of its flags: slide, legato, glide, or none.
        struct NoteLook
        {
            juce::Colour fill;
            // The fill's opacity is alphaBase + alphaPerVelocity * level with level from 0 to 1,
            // so the two should add up to no more than 1. Otherwise loud notes all hit the clamp
            // in alphaOf and look alike.
            double alphaBase = 0.0;
            double alphaPerVelocity = 0.0;
            juce::Colour border;
            juce::Colour selectedBorder;
            juce::Colour mark;
            // The mark alphas run from 0 to 255, unlike the fractions above. They belong to the
            // small sign that tells slide, legato and glide notes apart.
            int markAlpha = 0;
            int markAlphaSelected = 0;
        };

        const NoteLook slideLook { { 114, 208, 166 }, 0.48, 0.42, { 168, 244, 202 }, { 214, 255, 236 }, { 212, 255, 240 }, 96, 138 };
        const NoteLook legatoLook { { 242, 184, 88 }, 0.46, 0.46, { 255, 222, 142 }, { 255, 242, 196 }, { 255, 244, 192 }, 108, 150 };
        const NoteLook glideLook { { 126, 190, 255 }, 0.44, 0.42, { 178, 214, 255 }, { 218, 236, 255 }, { 214, 232, 255 }, 98, 138 };
        // The plain look has no mark, so its mark colour is left at the default and both mark
        // alphas are zero. Its fill runs from 0.42 opacity at velocity 0 to 0.92 at 127.
        const NoteLook plainLook { { 255, 164, 74 }, 0.42, 0.5, { 255, 206, 136 }, { 255, 236, 178 }, {}, 0, 0 };

        // Returns a reference to one of the four constants above, not a copy. paintNotes compares
        // the address of the result to learn which look was chosen, so returning by value would
        // break those tests.
        const NoteLook& lookOf (const NoteEvent& note)
        {
            if (note.isSlide)
                return slideLook;
            if (note.isLegato)
                return legatoLook;
            if (note.glideToNext)
                return glideLook;
            return plainLook;
        }

        // The colour of the link line from a note, by the same precedence, brighter when selected.
        juce::Colour linkColour (const NoteEvent& note, bool selected)
        {
            // The cast selects the withAlpha overload that takes 0 to 255. The float overload
            // would read its argument as a fraction from 0 to 1.
            if (note.isSlide)
                return juce::Colour (144, 236, 190).withAlpha (static_cast<juce::uint8> (selected ? 196 : 150));
            if (note.isLegato)
                return juce::Colour (250, 222, 146).withAlpha (static_cast<juce::uint8> (selected ? 182 : 138));
            // The fallback is the glide colour. paintLinks skips notes with none of the three
            // flags, so a plain note does not get this far.
            return juce::Colour (154, 208, 255).withAlpha (static_cast<juce::uint8> (selected ? 176 : 132));
        }

        double velocityLevel (const NoteEvent& note)
        {
            // Dividing by a double keeps the fraction: velocity 64 gives about 0.504. Values
            // outside 0 to 127 are pinned to the ends, so meter heights and opacities stay in
            // range.
            return juce::jlimit (0.0, 1.0, note.velocity / 127.0);
        }

        void strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness)
        {
            g.drawLine ({ from, to }, thickness);
        }
    } // namespace

    //==============================================================================
    void Sub808PianoRollComponent::paint (juce::Graphics& g)
    {
        // One geometry value serves the whole pass, so the layers work from the same size, row
        // height and zoom.
        const auto geo = geometry();
        const auto clip = g.getClipBounds();

        g.fillAll (backgroundColour);

        // The separator under the header is centred on y = headerHeight and so touches the pixel
        // row just below the header. The + 1 repaints the header when the clip begins on that row.
        if (clip.getY() < Geo::headerHeight + 1)
            paintHeader (g, geo);

        // The row fills are opaque, so they have to come before the guides, grid lines and notes
        // that lie on them.
        paintRows (g, geo, clip);

        if (kickGuidesVisible)
            paintKickGuides (g, geo, clip);

        // The grid comes after the kick guides, so where a hit falls on a step the grid line
        // covers the guide's pixel there.
        paintGrid (g, geo, clip);
        paintVelocityLane (g, geo);

        const auto velocityView = isVelocityViewOn();
        const auto selected = model.selectionMask(); // looked up once per paint, not per note
        // Links go under the notes, whose bodies then cover the ends of the lines. Both methods
        // read the mask by note index, so it must have an entry for each note.
        paintLinks (g, geo, clip, selected);
        paintNotes (g, geo, clip, selected, velocityView);
        // Overlays go last so that the marquee and the velocity readout stay visible over the
        // notes.
        paintOverlays (g, velocityView);
    }

    // Fills the button shapes first and then writes the labels over them. The rectangles come from
    // headerControlBounds, which headerControlAt also uses for hit testing, so moving a control
    // there moves its picture and its click area together.
    void Sub808PianoRollComponent::paintHeader (juce::Graphics& g, const Sub808RollGeometry& geo) const
    {
        const auto width = static_cast<float> (getWidth());
        g.setColour (headerColour);
        g.fillRect (0, 0, getWidth(), Geo::headerHeight);
        g.setColour (withAlpha (juce::Colours::white, 22));
        g.drawLine (0.0f, static_cast<float> (Geo::headerHeight), width, static_cast<float> (Geo::headerHeight));

        // Sets the colour itself, so the calls below can come in any order. The octave number and
        // the summary get no button shape from here.
        const auto button = [&] (Control control, juce::Colour colour)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (geo.headerControlBounds (control).toFloat(), control == Control::snap ? 4.0f : 3.0f);
        };

        // The tool buttons compare against the one current tool, so at most one of them is lit.
        const auto toolColour = [this] (EditorTool buttonTool)
        { return tool == buttonTool ? toolActiveColour : buttonColour; };

        button (Control::octaveDown, buttonColour);
        button (Control::octaveUp, buttonColour);
        button (Control::pencil, toolColour (EditorTool::Pencil));
        button (Control::brush, toolColour (EditorTool::Brush));
        button (Control::select, toolColour (EditorTool::Select));
        button (Control::cut, toolColour (EditorTool::Cut));
        button (Control::erase, toolColour (EditorTool::Erase));
        button (Control::keyRoot, buttonColour);
        button (Control::scale, buttonColour);
        // Lock and Kick are on/off states independent of the tool, and take the green toggle
        // colour instead of the blue one of the active tool.
        button (Control::lock, model.isScaleLockOn() ? toggleOnColour : buttonColour);
        button (Control::kick, kickGuidesVisible ? toggleOnColour : buttonColour);
        button (Control::keys, buttonColour);
        button (Control::snap, buttonColour);

        // The inset trims the left and right sides but not the height, which keeps left-aligned
        // text off the rounded edge. The final false turns ellipses off for text that doesn't fit.
        const auto label = [&] (Control control, const juce::String& text, juce::Justification justification, int inset = 0)
        {
            g.drawText (text, geo.headerControlBounds (control).reduced (inset, 0), justification, false);
        };

        g.setColour (headerTextColour);
        g.setFont (makeFont (13.0f, true));
        label (Control::octaveDown, "-", juce::Justification::centred);
        label (Control::octaveUp, "+", juce::Justification::centred);

        // This font and the colour set above stay current for the labels that follow, so a change
        // of either in between would affect the rest of them.
        g.setFont (makeFont (10.0f));
        label (Control::octaveNumber, "Oct " + juce::String (model.getOctave()), juce::Justification::centredLeft);
        label (Control::pencil, "Pencil", juce::Justification::centred);
        label (Control::brush, "Brush", juce::Justification::centred);
        label (Control::select, "Sel", juce::Justification::centred);
        label (Control::cut, "Cut", juce::Justification::centred);
        label (Control::erase, "Erase", juce::Justification::centred);
        label (Control::keyRoot, "Key " + sub808text::keyName (model.getGuideKeyRoot()), juce::Justification::centredLeft, 6);
        label (Control::scale, sub808text::scaleName (model.getGuideScale()), juce::Justification::centredLeft, 6);
        label (Control::lock, "Lock", juce::Justification::centred);
        label (Control::kick, "Kick", juce::Justification::centred);
        label (Control::keys, "Keys", juce::Justification::centred);
        label (Control::snap, "Snap " + sub808text::snapName (model.getSnapMode()), juce::Justification::centredLeft, 8);

        const auto summary = geo.headerControlBounds (Control::summary);

        // The summary's width shrinks with the window and reaches zero when it is too narrow. The
        // isEmpty test then leaves the box out instead of drawing a collapsed outline.
        if (! model.getSelectedIndices().empty() && ! summary.isEmpty())
        {
            g.setColour (juce::Colour (30, 36, 44));
            g.fillRoundedRectangle (summary.toFloat(), 4.0f);
            g.setColour (withAlpha (juce::Colours::white, 22));
            g.drawRoundedRectangle (summary.toFloat(), 4.0f, 1.0f);
            g.setColour (juce::Colour (188, 198, 214));
            g.setFont (makeFont (9.0f, true));
            // Ellipses are on here, unlike for the button labels, because the text and the box
            // both vary in length.
            g.drawText (sub808text::selectionSummary (model), summary.reduced (8, 0), juce::Justification::centredLeft, true);
        }
    }

    // Fills the keyboard strips, then walks the rows the clip touches, from high pitch to low.
    // Each row gets its key colour, the scale and root tints, a thin top line and, if the keyboard
    // column is being repainted, its label.
    void Sub808PianoRollComponent::paintRows (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip) const
    {
        g.setColour (keyboardColour);
        g.fillRect (0, Geo::headerHeight, Geo::keyboardWidth, geo.pitchRowsHeight());
        g.fillRect (0, geo.velocityLaneTop(), Geo::keyboardWidth, Geo::velocityLaneHeight);

        // Guards the divisions below against a row height of zero.
        const auto rowHeightPx = std::max (1, rowHeight);
        // Pixel offsets below the header become row indices: with rows 14 pixels high, a clip
        // starting 30 pixels down begins at row 30 / 14 = 2. A clip starting inside the header
        // gives a negative offset, which the clamp turns into row 0.
        const auto firstRow = juce::jlimit (0, Sub808EditModel::pitchRowCount - 1, (clip.getY() - Geo::headerHeight) / rowHeightPx);
        // getBottom is one past the last pixel, so a clip ending exactly on a row boundary also
        // draws the row below it. That costs a little work and changes nothing on screen.
        const auto lastRow = juce::jlimit (0, Sub808EditModel::pitchRowCount - 1, (clip.getBottom() - Geo::headerHeight) / rowHeightPx);
        const auto root = model.getGuideKeyRoot();
        const auto scale = model.getGuideScale();
        const auto rowWidth = getWidth() - Geo::keyboardWidth;
        const auto labelFont = makeFont (10.0f);

        // The clamps above always yield a valid row, even for a clip wholly in the header or the
        // velocity lane. Without this test such a repaint would still draw row 0 or the last row.
        if (clip.getBottom() <= Geo::headerHeight || clip.getY() >= geo.velocityLaneTop())
            return;

        for (auto row = firstRow; row <= lastRow; ++row)
        {
            // Row 0 is the highest pitch, the same mapping that noteBounds and pitchAtY use.
            const auto pitch = Sub808EditModel::highestPitch - row;
            const auto y = geo.rowTop (row);
            // Compares pitch classes, so the root has to be a number from 0 to 11 to match, and it
            // then matches in each octave.
            const auto isRoot = pitch % 12 == root;
            auto colour = isBlackKey (pitch) ? blackKeyRowColour : whiteKeyRowColour;

            // Root rows lean further towards the scale tint than the other rows in the scale.
            if (Sub808EditModel::isInScale (pitch, root, scale))
                colour = colour.interpolatedWith (scaleTintColour, isRoot ? 0.46f : 0.24f);

            // Blended on top of the result so far, so a root row that is in the scale carries both
            // tints.
            if (isRoot)
                colour = colour.interpolatedWith (rootTintColour, 0.18f);

            g.setColour (colour);
            g.fillRect (Geo::keyboardWidth, y, rowWidth, rowHeight);
            g.setColour (withAlpha (juce::Colours::white, 20));
            // The top pixel of the row serves as the divider. noteBounds starts notes one pixel
            // lower, which keeps it visible.
            g.fillRect (Geo::keyboardWidth, y, rowWidth, 1);

            // The labels lie in the keyboard column, so a clip that starts to the right of it
            // needs none of the text below.
            if (clip.getX() >= Geo::keyboardWidth)
                continue;

            // The C test comes first, so with C as the root the rows still show their octave
            // number instead of the plain key name.
            if (pitch % 12 == 0)
            {
                g.setColour (juce::Colour (164, 174, 190));
                g.setFont (labelFont);
                // Pitch 60 gives 60 / 12 - 1 = 4, so it is labelled C4.
                g.drawText ("C" + juce::String (pitch / 12 - 1), 4, y, 68, rowHeight, juce::Justification::centredLeft, false);
            }
            else if (isRoot)
            {
                g.setColour (juce::Colour (176, 198, 150));
                g.setFont (labelFont);
                g.drawText (sub808text::keyName (root), 4, y, 68, rowHeight, juce::Justification::centredLeft, false);
            }
        }
    }

    void Sub808PianoRollComponent::paintKickGuides (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip) const
    {
        // A set, because a kick and a ghost kick can share a tick. The guides are translucent, and
        // drawing one twice in the same place would make it look brighter than the others.
        std::set<int> ticks;

        for (const auto& hit : guideHits)
            if (hit.laneType == LaneType::Kick || hit.laneType == LaneType::GhostKick)
                ticks.insert (model.clampTick (hit.startTick));

        const auto top = static_cast<float> (Geo::headerHeight);
        const auto height = static_cast<float> (geo.pitchRowsHeight());

        for (const auto tick : ticks)
        {
            const auto x = geo.xOfTick (tick);

            // A guide is two pixels wide, hence the + 2 on its right edge before it is judged to
            // lie left of the clip.
            if (x + 2.0f < static_cast<float> (clip.getX()) || x > static_cast<float> (clip.getRight()))
                continue;

            // Two columns side by side, the left one fainter at alpha 34 and the right one at 54,
            // give the guide a soft edge.
            g.setColour (withAlpha (juce::Colour (214, 224, 184), 34));
            g.fillRect (juce::Rectangle<float> (x, top, 1.0f, height));
            g.setColour (withAlpha (juce::Colour (232, 240, 204), 54));
            g.fillRect (juce::Rectangle<float> (x + 1.0f, top, 1.0f, height));
        }
    }

    void Sub808PianoRollComponent::paintGrid (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip) const
    {
        // The loop runs up to and including this count, so the line that closes the last bar is
        // drawn too.
        const auto lines = model.getBars() * stepsPerBar;
        const auto pps = static_cast<double> (pixelsPerStep);
        const auto first = juce::jlimit (0, lines, static_cast<int> (std::floor ((clip.getX() - Geo::keyboardWidth) / pps)) - 1);
        const auto last = juce::jlimit (0, lines, static_cast<int> (std::ceil ((clip.getRight() - Geo::keyboardWidth) / pps)) + 1);
        const auto height = geo.pitchRowsHeight() + Geo::velocityLaneHeight;

        for (auto j = first; j <= last; ++j)
        {
            const auto x = static_cast<int> (std::lround (j * pps)) + Geo::keyboardWidth;
            g.setColour (j % stepsPerBar == 0 ? barLineColour : (j % 4 == 0 ? beatLineColour : stepLineColour));
            g.fillRect (x, Geo::headerHeight, 1, height);
        }
    }

    void Sub808PianoRollComponent::paintVelocityLane (juce::Graphics& g, const Sub808RollGeometry& geo) const
    {
        const auto lane = geo.velocityLane();
        g.setColour (laneColour);
        g.fillRect (lane);
        g.setColour (withAlpha (juce::Colours::white, 24));
        // The divider starts right of the keyboard column, while the lane's fill begins at x = 0
        // and also backs the label.
        g.fillRect (Geo::keyboardWidth, lane.getY(), getWidth() - Geo::keyboardWidth, 1);
        g.setColour (juce::Colour (148, 160, 182));
        g.setFont (makeFont (10.0f));
        g.drawText ("Velocity", 6, lane.getY() + 4, 66, 14, juce::Justification::centredLeft, false);
    }

    // Joins a slide, legato or glide note to the one that nextNoteIndices names as its successor.
    // The shape follows the same order of flags as linkColour: curve for slide, step for legato,
    // straight line for glide.
    void Sub808PianoRollComponent::paintLinks (juce::Graphics& g, const Sub808RollGeometry& geo, juce::Rectangle<int> clip, const std::vector<bool>& selected) const
    {
        const auto& notes = model.getNotes();
        const auto anyLinked = std::any_of (notes.begin(), notes.end(), [] (const NoteEvent& note)
                                            { return note.isSlide || note.isLegato || note.glideToNext; });

        // Leaves before nextNoteIndices is called, so a pattern without linked notes doesn't pay
        // for building that list.
        if (! anyLinked)
            return;

        const auto next = model.nextNoteIndices();
        // The margin makes room for what reaches past the two end points, such as line thickness
        // and the arrowhead.
        const auto cullArea = clip.toFloat().expanded (8.0f);

        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];

            // A negative entry means that no note follows. It must be ruled out before it is cast
            // to size_t, where it would become a huge index.
            if (! (note.isSlide || note.isLegato || note.glideToNext) || next[i] < 0)
                continue;

            const auto from = geo.noteBounds (note).toFloat();
            const auto to = geo.noteBounds (notes[static_cast<size_t> (next[i])]).toFloat();
            // The line runs from two pixels inside the right end of this note to two pixels inside
            // the left end of the next, both at mid-height, so no gap shows between line and note.
            const juce::Point<float> a (from.getRight() - 2.0f, from.getY() + from.getHeight() / 2.0f);
            const juce::Point<float> b (to.getX() + 2.0f, to.getY() + to.getHeight() / 2.0f);

            // Two notes of equal pitch give a rectangle of zero height, and an empty rectangle
            // intersects nothing. Growing it by one pixel keeps such level links from being
            // culled.
            if (! juce::Rectangle<float> (a, b).expanded (1.0f).intersects (cullArea))
                continue;

            g.setColour (linkColour (note, selected[i]));

            if (note.isSlide)
            {
                juce::Path curve;
                curve.startNewSubPath (a);
                // The control point lies halfway across but just a quarter of the way up or down,
                // so the curve leaves gently and bends late: from (100, 50) to (140, 90) it is
                // (120, 60). When the next note starts close by or earlier, the point still stays
                // 4 pixels right of the start.
                curve.quadraticTo (std::max ((a.x + b.x) / 2.0f, a.x + 4.0f), a.y + (b.y - a.y) / 4.0f, b.x, b.y);
                g.strokePath (curve, juce::PathStrokeType (2.0f));
            }
            else if (note.isLegato)
            {
                juce::Path stepped;
                stepped.startNewSubPath (a);
                // Holds the first note's height until the next one begins and then moves straight
                // up or down to it.
                stepped.lineTo (b.x, a.y);
                stepped.lineTo (b);
                g.strokePath (stepped, juce::PathStrokeType (1.4f));
            }
            else
            {
                strokeLine (g, a, b, 1.4f);
            }

            // A legato link gets an arrowhead just when the note also has the slide or glide flag.
            // The open tip points right, whatever the slope of the line.
            if (note.isSlide || note.glideToNext)
            {
                juce::Path arrow;
                arrow.startNewSubPath (b.x - 6.0f, b.y - 3.0f);
                arrow.lineTo (b);
                arrow.lineTo (b.x - 6.0f, b.y + 3.0f);
                g.strokePath (arrow, juce::PathStrokeType (note.isSlide ? 1.6f : 1.1f));
            }
        }
    }

    // Draws a note in up to two places, its body in the pitch rows and its bar in the velocity
    // lane. The body has two styles: the normal one shows velocity as opacity, the velocity view
    // shows it as a fill level.
    void Sub808PianoRollComponent::paintNotes (juce::Graphics& g,
                                               const Sub808RollGeometry& geo,
                                               juce::Rectangle<int> clip,
                                               const std::vector<bool>& selected,
                                               bool velocityView) const
    {
        const auto& notes = model.getNotes();
        const auto pitchFont = makeFont (9.0f);
        const auto badgeFont = makeFont (8.0f, true);

        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];
            // Body and bar are tested against the clip separately, since a repaint of the lane
            // alone touches the bar but not the body, and the other way round.
            const auto bounds = geo.noteBounds (note);
            const auto bar = geo.velocityBarBounds (note);
            const auto isSelected = selected[i];
            const auto& look = lookOf (note);
            const auto level = velocityLevel (note);

            // The margin covers the selection outline, which is grown by one pixel and stroked two
            // pixels wide and so reaches two pixels outside the body.
            if (bounds.expanded (3).intersects (clip))
            {
                const auto area = bounds.toFloat();
                const auto x = area.getX();
                const auto y = area.getY();
                const auto w = area.getWidth();
                const auto h = area.getHeight();

                if (! velocityView)
                {
                    // A plain note at velocity 127 gets 0.42 + 0.5 = 0.92, which is alpha 235, and
                    // at velocity 0 it gets 107, so even the softest note can be seen.
                    g.setColour (look.fill.withAlpha (alphaOf (look.alphaBase + look.alphaPerVelocity * level)));
                    g.fillRoundedRectangle (area, 2.0f);

                    // Compares addresses, which works because lookOf returns references to the
                    // shared constants.
                    if (&look != &plainLook)
                    {
                        g.setColour (withAlpha (look.mark, isSelected ? look.markAlphaSelected : look.markAlpha));

                        // Slide has an upright bar at the left end, legato a strip along the top
                        // and glide a dot near the right end. The minimum sizes keep the bar and
                        // the strip visible on very small notes.
                        if (&look == &slideLook)
                            g.fillRect (juce::Rectangle<float> (x + 2.0f, y + 2.0f, 3.0f, std::max (h - 4.0f, 4.0f)));
                        else if (&look == &legatoLook)
                            g.fillRect (juce::Rectangle<float> (x + 2.0f, y + 2.0f, std::max (w - 4.0f, 8.0f), 2.5f));
                        else
                            g.fillEllipse (x + w - 7.0f, y + 3.0f, 4.0f, 4.0f);
                    }

                    // A lighter line just above the bottom edge, derived from the fill: the plain
                    // orange (255, 164, 74) becomes (255, 188, 121).
                    g.setColour (withAlpha (lightened (look.fill, 0.7407), 230));
                    strokeLine (g, { x + 1.0f, y + h - 2.0f }, { x + w - 1.0f, y + h - 2.0f }, 1.4f);

                    g.setColour (withAlpha (juce::Colour (210, 226, 255), 190));
                    g.setFont (pitchFont);
                    // Prints the pitch number and not a note name. The size is floored at zero, as
                    // a note less than 8 pixels wide would otherwise give a negative width.
                    g.drawText (juce::String (note.pitch), juce::Rectangle<float> (x + 4.0f, y + 2.0f, std::max (0.0f, w - 8.0f), std::max (0.0f, h - 4.0f)), juce::Justification::centredLeft, false);

                    // The colour shows the first flag alone, while the badges name each flag that
                    // is set. They start 24 pixels in, to clear the pitch number, and end 4 before
                    // the right edge, so a note must be wider than 28 to have room.
                    if ((note.isSlide || note.isLegato || note.glideToNext) && w > 28.0f)
                    {
                        juce::StringArray badges;
                        if (note.isSlide)
                            badges.add ("SL");
                        if (note.isLegato)
                            badges.add ("LG");
                        if (note.glideToNext)
                            badges.add ("GL");

                        g.setColour (withAlpha (juce::Colour (255, 246, 214), 210));
                        g.setFont (badgeFont);
                        g.drawText (badges.joinIntoString (" "), juce::Rectangle<float> (x + 24.0f, y + 2.0f, std::max (0.0f, w - 28.0f), std::max (0.0f, h - 4.0f)), juce::Justification::centredRight, false);
                    }

                    // Tests the flag and not the look, so a note that is both slide and legato has
                    // slide colours and still gets this line along its top.
                    if (note.isLegato)
                    {
                        g.setColour (withAlpha (juce::Colour (255, 244, 192), 220));
                        strokeLine (g, { x + 2.0f, y + 2.0f }, { x + w - 2.0f, y + 2.0f }, 1.4f);
                    }
                }
                else
                {
                    // The note as a level meter filled from its bottom.
                    const auto meterHeight = static_cast<float> (std::max (4.0, level * std::max (h - 2.0, 6.0)));
                    // The meter height is at least 4 pixels: a body 12 high at level 0.5 fills 5,
                    // and at level 0.25 the computed 2.5 is raised to 4. Subtracting it from the
                    // bottom edge makes the fill grow upwards.
                    const juce::Rectangle<float> meter (x, y + h - meterHeight, w, meterHeight);
                    // Opacity depends on the selection here and not on velocity, which the height
                    // of the fill already shows.
                    g.setColour (look.fill.withAlpha (isSelected ? 0.92f : 0.78f));
                    g.fillRoundedRectangle (meter, 2.0f);
                    g.setColour (lightened (look.fill, 0.7143).withAlpha (0.95f));
                    strokeLine (g, meter.getTopLeft(), meter.getTopRight(), 1.5f);

                    if (isSelected)
                        g.setColour (look.selectedBorder.withAlpha (0.96f));
                    else
                        g.setColour (look.border.withAlpha (0.54f));

                    // Outlines the whole body and not just the filled part, so the empty space
                    // above the fill shows how far the velocity is from its maximum.
                    g.drawRoundedRectangle (area, 2.0f, isSelected ? 1.6f : 0.9f);
                }

                if (isSelected)
                {
                    // Applies in both views and comes after the body, so fill and border can't
                    // cover the outline.
                    g.setColour (look.selectedBorder);
                    g.drawRoundedRectangle (area.expanded (1.0f), 2.5f, 2.0f);
                }
            }

            if (bar.expanded (2).intersects (clip))
            {
                // The bar uses the note's own fill colour, which ties it to the body above. It is
                // drawn in either view.
                g.setColour (look.fill.withAlpha (isSelected ? 0.9f : 0.68f));
                g.fillRoundedRectangle (bar.toFloat(), 2.0f);

                if (isSelected)
                {
                    g.setColour (look.selectedBorder);
                    g.drawRoundedRectangle (bar.toFloat().expanded (1.0f), 2.3f, 1.2f);
                }
            }
        }
    }

    void Sub808PianoRollComponent::paintOverlays (juce::Graphics& g, bool velocityView) const
    {
        // The marquee appears once the drag has extent in both directions, so a plain click leaves
        // no mark.
        if (dragMode == DragMode::Marquee && marqueeRect.getWidth() > 0 && marqueeRect.getHeight() > 0)
        {
            g.setColour (withAlpha (juce::Colour (105, 177, 255), 42));
            g.fillRect (marqueeRect);
            g.setColour (juce::Colour (128, 198, 255));
            g.drawRect (marqueeRect, 1);
        }

        // The indices are used below to read the note list directly, so they have to be in range,
        // and the average needs at least one of them.
        const auto selection = model.validSelection();

        if (! velocityView || selection.empty())
            return;

        // The stored numbers are shown while a velocity drag or a ramp is under way.
        auto percent = hudVelocityPercent;
        auto delta = hudVelocityDelta;

        // At other times the readout is the average velocity of the selection, with no change to
        // report.
        if (dragMode != DragMode::Velocity && ! velocityRamp)
        {
            long long sum = 0;
            for (const auto index : selection)
                sum += model.getNotes()[static_cast<size_t> (index)].velocity;

            // Rounds once, at the end: velocities 100 and 64 add up to 164, and 164 * 100 / 127 /
            // 2 is about 64.6, shown as 65.
            percent = static_cast<int> (std::lround (static_cast<double> (sum) * 100.0 / 127.0 / static_cast<double> (selection.size())));
            delta = 0;
        }

        // The box is 156 wide and starts 168 from the right edge, leaving a gap of 12. In a very
        // narrow window it stays at x = 8 instead of sliding off to the left.
        const juce::Rectangle<float> box (static_cast<float> (std::max (8, getWidth() - 168)), 38.0f, 156.0f, 24.0f);
        g.setColour (juce::Colour (18, 22, 28).withAlpha (static_cast<juce::uint8> (230)));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (withAlpha (juce::Colours::white, 28));
        g.drawRoundedRectangle (box, 5.0f, 1.0f);
        g.setColour (juce::Colour (210, 222, 238));
        g.setFont (makeFont (11.0f, true));
        g.drawText (sub808text::velocityDisplay (velocityRamp, percent, delta), box, juce::Justification::centred, false);
    }
} // namespace dsg
