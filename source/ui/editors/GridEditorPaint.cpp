/*
 * Draws the note grid and the editor's tool cursors. A paint copies an opaque background picture,
 * rebuilt by renderBackground only when its key, the clip or a dirty flag calls for it, then lays
 * the loop shading, notes, insertion preview, selection halos and playhead over it. Notes and
 * halos are copied from small pictures in two keyed caches that spriteFor fills on first use,
 * while very wide ones are drawn directly. Times are held in ticks or steps and become pixels
 * through ticksPerStep and pixelsPerStep.
 */
#include "ui/editors/GridEditorComponent.h"

#include "ui/editors/GridSnap.h"

#include <array>
#include <cmath>

namespace dsg
{
    namespace
    {
        // Has to stay fully opaque: renderBackground fills its whole picture with it, and paint
        // relies on that picture hiding whatever lies beneath.
        const juce::Colour backgroundColour (0xff121418);

        // Multiplies the alpha a colour already has instead of replacing it, so 0.8 scaled by 0.5
        // gives 0.4. The clamp keeps the result within the 0 to 1 range that withAlpha expects,
        // even for factors above 1.
        juce::Colour scaleAlpha (juce::Colour colour, float factor)
        {
            return colour.withAlpha (juce::jlimit (0.0f, 1.0f, colour.getFloatAlpha() * factor));
        }

        // The four drawn tool cursors, made on first use and released when JUCE shuts down (the
        // native cursors must go before the window system does).
        class ToolCursors final : private juce::DeletedAtShutdown
        {
        public:
            // All four cursors are drawn together when the instance is created. The order matters,
            // because get uses the kind as the array index.
            ToolCursors()
                : cursors { make (0), make (1), make (2), make (3) }
            {
            }

            // Clears the static instance pointer, so nothing can reach the deleted object through
            // it once JUCE has destroyed it at shutdown.
            ~ToolCursors() override { clearSingletonInstance(); }

            // Clamps the kind, so an unknown value still yields a valid cursor: -1 gives the
            // pencil and 7 gives the eraser.
            const juce::MouseCursor& get (int kind) const { return cursors[static_cast<size_t> (juce::jlimit (0, 3, kind))]; }

            // This variant takes no lock when it creates the instance, so getInstance must be
            // called from one thread only, in practice the message thread.
            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ToolCursors)

        private:
            static juce::Path roundedRect (float x, float y, float w, float h, float corner)
            {
                juce::Path path;
                path.addRoundedRectangle (x, y, w, h, corner);
                return path;
            }

            static juce::Path rect (float x, float y, float w, float h)
            {
                juce::Path path;
                path.addRectangle (x, y, w, h);
                return path;
            }

            static juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
            {
                juce::Path path;
                path.addTriangle (x1, y1, x2, y2, x3, y3);
                return path;
            }

            // Draws one tool into a 32 by 32 picture. The parts are laid out upright and share one
            // transform that tilts them, and later parts cover earlier ones, so the order of the
            // shape calls is part of the drawing.
            static juce::MouseCursor make (int kind)
            {
                // The point of the picture that acts as the mouse position: low and to the right
                // for the pencil, near the top left corner for the other tools. It must stay near
                // the working tip after the transform below.
                const auto hotSpot = kind == 0 ? juce::Point<float> (20.0f, 28.0f) : juce::Point<float> (5.0f, 5.0f);
                // Turns the upright tool by 0.72 radians anticlockwise about (14, 18), then
                // shrinks it towards the hot spot, which therefore does not move. The pencil tip
                // at (13, 31) turns to about (21.8, 28.4) and shrinks to about (21.6, 28.4), close
                // to the hot spot at (20, 28). Changing the angle, a pivot or a tip coordinate
                // means checking this again.
                const auto transform = juce::AffineTransform::rotation (-0.72f, 14.0f, 18.0f)
                                           .scaled (0.88f, 0.88f, hotSpot.x, hotSpot.y);

                // Cleared to transparent on creation, so only the painted tool shows over the
                // grid.
                juce::Image image (juce::Image::ARGB, 32, 32, true);
                juce::Graphics g (image);

                // Takes the path by value because it transforms it in place. Filling comes before
                // the optional outline, so the stroke stays visible on top of the fill.
                const auto shape = [&] (juce::Path path, juce::Colour fill, std::optional<juce::Colour> outline = std::nullopt)
                {
                    path.applyTransform (transform);
                    g.setColour (fill);
                    g.fillPath (path);

                    if (outline.has_value())
                    {
                        g.setColour (*outline);
                        g.strokePath (path, juce::PathStrokeType (1.0f));
                    }
                };

                switch (kind)
                {
                    case 0: // pencil
                        shape (roundedRect (10.0f, 10.0f, 6.0f, 16.0f, 1.4f), juce::Colour (0xffeec04a), juce::Colour (0xff5c4018));
                        shape (rect (10.0f, 8.0f, 6.0f, 3.2f), juce::Colour (0xffd0d6de));
                        shape (roundedRect (10.0f, 5.2f, 6.0f, 3.4f, 1.0f), juce::Colour (0xffec889c));
                        shape (triangle (10.0f, 26.0f, 13.0f, 31.0f, 16.0f, 26.0f), juce::Colour (0xffe8d6b8));
                        shape (triangle (12.25f, 29.7f, 13.0f, 31.0f, 13.75f, 29.7f), juce::Colours::black.withAlpha (0.9f));
                        break;

                    case 1: // brush
                    {
                        shape (roundedRect (11.0f, 11.0f, 5.0f, 14.0f, 1.5f), juce::Colour (0xff9a622c));
                        shape (rect (11.0f, 8.0f, 5.0f, 4.0f), juce::Colour (0xffc4ccd6));
                        juce::Path bristles;
                        bristles.startNewSubPath (9.5f, 7.7f);
                        bristles.lineTo (12.0f, 3.5f);
                        bristles.lineTo (15.0f, 2.8f);
                        bristles.lineTo (17.5f, 7.7f);
                        bristles.closeSubPath();
                        shape (bristles, juce::Colour (0xff3a4e66));
                        break;
                    }

                    case 2: // cut
                    {
                        shape (roundedRect (8.0f, 12.0f, 14.0f, 8.0f, 2.0f), juce::Colour (0xffd6dce4), juce::Colour (0xff5c6674));
                        // An open line has no area to fill, so the blade's edge is stroked here
                        // instead of going through shape. It therefore has to apply the shared
                        // transform itself, or it would lie untilted across the tilted blade.
                        juce::Path edge;
                        edge.startNewSubPath (10.0f, 19.0f);
                        edge.lineTo (20.0f, 19.0f);
                        edge.applyTransform (transform);
                        g.setColour (juce::Colour (0xfffafafc));
                        g.strokePath (edge, juce::PathStrokeType (1.2f));
                        shape (roundedRect (8.5f, 13.0f, 4.0f, 6.0f, 1.0f), juce::Colour (0xffd85454));
                        break;
                    }

                    default: // erase
                        shape (roundedRect (8.0f, 10.0f, 13.0f, 10.0f, 2.0f), juce::Colour (0xffe87e96), juce::Colour (0xffb0546c));
                        shape (roundedRect (15.0f, 10.0f, 6.0f, 10.0f, 1.5f), juce::Colour (0xfff2e4d0));
                        break;
                }

                // The hot spot is given in whole pixels of the picture, using the same point that
                // the scaling left in place.
                return juce::MouseCursor (image, gridsnap::nearestInt (hotSpot.x), gridsnap::nearestInt (hotSpot.y));
            }

            std::array<juce::MouseCursor, 4> cursors;
        };

        JUCE_IMPLEMENT_SINGLETON (ToolCursors)
    } // namespace

    // The first call builds the singleton and with it all four cursors; later calls only copy one
    // out.
    juce::MouseCursor GridEditorComponent::makeToolCursor (int kind)
    {
        return ToolCursors::getInstance()->get (kind);
    }

    //==============================================================================
    bool GridEditorComponent::BackgroundKey::operator== (const BackgroundKey& other) const
    {
        // Decides whether the cached picture can be reused. The picture also depends on state that
        // is not compared here, such as snapMode, strongBarBeatAccents and whether lanes are
        // muted, pinned, collapsed or focused, so code that changes one of those has to set
        // backgroundDirty to be sure of a redraw.
        return area == other.area && bars == other.bars && laneIds == other.laneIds && tints == other.tints
               && currentLaneId == other.currentLaneId && size == other.size;
    }

    // Collects the current inputs of the background for a given area. paint passes the cached area
    // back in, so its comparison can differ only in the other fields; renderBackground passes the
    // new area and stores the result.
    GridEditorComponent::BackgroundKey GridEditorComponent::makeBackgroundKey (juce::Rectangle<int> area) const
    {
        BackgroundKey key;
        key.area = area;
        key.size = { getWidth(), getHeight() };
        key.bars = gridedit::patternBars (project);
        key.laneIds = getDisplayLaneIds();
        key.currentLaneId = currentLaneId;

        // Tints are kept in lane order, one per id, so comparing the two lists also notices a lane
        // that changed its colour while keeping its place.
        for (const auto& laneId : key.laneIds)
            key.tints.push_back (getLaneTint (laneId).getARGB());

        return key;
    }

    // Walks up the chain of parents, converts each one's bounds into this component's coordinates
    // and keeps the overlap. Without a parent the whole component counts as visible, and a
    // component scrolled fully out of view gives an empty area.
    juce::Rectangle<int> GridEditorComponent::visibleArea() const
    {
        // The part of the grid that its parents let through: inside a viewport only the view.
        auto area = getLocalBounds();

        for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
            area = area.getIntersection (getLocalArea (parent, parent->getLocalBounds()));

        return area;
    }

    // Paints from back to front, so the order of the calls decides what covers what. Only rows and
    // notes near the clip are drawn, which keeps a small repaint, such as a moving playhead,
    // cheap.
    void GridEditorComponent::paint (juce::Graphics& g)
    {
        const auto clip = g.getClipBounds();
        // Starts as the area the cached picture was made for and is replaced only when the picture
        // is redrawn. The copy below needs it as the position of the picture's top left pixel.
        auto area = backgroundKey.area;

        // The picture covers the visible part of the grid; it is drawn again only when the view, the
        // rows or the pattern length changed, never for a note edit, the selection or the pointer.
        if (backgroundCache.isNull() || ! area.contains (clip) || backgroundDirty || ! (makeBackgroundKey (area) == backgroundKey))
        {
            // Joining the clip to the visible area makes the new picture cover everything this
            // paint has to fill, even where the clip reaches past the computed view. The last
            // intersection stops it from growing beyond the component.
            area = visibleArea().getUnion (clip).getIntersection (getLocalBounds());
            renderBackground (area);
        }

        // The opaque picture covers the clip; the fill under it would never be seen.
        if (! g.isClipEmpty())
            g.drawImageAt (backgroundCache, area.getX(), area.getY());

        const auto& laneIds = getDisplayLaneIds();

        if (laneIds.empty())
            return;

        drawLoopUnderlay (g);

        // While velocity is being edited, notes of the focus lane and selected notes elsewhere
        // change to velocity bars. The focus lane is that of the anchor note if there is one,
        // otherwise the current lane.
        const auto velocityView = isVelocityEditHeld() || dragMode == GridDragMode::Velocity;
        const auto focusLane = anchorNote.has_value() ? anchorNote->laneId : currentLaneId;
        // Glows and halos reach a few pixels outside a note's own box, so a note just beyond the
        // clip may still have pixels inside it. Without this margin, partial repaints would cut
        // those edges off.
        const auto cullArea = clip.expanded (4);

        // Which notes of each row are selected, looked up once per paint rather than per note.
        std::vector<std::vector<char>> selectedInRow (laneIds.size());

        for (const auto& ref : selection)
        {
            // A lane that is not on display makes find return the end, which gives row ==
            // laneIds.size() and is rejected by the check below.
            const auto row = static_cast<size_t> (std::find (laneIds.begin(), laneIds.end(), ref.laneId) - laneIds.begin());

            if (row < laneIds.size() && ref.noteIndex >= 0)
            {
                auto& rowFlags = selectedInRow[row];
                // Each row's flags grow only as far as its highest selected index: selecting note
                // 5 makes six entries. Rows without a selection stay empty, which is why the
                // lookup in the note loop tests the size first.
                rowFlags.resize (std::max (rowFlags.size(), static_cast<size_t> (ref.noteIndex) + 1), 0);
                rowFlags[static_cast<size_t> (ref.noteIndex)] = 1;
            }
        }

        std::vector<juce::Rectangle<int>> halos; // drawn over everything else, after the notes
        halos.reserve (selection.size());

        for (size_t row = 0; row < laneIds.size(); ++row)
        {
            const auto& laneId = laneIds[row];
            const auto rowBounds = getLaneRowBounds (static_cast<int> (row));
            const auto* track = project.findTrackForLane (laneId);

            if (track == nullptr || ! rowBounds.intersects (cullArea))
                continue;

            const auto& selectedFlags = selectedInRow[row];
            // Stays -1 for lanes without the hovered note, which no note index can equal.
            const auto hoveredIndex = hoverNote.has_value() && hoverNote->laneId == laneId ? hoverNote->noteIndex : -1;
            const auto isFocusLane = laneId == focusLane;

            // One look is reused for the whole row. The lane's fields are set here and the rest
            // are overwritten for each note, so a new per-note field must be assigned on every
            // pass of the loop or it would carry over from the note before.
            NoteLook look;
            look.expanded = ! isLaneCollapsed (laneId);
            look.dimmed = focusedLane.has_value() && *focusedLane != laneId;
            look.muted = isLaneEditorMuted (laneId);

            for (size_t i = 0; i < track->notes.size(); ++i)
            {
                const auto& note = track->notes[i];
                const auto bounds = noteBoundsInRow (note, rowBounds);

                if (! bounds.has_value() || ! bounds->intersects (cullArea))
                    continue;

                look.velocity = note.velocity;
                look.ghost = note.isGhost;
                // The role is text, so surrounding spaces and letter case are ignored: " Anchor "
                // counts as well.
                look.anchorRole = note.semanticRole.isNotEmpty() && note.semanticRole.trim().equalsIgnoreCase ("anchor");
                look.selected = i < selectedFlags.size() && selectedFlags[i] != 0;
                look.hovered = static_cast<int> (i) == hoveredIndex;
                look.velocityBar = velocityView && (isFocusLane || look.selected);
                drawNoteFromCache (g, look, *bounds, rowBounds);

                if (look.selected)
                    halos.push_back (*bounds);
            }
        }

        // The translucent loop overlay tints the notes, so it has to follow them. Halos come after
        // the preview to keep the selection clear, and the playhead, cursor and marquee lie above
        // everything.
        drawLoopOverlay (g);
        drawInsertionPreview (g);

        for (const auto& bounds : halos)
            drawHalo (g, bounds);

        drawPlayheadCursorAndMarquee (g);
    }

    namespace
    {
        constexpr int spriteMargin = 4; // room for glows, outlines and anti-aliasing around a note
        // Compared with the note's own width, before the margins are added.
        constexpr int maxSpriteWidth = 512; // wider notes are drawn directly
        constexpr size_t maxSpritePixels = 2 * 1024 * 1024; // 8 MB of ARGB pictures per cache

        // Packs everything that changes a note's look into one number: width from bit 32 up, then
        // eight bits each for height, row height and velocity, and eight flags at the bottom. A
        // note 24 wide and 16 high in a 20 pixel row, with velocity 100 and no flags, gives
        // 0x1810146400. Any new property that drawNote reads must be added here, or notes that
        // differ in it would share a picture.
        template <typename NoteLook>
        juce::uint64 noteSpriteKey (const NoteLook& look, juce::Rectangle<int> bounds, int rowHeight)
        {
            juce::uint64 key = static_cast<juce::uint64> (bounds.getWidth());
            // The mask keeps a value inside its eight bits, so it cannot spill into the field
            // above it.
            key = (key << 8) | static_cast<juce::uint64> (bounds.getHeight() & 0xff);
            key = (key << 8) | static_cast<juce::uint64> (rowHeight & 0xff);
            key = (key << 8) | static_cast<juce::uint64> (look.velocity & 0xff);

            for (const auto flag : { look.ghost, look.anchorRole, look.selected, look.expanded, look.dimmed, look.muted, look.velocityBar, look.hovered })
                key = (key << 1) | (flag ? 1u : 0u);

            return key;
        }

        // The smallest rectangle holding every pixel that is not fully transparent.
        juce::Rectangle<int> visiblePixelBounds (const juce::Image& image)
        {
            // Direct read access to the pixels, held for the whole scan.
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            // Begins with an inside-out box that the first visible pixel turns into a real one. If
            // none is found, right is still -1 and the result is an empty rectangle.
            auto left = pixels.width, right = -1, top = pixels.height, bottom = -1;

            for (int y = 0; y < pixels.height; ++y)
            {
                for (int x = 0; x < pixels.width; ++x)
                {
                    if (pixels.getPixelColour (x, y).getAlpha() == 0)
                        continue;

                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
            }

            // A rectangle's right and bottom edges lie one past its last pixel, hence the + 1: a
            // single visible pixel at (3, 5) gives a box of 1 by 1.
            return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
        }

        // A cached picture, drawn by `draw` on first use into an area of the given size and kept
        // trimmed to its visible pixels: copying transparent pixels costs as much as any other.
        template <typename Cache, typename Draw>
        const auto& spriteFor (Cache& cache, juce::uint64 key, int width, int height, Draw&& draw)
        {
            // A hit returns a reference into the cache. A later call may empty the cache, so
            // callers should use the reference at once and not keep it.
            if (const auto found = cache.sprites.find (key); found != cache.sprites.end())
                return found->second;

            // The cache is emptied as a whole when it is over the limit, with no record of which
            // pictures were used last. The test runs before the new picture is added, so the total
            // can pass the limit by one picture until the next miss.
            if (cache.pixels > maxSpritePixels)
            {
                cache.sprites.clear();
                cache.pixels = 0;
            }

            // A software image keeps its pixels in ordinary memory, which the scan for visible
            // pixels can read directly. Sizes below 1 are raised because an image needs at least
            // one pixel.
            juce::Image full (juce::Image::ARGB, std::max (1, width), std::max (1, height), true, juce::SoftwareImageType());

            {
                // The graphics context lives only in this block, so drawing has ended before the
                // pixels are read.
                juce::Graphics g (full);
                draw (g);
            }

            auto& sprite = cache.sprites[key];
            const auto visible = visiblePixelBounds (full);
            // Where the trimmed picture sat in the full one. Callers add it when drawing,
            // otherwise the note would shift by the width of the removed border.
            sprite.offset = visible.getPosition();
            // A clipped image still refers to the full picture's pixels, so the copy is what lets
            // the large one be freed. A drawing with nothing visible is stored as one transparent
            // pixel, which keeps the entry valid and avoids drawing it again.
            sprite.image = visible.isEmpty() ? juce::Image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType())
                                             : full.getClippedImage (visible).createCopy();
            // Counts the trimmed size, since that is what stays in memory.
            cache.pixels += static_cast<size_t> (sprite.image.getWidth() * sprite.image.getHeight());
            return sprite;
        }
    } // namespace

    // Draws a note through the cache. The picture is made in coordinates of its own, so notes that
    // look alike share it wherever they stand in time and in whichever row.
    void GridEditorComponent::drawNoteFromCache (juce::Graphics& g, const NoteLook& look, juce::Rectangle<int> bounds, juce::Rectangle<int> rowBounds) const
    {
        if (bounds.getWidth() > maxSpriteWidth)
        {
            drawNote (g, look, bounds, rowBounds);
            return;
        }

        // Everything of a note is placed relative to its left edge and its row's top.
        const juce::Point<int> origin (bounds.getX() - spriteMargin, rowBounds.getY() - spriteMargin);
        const auto localRow = juce::Rectangle<int> (0, spriteMargin, bounds.getWidth() + 2 * spriteMargin, rowBounds.getHeight());
        const auto& sprite = spriteFor (noteSprites,
                                        noteSpriteKey (look, bounds, rowBounds.getHeight()),
                                        localRow.getWidth(),
                                        rowBounds.getHeight() + 2 * spriteMargin,
                                        [&] (juce::Graphics& sg)
                                        { drawNote (sg, look, bounds - origin, localRow); });

        g.drawImageAt (sprite.image, origin.x + sprite.offset.x, origin.y + sprite.offset.y);
    }

    // Draws one note either into a cache picture or straight onto the grid. It must depend only on
    // the look, the note's box and the row's height and bottom; anything else read here would be
    // frozen into the cached picture.
    void GridEditorComponent::drawNote (juce::Graphics& g, const NoteLook& look, juce::Rectangle<int> intBounds, juce::Rectangle<int> rowBounds) const
    {
        const auto selected = look.selected;
        const auto expanded = look.expanded;
        const auto dimmed = look.dimmed;
        const auto muted = look.muted;

        const auto bounds = intBounds.toFloat();
        const auto x = bounds.getX();
        const auto y = bounds.getY();
        const auto w = bounds.getWidth();
        const auto h = bounds.getHeight();
        // Maps velocity to 0 to 1, with 127 as full strength.
        const auto v = juce::jlimit (0.0f, 1.0f, static_cast<float> (look.velocity) / 127.0f);

        // Louder notes are more solid. A normal note at velocity 64 has v of about 0.5 and so an
        // alpha of about 0.65; at 127 it reaches 0.9.
        const auto base = look.ghost ? juce::Colour (0xff78b0ff).withAlpha (0.45f + 0.45f * v)
                                     : juce::Colour (0xffffa44a).withAlpha (0.4f + 0.5f * v);

        // Selection sets a fixed alpha, so a quiet note stands out as strongly as a loud one once
        // selected.
        auto fill = selected ? base.brighter (0.28f).withAlpha (0.92f) : base;
        auto outline = selected ? juce::Colour (0xffffecb2).withAlpha (0.98f) : base.brighter (0.35f).withAlpha (0.72f);

        if (muted)
        {
            fill = fill.interpolatedWith (juce::Colour (0xff848a94), 0.45f);
            outline = outline.interpolatedWith (juce::Colour (0xff9ca4b0), 0.4f);
        }

        // Dimming takes precedence: a note both dimmed and muted gets the dimmed factor alone,
        // though it keeps the grey mixed in above.
        fill = scaleAlpha (fill, dimmed ? 0.34f : (muted ? 0.52f : 1.0f));
        outline = scaleAlpha (outline, dimmed ? 0.48f : (muted ? 0.68f : 1.0f));

        if (selected)
        {
            // The glow behind a selected note reaches 2 pixels to each side but rises less in a
            // collapsed row, where there is little height to spare.
            const auto lift = expanded ? 1.5f : 0.5f;
            g.setColour (fill.withAlpha (expanded ? 0.24f : 0.18f));
            g.fillRoundedRectangle (x - 2.0f, y - lift, w + 4.0f, h + 2.0f * lift, expanded ? 3.5f : 2.0f);
        }

        juce::Colour finalOutline;
        float finalThickness = 1.0f;

        if (look.velocityBar)
        {
            const auto bottom = static_cast<float> (rowBounds.getBottom() - 2);
            const auto rowH = static_cast<float> (rowBounds.getHeight());
            // The bar stands on the bottom of the row, not of the note, and grows with velocity.
            // In an expanded 20 pixel row, velocity 127 gives 14 pixels and 64 about 7. The
            // minimum of 4, or 3 when collapsed, keeps a note of velocity 0 visible.
            const auto barHeight = std::max (std::max (rowH - (expanded ? 6.0f : 3.0f), 4.0f) * v, expanded ? 4.0f : 3.0f);
            const auto top = bottom - barHeight;

            g.setColour (fill.withAlpha (selected ? 0.94f : 0.8f));
            g.fillRoundedRectangle (x, top, w, barHeight, 2.0f);
            g.setColour (outline.withAlpha (0.95f));
            g.drawLine (x, top, x + w, top, 1.6f);

            // The note's usual box is still outlined below; unless the note is selected, the line
            // is very faint so that the bar remains the main shape.
            finalOutline = selected ? outline : juce::Colour (0x16ffffff);
            finalThickness = selected ? 1.2f : 0.8f;
        }
        else
        {
            g.setColour (fill);
            g.fillRoundedRectangle (bounds, 2.0f);

            g.setColour (selected ? juce::Colour (0x5cfffce8) : juce::Colours::white.withAlpha ((expanded ? 26.0f : 18.0f) / 255.0f));
            // A lighter strip at the start of the note, 1 to 6 pixels wide. A note 3 pixels wide
            // gets a strip of 1, and the lower limit prevents a negative width on even narrower
            // ones.
            g.fillRoundedRectangle (x + 1.0f, y + 1.0f, juce::jlimit (1.0f, 6.0f, w - 2.0f), std::max (h - 2.0f, 3.0f), 1.6f);

            if (selected)
            {
                g.setColour (juce::Colour (0x22ffffff));
                g.fillRoundedRectangle (x + 1.0f, y + 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), 2.0f);
            }

            g.setColour (outline.withAlpha (0.92f));
            g.drawLine (x + 1.0f, y + h - 2.5f, x + w - 1.0f, y + h - 2.5f, 1.6f);

            if (look.anchorRole)
            {
                g.setColour (juce::Colour (0xd4ffeaa4));
                g.drawLine (x + 1.0f, y + 1.5f, x + w - 1.0f, y + 1.5f, 1.8f);
            }

            finalOutline = outline.withAlpha (selected ? 0.98f : 0.62f);
            finalThickness = selected ? 1.8f : 1.0f;
        }

        g.setColour (finalOutline);
        g.drawRoundedRectangle (bounds, 2.0f, finalThickness);

        // A selected note already has a strong outline, so hovering adds nothing to it.
        if (look.hovered && ! selected)
        {
            g.setColour (juce::Colour (0x48ffffff));
            g.drawRoundedRectangle (bounds.expanded (0.5f), 2.5f, 1.0f);
        }
    }

    // Shades the loop under the notes and marks it in the ruler. It runs straight after the
    // background is copied, and an empty or reversed region draws nothing.
    void GridEditorComponent::drawLoopUnderlay (juce::Graphics& g) const
    {
        if (! loopEnabled || loopRegion.endTick <= loopRegion.startTick)
            return;

        const auto height = static_cast<float> (getHeight());
        const auto ruler = static_cast<float> (rulerHeight);
        // The tick is made a float before the division, so a position inside a step keeps its
        // fraction: a start of 2.5 steps at 20 pixels per step lands on x 50.
        const auto x1 = static_cast<float> (loopRegion.startTick) / ticksPerStep * pixelsPerStep;
        const auto x2 = static_cast<float> (loopRegion.endTick) / ticksPerStep * pixelsPerStep;
        // Keeps a very short loop visible when zoomed far out.
        const auto w = std::max (x2 - x1, 2.0f);

        g.setColour (juce::Colour (0x1c54c4ff));
        g.fillRect (x1, ruler, w, height - ruler);
        g.setColour (juce::Colour (0x6e62d6ff));
        g.fillRoundedRectangle (x1, 2.0f, w, ruler - 4.0f, 4.0f);
        g.setColour (juce::Colour (0xbadef6ff));
        g.drawRoundedRectangle (x1, 2.0f, w, ruler - 4.0f, 4.0f, 1.2f);
        g.setColour (juce::Colour (0xa074e0ff));
        g.drawLine (x1, 1.0f, x1, height, 1.4f);
        g.drawLine (x2, 1.0f, x2, height, 1.4f);
    }

    void GridEditorComponent::drawLoopOverlay (juce::Graphics& g) const
    {
        if (! loopEnabled)
            return;

        const auto height = static_cast<float> (getHeight());
        const auto start = static_cast<float> (loopRegion.startTick) / ticksPerStep * pixelsPerStep;
        const auto end = static_cast<float> (loopRegion.endTick) / ticksPerStep * pixelsPerStep;
        const auto width = std::max (end - start, 1.0f);

        g.setColour (juce::Colour (0x1854b8ff));
        g.fillRect (start, 0.0f, width, height);
        g.setColour (juce::Colour (0xb470d0ff));
        g.drawLine (start, 0.0f, start, height, 1.2f);
        g.drawLine (end, 0.0f, end, height, 1.2f);
        g.setColour (juce::Colour (0x1cc4ecff));
        // Insets the frame by a pixel on each side; the lower limits stop a narrow loop from
        // giving it a negative size.
        g.drawRoundedRectangle (start + 1.0f, 1.0f, std::max (0.0f, width - 2.0f), std::max (0.0f, height - 2.0f), 5.0f, 1.0f);
        g.fillRect (start, 0.0f, width, static_cast<float> (rulerHeight));
    }

    // Shows where a click with the pencil or brush would place a note. It is hidden during drags
    // that act on existing notes, where a second outline would only distract.
    void GridEditorComponent::drawInsertionPreview (juce::Graphics& g) const
    {
        if (tool != EditorTool::Pencil && tool != EditorTool::Brush)
            return;

        if (dragMode == GridDragMode::Move || dragMode == GridDragMode::Resize || dragMode == GridDragMode::Velocity
            || dragMode == GridDragMode::MicroTiming)
            return;

        if (! hoverLaneId.has_value() || hoverTick < 0)
            return;

        const auto row = getLaneRowIndex (*hoverLaneId);

        if (row < 0)
            return;

        // A temporary note that is never added to the project. Passing it through noteBoundsInRow
        // gives the preview the same placement as real notes.
        NoteEvent preview;
        preview.length = getDefaultNoteLengthSteps();
        gridedit::setNoteTick (preview, hoverTick, gridedit::patternBars (project));

        const auto bounds = noteBoundsInRow (preview, getLaneRowBounds (row));

        if (! bounds.has_value())
            return;

        // Asks about the start tick read back from the preview instead of hoverTick, so the test
        // matches the box being drawn. Red means a note is already there, blue means the place is
        // free.
        const auto covered = hasNoteAtTick (*hoverLaneId, gridsnap::noteStartTick (preview));
        g.setColour (covered ? juce::Colour (0x34ff6c6c) : juce::Colour (0x3a8ebcff));
        g.fillRoundedRectangle (bounds->toFloat(), 2.0f);
        g.setColour (covered ? juce::Colour (0xb0ffb0b0) : juce::Colour (0xbae6eeff));
        g.drawRoundedRectangle (bounds->toFloat(), 2.0f, 1.0f);
    }

    // Draws the glow and frame around a selected note. The look depends on the size alone, so
    // notes of equal size share one picture regardless of velocity or lane.
    void GridEditorComponent::drawHalo (juce::Graphics& g, juce::Rectangle<int> bounds) const
    {
        const auto drawAt = [] (juce::Graphics& target, juce::Rectangle<float> b)
        {
            target.setColour (juce::Colour (0x22fff6c6));
            target.fillRoundedRectangle (b.getX() - 3.0f, b.getY() - 2.0f, std::max (0.0f, b.getWidth() + 6.0f), std::max (0.0f, b.getHeight() + 4.0f), 3.0f);
            target.setColour (juce::Colour (0xffffecb2).withAlpha (0.98f));
            target.drawRoundedRectangle (b.expanded (1.0f), 2.5f, 2.0f);
        };

        if (bounds.getWidth() > maxSpriteWidth)
        {
            drawAt (g, bounds.toFloat());
            return;
        }

        // Width above, height in the low 16 bits: 24 by 16 gives 1572880. These keys are laid out
        // differently from those of notes, which is why halos need a cache of their own.
        const auto key = (static_cast<juce::uint64> (bounds.getWidth()) << 16) | static_cast<juce::uint64> (bounds.getHeight() & 0xffff);
        // The glow reaches 3 pixels sideways but 2 up and down, so one extra pixel of margin is
        // added at the left and right. The picture's width below grows by 2 to match; change both
        // together.
        const auto origin = bounds.getPosition() - juce::Point<int> (spriteMargin + 1, spriteMargin);
        const auto& sprite = spriteFor (haloSprites,
                                        key,
                                        bounds.getWidth() + 2 * spriteMargin + 2,
                                        bounds.getHeight() + 2 * spriteMargin,
                                        [&] (juce::Graphics& sg)
                                        { drawAt (sg, (bounds - origin).toFloat()); });

        g.drawImageAt (sprite.image, origin.x + sprite.offset.x, origin.y + sprite.offset.y);
    }

    // Draws the position markers above everything else. A negative playheadStep means there is no
    // playhead to show.
    void GridEditorComponent::drawPlayheadCursorAndMarquee (juce::Graphics& g) const
    {
        const auto height = static_cast<float> (getHeight());
        const auto ruler = static_cast<float> (rulerHeight);

        if (playheadStep >= 0.0f)
        {
            const auto x = playheadStep * pixelsPerStep;
            g.setColour (juce::Colour (0x1cff5c5c));
            g.fillRect (x - 2.0f, ruler, 4.0f, height - ruler);
            g.setColour (juce::Colour (0xe0ff5c5c));
            g.drawLine (x, 0.0f, x, height, 2.0f);

            juce::Path triangle;
            // Points downwards, with its tip at the lower edge of the ruler, on the playhead line.
            triangle.addTriangle (x, ruler - 1.0f, x - 6.0f, 3.0f, x + 6.0f, 3.0f);
            g.fillPath (triangle);
        }

        const auto cursorX = static_cast<float> (cursorTick) / ticksPerStep * pixelsPerStep;

        // The edit cursor is marked in the ruler only, and is skipped when its tick lies outside
        // the component.
        if (cursorX >= 0.0f && cursorX <= static_cast<float> (getWidth()))
        {
            g.setColour (juce::Colour (0xff6cceff).withAlpha (0.9f));
            g.drawLine (cursorX, 0.0f, cursorX, ruler, 1.3f);

            juce::Path triangle;
            triangle.addTriangle (cursorX, 1.0f, cursorX + 9.0f, 5.5f, cursorX, 10.0f);
            g.fillPath (triangle);
        }

        if (dragMode == GridDragMode::Marquee && marqueeRect.getWidth() > 0 && marqueeRect.getHeight() > 0)
        {
            g.setColour (juce::Colour (0x2c5faaff));
            g.fillRect (marqueeRect);
            g.setColour (juce::Colour (0xff7ac0ff));
            g.drawRect (marqueeRect, 1);
        }
    }

    //==============================================================================
    void GridEditorComponent::renderBackground (juce::Rectangle<int> area)
    {
        const auto width = getWidth();
        const auto height = getHeight();
        const auto bars = gridedit::patternBars (project);
        const auto p = pixelsPerStep;
        const auto ruler = rulerHeight;

        // Key, picture and dirty flag are renewed together, so the next paint finds them in
        // agreement and reuses the picture.
        backgroundKey = makeBackgroundKey (area);
        // RGB has no alpha channel, so the copy in paint replaces what was there. An empty area
        // still gets one pixel, since an image cannot have zero size.
        backgroundCache = juce::Image (juce::Image::RGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), true);
        backgroundDirty = false;
        ++backgroundRenderCount;

        juce::Graphics g (backgroundCache);
        // Lets all the code below use the component's own coordinates: with an area starting at x
        // 300, a line at x 310 lands in column 10 of the picture.
        g.setOrigin (-area.getX(), -area.getY());

        g.setColour (backgroundColour);
        g.fillRect (area);
        g.setColour (juce::Colour (0xff1e2228));
        g.fillRect (0, 0, width, ruler);
        g.setColour (juce::Colour (strongBarBeatAccents ? 0x1cffffffu : 0x12ffffffu));
        g.fillRect (0, ruler, width, 1);

        // Bar shading behind the rows, and below them.
        for (int bar = 0; bar < bars; ++bar)
        {
            // Each bar's position is computed from the start of the pattern, so rounding errors do
            // not add up from bar to bar.
            const auto barX = gridsnap::nearestInt (stepsPerBar * bar * p);
            const auto barWidth = std::max (1, gridsnap::nearestInt (stepsPerBar * p));

            if (barX > area.getRight() || barX + barWidth < area.getX())
                continue;

            // The cast picks the overload that takes alpha as 0 to 255; a plain int would be
            // ambiguous between that one and the float version.
            g.setColour (bar % 2 == 1 ? juce::Colours::black.withAlpha (static_cast<juce::uint8> (strongBarBeatAccents ? 14 : 10))
                                      : juce::Colours::white.withAlpha (static_cast<juce::uint8> (strongBarBeatAccents ? 7 : 4)));
            g.fillRect (barX, ruler, barWidth, std::max (1, height - ruler));
        }

        const auto& laneIds = getDisplayLaneIds();

        for (size_t row = 0; row < laneIds.size(); ++row)
        {
            const auto& laneId = laneIds[row];
            const auto bounds = getLaneRowBounds (static_cast<int> (row));

            if (! bounds.intersects (area))
                continue;

            const auto muted = isLaneEditorMuted (laneId);
            const auto dimmed = focusedLane.has_value() && *focusedLane != laneId;
            const auto collapsed = isLaneCollapsed (laneId);

            // Rows alternate between two opaque shades, so the bar shading is hidden where a row
            // covers it, except that dimming makes the row slightly translucent and lets a little
            // through.
            auto rowColour = juce::Colour (row % 2 == 1 ? 0xff16191eu : 0xff1b1e23u);
            if (muted)
                rowColour = rowColour.interpolatedWith (juce::Colour (0xff1e2024), 0.55f);
            if (dimmed)
                rowColour = scaleAlpha (rowColour.darker (0.55f), 0.92f);

            g.setColour (rowColour);
            g.fillRect (bounds);

            auto tint = getLaneTint (laneId);
            if (muted)
                tint = scaleAlpha (tint.interpolatedWith (juce::Colour (0xff7c828a), 0.5f), 0.55f);
            if (dimmed)
                tint = scaleAlpha (tint, 0.35f);

            // Lanes with no tint skip the fill. Collapsed rows leave a pixel free above and below,
            // which keeps neighbouring thin rows apart.
            if (! tint.isTransparent())
            {
                g.setColour (tint);
                g.fillRect (collapsed ? bounds.reduced (0, 1) : bounds);
            }

            if (isFocusedLane (laneId))
            {
                g.setColour (juce::Colour (0x2a78d0ff));
                g.fillRect (bounds);
                g.setColour (juce::Colour (0xa8b0e4ff));
                g.drawRoundedRectangle (static_cast<float> (bounds.getX() + 1), static_cast<float> (bounds.getY()) + 0.5f, static_cast<float> (bounds.getWidth() - 2), static_cast<float> (bounds.getHeight() - 1), 4.0f, 1.2f);
            }

            if (isLanePinned (laneId))
            {
                // The marker is painted after the row's fills and highlight so that they cannot
                // cover it.
                g.setColour (juce::Colour (dimmed ? 0x58ffe094u : 0x84ffe094u));
                g.fillRect (0, bounds.getY(), 3, bounds.getHeight());
            }

            if (collapsed)
            {
                g.setColour (juce::Colour (0x0effffff));
                g.fillRect (0, bounds.getY(), width, 1);
                g.setColour (juce::Colour (0x78e4ecf8));
                g.fillRect (0, bounds.getY() + bounds.getHeight() / 2, width, 1);
            }
        }

        // Done after all rows, so the highlight lies over the current row's own colours. A lane
        // that is not displayed has a negative row and is left out.
        const auto currentRow = getLaneRowIndex (currentLaneId);
        if (currentRow >= 0)
        {
            g.setColour (juce::Colour (0x1e5ab4ff));
            g.fillRect (getLaneRowBounds (currentRow));
        }

        // Grid lines, only those inside the area.
        const auto division = snapMode == snapmodes::adaptive || snapMode == snapmodes::micro ? getGridLineTicks() : getSnapTicks();
        // At least 1, because the loop below advances by this amount and would never end with 0.
        const auto lineStep = std::max (1, gridsnap::gridLineStepTicks (snapMode, p));
        const auto patternEnd = bars * ticksPerBar;
        // Rounds down instead of towards zero, so positions left of the grid become negative
        // ticks, which firstTick then raises to 0.
        const auto tickAt = [p] (int x)
        { return static_cast<int> (std::floor (static_cast<double> (x) * ticksPerStep / std::max (p, 1.0f))); };
        // Rounded down to a multiple of the line step, so lines fall on the same ticks whatever
        // area is drawn: with a step of 24, tick 100 becomes 96. The 2 pixel margin catches lines
        // whose thickness reaches into the area from outside.
        const auto firstTick = std::max (0, tickAt (area.getX() - 2) / lineStep * lineStep);
        // One extra step covers the right edge, and the limit stops at the end of the pattern,
        // whose closing line is still drawn because the loop includes lastTick.
        const auto lastTick = std::min (patternEnd, tickAt (area.getRight() + 2) + lineStep);
        const auto laneArea = static_cast<float> (height - ruler);
        const auto accents = strongBarBeatAccents;

        for (auto tick = firstTick; tick <= lastTick; tick += lineStep)
        {
            const auto x = static_cast<float> (tick) / ticksPerStep * p;

            // Tested from the coarsest to the finest, since the start of a bar would otherwise be
            // taken for a beat or a plain line. Bar lines cross the ruler at full strength, beats
            // continue into it in a lighter colour and finer lines stay out of it.
            if (tick % ticksPerBar == 0)
            {
                g.setColour (juce::Colour (accents ? 0xffa2aec2u : 0xff949eb2u));
                g.fillRect (x - 1.0f, 0.0f, 2.0f, static_cast<float> (height));
            }
            else if (tick % ticksPerQuarterNote == 0)
            {
                g.setColour (juce::Colour (accents ? 0xe88492a8u : 0xcc748092u));
                g.fillRect (x, static_cast<float> (ruler), 1.2f, laneArea);
                g.setColour (juce::Colour (accents ? 0x7ed6deecu : 0x5eced6e4u));
                g.fillRect (x, 0.0f, 1.2f, static_cast<float> (ruler));
            }
            else if (height > ruler)
            {
                // Lines may be closer together than the division. Those on the division are
                // stronger and those between are faint: with a division of 24 and a step of 12,
                // tick 24 is strong and 36 faint, if neither is a beat.
                g.setColour (juce::Colour (tick % division == 0 ? (accents ? 0xae586272u : 0xa0565e6cu)
                                                                : (accents ? 0x0ca0acc0u : 0x10a0acc0u)));
                g.fillRect (gridsnap::nearestInt (x), ruler, 1, height - ruler);
            }
        }

        g.setColour (juce::Colour (0xff3a404e));

        if (width > 0)
        {
            // Row separators come last, so they run unbroken across the grid lines; the final one
            // closes the bottom row.
            const auto& layout = rows();
            for (const auto top : layout.tops)
                g.fillRect (0, top, width, 1);

            g.fillRect (0, layout.bottom, width, 1);
        }
    }
} // namespace dsg
