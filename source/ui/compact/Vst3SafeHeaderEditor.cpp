/*
 * Lays out the compact editor and keeps it in step with the processor by polling. A timer calls
 * refresh, which compares the processor's change counter with the one last shown and copies the
 * project only when it moved; cheap state such as the playhead is passed on each time. The grid
 * view holds the editor's only project copy, and the rows, selection and sound targets are all fed
 * from it. The two splitter sizes are stored here, corrected by the layout code and used again for
 * the next layout.
 */
#include "ui/compact/Vst3SafeHeaderEditor.h"

#include "ui/compact/CompactEditorLayout.h"
#include "ui/widgets/Fonts.h"

// The compact editor's frame: construction, layout, splitters, painting and the refresh from the
// processor. Its actions are wired in CompactEditorActions.cpp.
namespace dsg
{
    ProcessorSplitterHandleComponent::ProcessorSplitterHandleComponent (juce::MouseCursor::StandardCursorType cursorType)
    {
        setMouseCursor (cursorType);
    }

    ProcessorSplitterHandleComponent::~ProcessorSplitterHandleComponent() = default;

    // The handle does not move itself. It passes the event on in its own coordinates, and the
    // owner works out the new position and lays everything out again.
    void ProcessorSplitterHandleComponent::mouseDrag (const juce::MouseEvent& event)
    {
        if (onDrag)
            onDrag (event);
    }

    //==============================================================================
    Vst3SafeHeaderEditor::Vst3SafeHeaderEditor (DustgrooveGeneratorAudioProcessor& p, EditorPorts editorPorts)
        : juce::AudioProcessorEditor (p)
        , processor (p)
        , ports (editorPorts)
        , commands (p, editorPorts)
        , uiLogCallback (&Vst3SafeHeaderEditor::uiLog)
        , soundModuleController (p, soundModule)
    {
        commands.setOwnerComponent (this);
        soundModuleController.bind();

        addAndMakeVisible (header);
        addAndMakeVisible (laneViewport);
        addAndMakeVisible (analysisPanel);
        addAndMakeVisible (soundModule);
        laneContainer.addAndMakeVisible (trackList);
        laneContainer.addAndMakeVisible (gridView);
        // The false tells the viewport not to delete the container, which belongs to the editor.
        laneViewport.setViewedComponent (&laneContainer, false);
        laneViewport.setScrollBarsShown (true, false, false, false);
        // Keeps the viewport from taking drags inside the lane area as scrolling.
        laneViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);

        columnSplitter = std::make_unique<ProcessorSplitterHandleComponent> (juce::MouseCursor::LeftRightResizeCursor);
        columnSplitter->onDrag = [this] (const juce::MouseEvent& event)
        {
            // The splitter moves during the drag, so its own coordinates shift under the mouse.
            // Converting to the editor's coordinates gives a position that does not depend on
            // where the handle is now.
            leftColumnWidth = compact_editor::leftColumnWidthForDrag (event.getEventRelativeTo (this).getPosition().x, getWidth());
            resized();
            // The divider lines and section frames are painted by the editor itself, so moving the
            // children is not enough.
            repaint();
        };
        addAndMakeVisible (*columnSplitter);

        rowSplitter = std::make_unique<ProcessorSplitterHandleComponent> (juce::MouseCursor::UpDownResizeCursor);
        rowSplitter->onDrag = [this] (const juce::MouseEvent& event)
        {
            upperAreaHeight = compact_editor::upperAreaHeightForDrag (event.getEventRelativeTo (this).getPosition().y, getHeight(), header.getHeaderControlsMode());
            resized();
            repaint();
        };
        addAndMakeVisible (*rowSplitter);

        // Setting the size calls resized(), which dereferences both splitters, so they have to
        // exist before this line.
        setSize (compact_editor::defaultWidth, compact_editor::defaultHeight);
        setResizable (true, true);
        setResizeLimits (compact_editor::minimumWidth, compact_editor::minimumHeight, compact_editor::maximumWidth, compact_editor::maximumHeight);

        header.setMaximiseButtonVisible (false);
        header.setHeaderControlsMode (MainHeaderComponent::COMPACT);
        header.setSnapStatusText ("VST3 GRID");
        header.zoomSlider.setEnabled (false);
        header.laneHeightSlider.setEnabled (false);
        header.snapBox.setEnabled (false);

        trackList.setRowDisplayMode (0);
        trackList.setRowHeight (32);
        // The height is read back from the list rather than repeated, so the grid rows line up
        // with the list rows even if the list adjusts the value.
        gridView.setRowHeight (trackList.getRowHeight());

        // The first callback applies a change before refreshing, so the refresh already reads its
        // result. The second only refreshes, for changes made elsewhere.
        soundModuleController.setCallbacks ([this] (std::function<void()> apply, bool rebuild)
                                            {
                                                apply();
                                                refreshFromProcessor (rebuild); },
                                            [this] (bool rebuild)
                                            { refreshFromProcessor (rebuild); },
                                            {},
                                            {});

        attachParameters();
        wireHeader();
        refreshFromProcessor (true);
        // The first layout ran inside setSize, before the header was set to compact mode and
        // before any lanes were loaded. This one uses both. The timer starts last, so its first
        // tick finds the editor filled and wired.
        resized();
        startTimer (100);
    }

    Vst3SafeHeaderEditor::~Vst3SafeHeaderEditor()
    {
        // The timer stops first so that no refresh runs during teardown. The viewport then lets go
        // of the container before the members are destroyed.
        stopTimer();
        laneViewport.setViewedComponent (nullptr, false);
    }

    void Vst3SafeHeaderEditor::uiLog (const juce::String& text)
    {
        juce::Logger::writeToLog ("[Vork_VST3_UI] " + text);
    }

    //==============================================================================
    void Vst3SafeHeaderEditor::resized()
    {
        const auto layout = compact_editor::computeCompactLayout (getWidth(), getHeight(), header.getHeaderControlsMode(), leftColumnWidth, upperAreaHeight);
        // The layout may correct the wanted sizes, for example after the window shrinks. They are
        // stored before layoutLaneArea runs, because it reads leftColumnWidth.
        leftColumnWidth = layout.leftColumnWidth;
        upperAreaHeight = layout.upperAreaHeight;

        header.setBounds (layout.header);
        columnSplitter->setBounds (layout.columnSplitter);
        columnDividerLine = layout.columnDividerLine;
        rowSplitter->setBounds (layout.rowSplitter);
        rowDividerLine = layout.rowDividerLine;
        laneViewport.setBounds (layout.laneViewport);
        // Has to follow the viewport's setBounds, since it measures the viewport's visible width.
        layoutLaneArea();
        analysisPanel.setBounds (layout.analysisPanel);
        soundModule.setBounds (layout.soundModule);
    }

    // Sizes the track list, the grid and the container that scrolls them together. It runs on
    // every refresh as well as on resize, because the number of lanes can change while the window
    // stays the same.
    void Vst3SafeHeaderEditor::layoutLaneArea()
    {
        if (laneViewport.getWidth() <= 0 || laneViewport.getHeight() <= 0)
            return;

        // Wide rows only where all their controls fit; narrower columns get the medium rows.
        trackList.setRowDisplayMode (TrackRowComponent::displayModeThatFits (leftColumnWidth));

        // The content height is read after the display mode is set, so it belongs to the rows that
        // will be shown. The visible width leaves out the scroll bar, which would otherwise cover
        // the right end of the grid.
        const auto lane = compact_editor::computeLaneAreaLayout (laneViewport.getMaximumVisibleWidth(),
                                                                 leftColumnWidth,
                                                                 trackList.getContentHeight(),
                                                                 gridView.getPreferredHeight());
        trackList.setBounds (lane.laneList);
        gridView.setBounds (lane.gridView);
        laneContainer.setSize (lane.containerWidth, lane.containerHeight);
    }

    void Vst3SafeHeaderEditor::paint (juce::Graphics& g)
    {
        juce::ColourGradient background (juce::Colour (0xff121111), 0.0f, 0.0f, juce::Colour (0xff090a0c), 0.0f, static_cast<float> (getHeight()), false);
        background.addColour (0.2, juce::Colour (0xff1f1814));
        background.addColour (0.7, juce::Colour (0xff0d0e11));
        g.setGradientFill (background);
        g.fillAll();

        // The frames take their place from the children's current bounds and lie behind them, so
        // they follow each layout without rectangles of their own.
        drawSectionFrame (g, laneViewport.getBounds(), "PATTERN RACK", true);
        drawSectionFrame (g, analysisPanel.getBounds(), "ANALYSIS", false);
        drawSectionFrame (g, soundModule.getBounds(), {}, false);

        g.setColour (juce::Colour (0x3ad6ab62));
        g.fillRect (columnDividerLine);
        g.fillRect (rowDividerLine);
    }

    void Vst3SafeHeaderEditor::drawSectionFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& caption, bool highlighted) const
    {
        if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
            return;

        const auto x = static_cast<float> (bounds.getX());
        const auto y = static_cast<float> (bounds.getY());
        // The frame reaches 5 pixels beyond the component on every side: bounds at 10, 40 of 300
        // by 200 give a frame at 5, 35 of 310 by 210.
        const auto frame = juce::Rectangle<float> (x - 5.0f, y - 5.0f, juce::jmax (0.0f, static_cast<float> (bounds.getWidth()) + 10.0f), juce::jmax (0.0f, static_cast<float> (bounds.getHeight()) + 10.0f));

        juce::ColourGradient fill (juce::Colour (0xff201914), 0.0f, frame.getY(), juce::Colour (0xff0d0e11), 0.0f, frame.getBottom(), false);
        fill.addColour (0.24, juce::Colour (0xff302116));
        fill.addColour (0.66, juce::Colour (0xff141416));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (frame, 8.0f);

        g.setColour (juce::Colour (0x0cffffff));
        g.drawRoundedRectangle (frame, 8.0f, 1.0f);
        g.setColour (juce::Colour (highlighted ? 0x84d6ab62 : 0x4ed6ab62));
        // Inset by half a pixel, so the 1-pixel stroke, centred on its path, covers whole pixels
        // inside the frame's edge.
        g.drawRoundedRectangle ({ x - 4.5f, y - 4.5f, juce::jmax (0.0f, frame.getWidth() - 1.0f), juce::jmax (0.0f, frame.getHeight() - 1.0f) }, 8.0f, 1.0f);

        if (caption.isNotEmpty())
        {
            g.setColour (juce::Colour (0xffefca84));
            g.setFont (makeFont (11.0f, true));
            g.drawText (caption,
                        juce::Rectangle<float> (x + 7.0f, y - 3.0f, juce::jmax (0.0f, frame.getWidth() - 24.0f), juce::jmax (0.0f, juce::jmin (22.0f, frame.getHeight()) - 4.0f)),
                        juce::Justification::centredLeft,
                        true);
        }
    }

    //==============================================================================
    void Vst3SafeHeaderEditor::timerCallback()
    {
        // Both syncs come before the refresh, so whatever they change in the project is displayed
        // in the same tick.
        syncHeaderChoices();
        processor.syncGenreSubstyle (false);
        refresh (false, false);
    }

    // For callers that know something has changed: the project is copied whatever the counter
    // says, and the timer's cheaper path is bypassed.
    void Vst3SafeHeaderEditor::refreshFromProcessor (bool rebuildLaneRows)
    {
        refresh (rebuildLaneRows, true);
    }

    void Vst3SafeHeaderEditor::refresh (bool rebuildLaneRows, bool copyProject)
    {
        // The counter is read before the snapshot is taken. If the project changes in between, the
        // stored count is the older one and the next tick copies again; the other way round, that
        // change could be missed.
        const auto change = processor.getProjectChangeCounter();
        const auto projectMoved = copyProject || ! projectShown || change != shownProjectChange;

        if (projectMoved)
        {
            gridView.setProject (processor.getProjectSnapshot());
            shownProjectChange = change;
            projectShown = true;
            // Reconciled against the copy just given to the grid, so the lane order and the
            // displayed project belong to the same state.
            laneOrder = compact_editor::reconcileLaneOrder (laneOrder, gridView.getProject());
        }

        const auto& project = gridView.getProject();
        const auto trackCount = static_cast<int> (project.tracks.size());
        // The index is limited to the existing tracks: 9 with five tracks selects the last one.
        // Without tracks there is no valid range to limit to, hence the separate check, and no
        // lane is selected.
        const auto selectedLaneId = trackCount > 0 ? project.tracks[static_cast<size_t> (juce::jlimit (0, trackCount - 1, project.selectedTrackIndex))].laneId : juce::String();

        header.setPlayState (processor.isPreviewPlaying());
        header.setPlayWithHost (processor.isPlayWithHost());
        header.setPlaybackModeId (processor.getPreviewPlaybackMode() == 1 ? 2 : 1);

        hatAccentDensity = processor.getHatAccentDensity();
        hatAccentLocked = processor.isHatAccentDensityLocked();
        header.setHatAccentDensity (hatAccentDensity, hatAccentLocked);

        // These setters ignore unchanged values, so calling them on every tick does not repaint an
        // idle grid.
        gridView.setLaneOrder (laneOrder);
        gridView.setSelectedLaneId (selectedLaneId);
        gridView.setPlayheadStep (processor.getPlayheadStep());
        gridView.setPreviewStartStep (project.previewStartStep < 1 ? 0 : project.previewStartStep);
        gridView.setPreviewLoopRange (processor.getPreviewLoopRange());
        gridView.setRowHeight (trackList.getRowHeight());

        // The timer refreshes the rows in place whenever the project changed (a host state load, an
        // automated bar count), so that they never show lanes the project no longer has.
        if (rebuildLaneRows || projectMoved)
        {
            trackList.setLaneOrder (compact_editor::buildDisplayLaneOrder (project.runtimeLaneProfile.lanes, laneOrder));
            trackList.updateLaneRows (project.runtimeLaneProfile.lanes, project.tracks, processor.getKeyRoot(), processor.getScaleMode());
        }

        // Follows the row update, so rows created there also receive the current density and lock.
        trackList.setHatFxDensity (hatAccentDensity, hatAccentLocked);

        refreshAnalysisPanel();

        if (projectMoved)
            soundModuleController.refreshSoundTargets (project);

        soundModule.setSpectrumSnapshot (processor.getSpectrumSnapshot());
        // Comes last, because new lanes or another row height change the content size, which no
        // resize event would report.
        layoutLaneArea();
    }

} // namespace dsg
