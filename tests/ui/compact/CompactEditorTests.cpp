/*
 * Opens the compact editor on a real processor and checks the link between them in both
 * directions: a click, a slider or a callback must reach the project, the parameters or the
 * analysis request, and a change made on the processor must reach the rows, the grid and the
 * header. The fixture owns the processor, the ports that record message boxes and file choosers,
 * and the editor, which a test opens itself once the processor is prepared. Results are read from
 * a new project snapshot after an action, because an older snapshot does not follow later changes.
 * Where the editor has to notice an outside change, the tests call timerCallback() by hand instead
 * of waiting for the timer.
 */
#include "processor/ParameterIds.h"
#include "ui/HeaderToggleSupport.h"
#include "ui/RecordingEditorPorts.h"
#include "ui/RestoredStateSupport.h"
#include "ui/SoundModuleEditorSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/compact/Vst3SafeHeaderEditor.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Counts every value change and gesture a parameter reports, as a host would see them.
        struct ParameterWrites : juce::AudioProcessorParameter::Listener
        {
            // Listening starts here, so earlier writes go uncounted. Construct this after the
            // parameters are prepared and before the action under test.
            explicit ParameterWrites (juce::AudioProcessor& p)
                : processor (p)
            {
                for (auto* parameter : processor.getParameters())
                    parameter->addListener (this);
            }

            // The processor outlives this object, so the listener has to be taken off again; a
            // parameter that kept the pointer would call a destroyed object at its next change.
            ~ParameterWrites() override
            {
                for (auto* parameter : processor.getParameters())
                    parameter->removeListener (this);
            }

            // The index is the parameter's position in the list the constructor walked. Names are
            // stored instead of a bare count, so a failed check can print which parameters were
            // written; a repeated write adds the name again.
            void parameterValueChanged (int index, float) override { changed.add (processor.getParameters()[index]->getName (64)); }
            // The bool is not looked at, so the start and the end of a gesture both land here: one
            // complete drag adds its name twice.
            void parameterGestureChanged (int index, bool) override { gestures.add (processor.getParameters()[index]->getName (64)); }

            juce::AudioProcessor& processor;
            juce::StringArray changed, gestures;
        };

        // Returns the first match in profile order, or an empty string when no lane has the type.
        // A test that depends on the lane should assert that the id is not empty.
        juce::String laneIdOfType (const PatternProject& project, int type)
        {
            for (const auto& lane : project.runtimeLaneProfile.lanes)
                if (lane.runtimeTrackType == type)
                    return lane.laneId;
            return {};
        }

        // Sums over all tracks, so it tells an empty pattern from a filled one but cannot tell
        // apart two patterns with equally many notes.
        int noteCount (const PatternProject& project)
        {
            int count = 0;
            for (const auto& track : project.tracks)
                count += static_cast<int> (track.notes.size());
            return count;
        }

        // Members are destroyed in reverse order, so the editor goes first, while the processor
        // and the ports it was given still exist. Keep it declared last.
        struct CompactEditorFixture : ::testing::Test
        {
            // Left to the test to call, because the processor's state at this moment is what the
            // editor is built from. A second call would construct the new editor before destroying
            // the old one.
            void openEditor() { editor = std::make_unique<Vst3SafeHeaderEditor> (processor, ports.ports()); }

            DustgrooveGeneratorAudioProcessor processor;
            test::RecordingEditorPorts ports;
            std::unique_ptr<Vst3SafeHeaderEditor> editor;
        };
    } // namespace

    TEST_F (CompactEditorFixture, OpeningWritesNoParameterAndKeepsTheAnalysisSettings)
    {
        // setValueNotifyingHost takes a normalised value from 0 to 1, so the choice index 2 has to
        // go through convertTo0to1 first.
        processor.parameters.getParameter (ParamIDs::genre)->setValueNotifyingHost (processor.parameters.getParameter (ParamIDs::genre)->convertTo0to1 (2.0f));
        processor.syncGenreSubstyle (false); // the genre's groove values are written here, not by the editor
        // Generate From Sample with its transcription stages switched off afterwards: choosing the mode
        // again would switch them back on.
        processor.setAnalysisMode (2);
        // Starts from the stored request and overwrites single fields, so whatever the analysis
        // mode put into the others is kept.
        auto request = processor.getSampleAnalysisRequest();
        request.sourceType = SampleAnalysisRequest::LiveInput;
        request.scanBars = 4;
        request.tempoHandling = SampleAnalysisRequest::Double;
        request.analyseSpectrum = false;
        request.detectHits = false;
        request.transcribeDrums = false;
        processor.setSampleAnalysisRequest (request);

        // Created after the setup writes and before the editor, so whatever it records comes from
        // opening the editor or from the messages pumped afterwards.
        ParameterWrites writes (processor);
        openEditor();
        test::pumpMessages (400); // the timer and any asynchronous combo notification

        EXPECT_TRUE (writes.changed.isEmpty()) << writes.changed.joinIntoString (", ").toStdString();
        EXPECT_TRUE (writes.gestures.isEmpty()) << writes.gestures.joinIntoString (", ").toStdString();

        // The request is compared separately because it is not covered by the parameter listener:
        // an editor that sent its freshly filled boxes back as user choices could overwrite these
        // fields without writing a parameter.
        const auto after = processor.getSampleAnalysisRequest();
        EXPECT_EQ (after.sourceType, SampleAnalysisRequest::LiveInput);
        EXPECT_EQ (after.scanBars, 4);
        EXPECT_EQ (after.tempoHandling, SampleAnalysisRequest::Double);
        EXPECT_FALSE (after.analyseSpectrum);
        EXPECT_FALSE (after.detectHits);
        EXPECT_FALSE (after.transcribeDrums);
        EXPECT_EQ (processor.getAnalysisMode(), 2);

        // The panel and the header show the processor's state.
        auto& panel = editor->getAnalysisPanel();
        // The boxes must be filled from the stored request even though filling them may not write
        // it back. Id 2 is the entry for the LiveInput source set above.
        EXPECT_EQ (panel.sourceBox.getSelectedId(), 2);
        EXPECT_EQ (panel.scanBox.getText(), "4 bars");
        EXPECT_EQ (panel.modeBox.getText(), "Generate From Sample");
        EXPECT_EQ (editor->getHeader().substyleBox.getNumItems(), 6) << "the Trap substyles";
        EXPECT_EQ (editor->getWidth(), 1460);
        EXPECT_EQ (editor->getHeight(), 860);
        // Fatal, because the lines below dereference the constrainer.
        ASSERT_NE (editor->getConstrainer(), nullptr);
        EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 1180);
        EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 720);
        EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 2200);
        EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 1500);
    }

    // "ADV" switches the header's density and the editor lays out again at once: after each click of
    // the cycle the header, the lane area, the splitters and the lower panels stand where a resize to
    // the same size puts them, with the header at its new height.
    TEST_F (CompactEditorFixture, AdvClickLaysTheEditorOutAtOnce)
    {
        openEditor();
        auto& header = editor->getHeader();

        // Turns the layout into one string, so two layouts compare in a single check and a failure
        // prints both sets of bounds.
        const auto areas = [this]
        {
            juce::StringArray bounds;
            for (auto* child : editor->getChildren())
                bounds.add (child->getBounds().toString());
            bounds.add (editor->getTrackList().getBounds().toString());
            return bounds.joinIntoString ("; ");
        };

        // There is one click per pass, so the order of this list is the order of the button's
        // cycle and cannot be rearranged. The number is the header height expected in that mode.
        for (const auto& [mode, height] : { std::pair { MainHeaderComponent::HIDDEN, 58 }, { MainHeaderComponent::FULL, 128 }, { MainHeaderComponent::COMPACT, 114 } })
        {
            test::click (header.advButton);
            ASSERT_EQ (header.getHeaderControlsMode(), mode);
            EXPECT_EQ (header.getHeight(), height);
            // The lane area starts below a 12 px margin, the header and a 10 px gap: 12 + 58 + 10
            // = 80 when hidden, 150 in full and 136 when compact.
            EXPECT_EQ (editor->getLaneViewport().getY(), 12 + height + 10);

            // Taken before the resize below, which would repair any layout the click had left
            // stale.
            const auto afterClick = areas();
            test::renderSnapshot (*editor, "compact_editor_after_" + header.advButton.getButtonText().replace (":", "_").toLowerCase());
            // JUCE calls resized() only when the size really changes, so the width goes up by one
            // pixel and back. The editor ends at its former size, now laid out by a real resize.
            editor->setSize (editor->getWidth() + 1, editor->getHeight());
            editor->setSize (editor->getWidth() - 1, editor->getHeight());
            EXPECT_EQ (areas(), afterClick) << header.advButton.getButtonText();
        }
    }

    TEST_F (CompactEditorFixture, GeneratePressChangesThePatternAndTheGrid)
    {
        openEditor();
        const auto before = processor.getProjectSnapshot();
        const auto beforePicture = test::renderSnapshot (*editor, "compact_editor_before_generate");

        test::click (editor->getHeader().generateButton);

        const auto after = processor.getProjectSnapshot();
        // The seed shows that generation ran; the number of notes could be the same as before.
        EXPECT_NE (after.settings.seed, before.settings.seed);
        EXPECT_GT (noteCount (after), 0);

        // The grid shows the new pattern at once, not at the next timer tick.
        const auto& shown = editor->getGridView().getProject();
        // Stops on a mismatch, because the loop indexes both track lists with the same i.
        ASSERT_EQ (shown.tracks.size(), after.tracks.size());
        for (size_t i = 0; i < after.tracks.size(); ++i)
            EXPECT_EQ (shown.tracks[i].notes.size(), after.tracks[i].notes.size());

        const auto afterPicture = test::renderSnapshot (*editor, "compact_editor");
        // Adding the viewport's position turns the grid's parent-relative bounds into the editor
        // coordinates the pictures use.
        const auto grid = editor->getGridView().getBounds() + editor->getLaneViewport().getPosition();
        int differing = 0;
        // Samples every second pixel both ways, so one sample stands for four pixels and the 100
        // required below for about 400. The loop ends at the viewport's bottom, since grid rows
        // beyond it are not in the picture.
        for (int y = grid.getY(); y < editor->getLaneViewport().getBottom(); y += 2)
            for (int x = grid.getX(); x < grid.getRight(); x += 2)
                differing += beforePicture.getPixelAt (x, y) != afterPicture.getPixelAt (x, y) ? 1 : 0;
        EXPECT_GT (differing, 100) << "the grid drew the new notes";

        // The frame around the lane area, away from any text.
        EXPECT_TRUE (test::pixelNear (afterPicture, 4, 855, juce::Colour (0xff090a0c), 20));
    }

    TEST_F (CompactEditorFixture, LanePanChangesOnlyThePanOfTheLanesCurrentSound)
    {
        openEditor();
        const auto laneId = laneIdOfType (processor.getProjectSnapshot(), LaneType::Snare);
        ASSERT_TRUE (laneId.isNotEmpty());

        // Edits made through the sound module after the rows were built.
        auto layer = processor.getProjectSnapshot().firstTrackOfType (LaneType::Snare)->sound;
        // The layer is a copy, so these edits reach the project only through setLaneSoundLayer.
        // They give fields other than pan recognisable values to look for afterwards.
        layer.width = 1.8f;
        layer.eq.bands[3].enabled = true;
        layer.eq.bands[3].gainDb = 5.0f;
        layer.compressor.enabled = true;
        layer.drumReverb.enabled = true;
        layer.drumReverb.size = 0.6f;
        processor.setLaneSoundLayer (laneId, layer);

        // The handler has to read the lane's current sound and change the pan alone. Sending back
        // a sound remembered from when the rows were built would pass the first check below and
        // fail the others.
        editor->getTrackList().onPanChanged (laneId, -0.4f);

        const auto after = processor.getProjectSnapshot();
        // The reference points into the snapshot, so the snapshot needs a name that keeps it alive
        // for the checks.
        const auto& stored = after.firstTrackOfType (LaneType::Snare)->sound;
        EXPECT_FLOAT_EQ (stored.pan, -0.4f);
        EXPECT_FLOAT_EQ (stored.width, 1.8f);
        EXPECT_TRUE (stored.eq.bands[3].enabled);
        EXPECT_FLOAT_EQ (stored.eq.bands[3].gainDb, 5.0f);
        EXPECT_TRUE (stored.compressor.enabled);
        EXPECT_FLOAT_EQ (stored.drumReverb.size, 0.6f);

        // A custom lane or an unknown id changes nothing.
        const auto unchanged = processor.getProjectSnapshot();
        editor->getTrackList().onPanChanged ("no-such-lane", 0.9f);
        EXPECT_EQ (noteCount (processor.getProjectSnapshot()), noteCount (unchanged));
    }

    TEST_F (CompactEditorFixture, TransportStepsStayInsideThePattern)
    {
        // Choice index 1 means two bars, which is 32 steps numbered 0 to 31; the limits in the
        // cases below come from this.
        processor.parameters.getParameter (ParamIDs::bars)->setValueNotifyingHost (processor.parameters.getParameter (ParamIDs::bars)->convertTo0to1 (1.0f)); // "2"
        // Brings the project in line with the parameter. The assertion below stops the test if the
        // pattern is not two bars long, as the expected steps would then be wrong.
        processor.syncBarsFromParameter();
        openEditor();
        ASSERT_EQ (processor.getProjectSnapshot().settings.bars, 2);
        auto& header = editor->getHeader();

        struct Case
        {
            int start;
            juce::Button* button;
            int expected;
        };

        // Start step, button, expected step. At the edges a press leaves the step where it is,
        // with no wrap round: 31 forward stays 31 and 0 backward stays 0. Inside the pattern 30
        // becomes 31 and 5 becomes 4, while the jumps land on an end wherever they start.
        const Case cases[] = {
            { 31, &header.stepForwardButton, 31 },
            { 30, &header.stepForwardButton, 31 },
            { 0, &header.stepBackwardButton, 0 },
            { 5, &header.stepBackwardButton, 4 },
            { 3, &header.jumpToEndButton, 31 },
            { 17, &header.jumpToStartButton, 0 },
        };

        for (const auto& c : cases)
        {
            // Set afresh for each case, so none depends on where the previous one ended.
            processor.setPreviewStartStep (c.start);
            test::click (*c.button);
            EXPECT_EQ (processor.getProjectSnapshot().previewStartStep, c.expected) << c.button->getButtonText() << " from " << c.start;
        }

        // The playback box and the processor stay in step.
        header.playbackBox.setSelectedId (2, juce::sendNotificationSync);
        // The box's ids start at 1 and the modes at 0, so id 2 is mode 1 and id 1 is mode 0. The
        // synchronous notification has already run the handler when the mode is read.
        EXPECT_EQ (processor.getPreviewPlaybackMode(), 1);
        header.playbackBox.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (processor.getPreviewPlaybackMode(), 0);
    }

    TEST_F (CompactEditorFixture, GenreChangeRefillsAndReattachesTheSubstyleBox)
    {
        openEditor();
        auto& box = editor->getHeader().substyleBox;
        auto* genre = processor.parameters.getParameter (ParamIDs::genre);

        genre->setValueNotifyingHost (genre->convertTo0to1 (2.0f)); // Trap
        // Run by hand, so the box has followed the new genre before it is checked.
        editor->timerCallback();
        ASSERT_EQ (box.getNumItems(), 6);
        EXPECT_EQ (box.getItemId (0), 1);

        // Item ids are one above the parameter's value, so choosing id 4 stores 3.
        box.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (static_cast<int> (processor.parameters.getRawParameterValue (ParamIDs::trapSubstyle)->load()), 3);

        // Were the box still attached to the Trap parameter, the next selection would overwrite
        // its 3. The last two checks show that the new genre's parameter takes the 1 and the Trap
        // one keeps its value.
        genre->setValueNotifyingHost (genre->convertTo0to1 (0.0f));
        editor->timerCallback();
        box.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (static_cast<int> (processor.parameters.getRawParameterValue (ParamIDs::dustgrooveSubstyle)->load()), 1);
        EXPECT_EQ (static_cast<int> (processor.parameters.getRawParameterValue (ParamIDs::trapSubstyle)->load()), 3);
    }

    TEST_F (CompactEditorFixture, HatAccentKnobAndLock)
    {
        openEditor();
        auto& header = editor->getHeader();

        header.hatAccentKnob.setValue (1.5, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor.getHatAccentDensity(), 1.5f);
        EXPECT_FALSE (processor.isHatAccentDensityLocked());

        // The state is set silently and the handler called by hand, so it runs once and finds the
        // toggle already in its new state.
        header.hatAccentLockToggle.setToggleState (true, juce::dontSendNotification);
        header.hatAccentLockToggle.onClick();
        EXPECT_TRUE (processor.isHatAccentDensityLocked());
        EXPECT_FLOAT_EQ (processor.getHatAccentDensity(), 1.5f);

        // Locked: the lane row's density is shown but not sent.
        const auto hatFx = laneIdOfType (processor.getProjectSnapshot(), LaneType::HatFX);
        // With an empty id the check below could pass without the Hat FX lane being involved at
        // all.
        ASSERT_TRUE (hatFx.isNotEmpty());
        editor->getTrackList().onHatFxDensityChanged (hatFx, 0.3f);
        EXPECT_FLOAT_EQ (processor.getHatAccentDensity(), 1.5f);

        // Another lane's density slider is not the Hat Accent.
        editor->getTrackList().onHatFxDensityLockChanged (laneIdOfType (processor.getProjectSnapshot(), LaneType::Kick), false);
        // The kick's callback passed false, which would have unlocked the density had it been
        // taken for the Hat FX lane's.
        EXPECT_TRUE (processor.isHatAccentDensityLocked());
    }

    TEST_F (CompactEditorFixture, AnalysisPanelActionsStoreTheRequestAndSayWhyAnAnalysisFailed)
    {
        openEditor();
        auto& panel = editor->getAnalysisPanel();
        // createTempFile only picks an unused name and creates nothing, so the folder is made
        // explicitly before a file goes into it.
        const auto folder = juce::File::createTempFile ("analysis");
        folder.createDirectory();
        const auto loop = folder.getChildFile ("loop.wav");
        // Plain text under a .wav name is enough, since only the path is stored below and no
        // analysis of the file is started.
        loop.replaceWithText ("not really audio");

        struct ScanCase
        {
            int reported, stored;
        };
        // Out-of-range reports are corrected, not refused: 0 is stored as 2 and 40 as 16, while 16
        // and 4 pass unchanged.
        for (const auto c : { ScanCase { 16, 16 }, ScanCase { 0, 2 }, ScanCase { 40, 16 }, ScanCase { 4, 4 } })
        {
            panel.onScanBarsChanged (c.reported);
            EXPECT_EQ (processor.getSampleAnalysisRequest().scanBars, c.stored) << c.reported;
        }

        // A dropped folder or missing file changes nothing; a dropped file is stored, not analysed.
        panel.onFileDropped (folder);
        panel.onFileDropped (folder.getChildFile ("gone.wav"));
        // One check covers both drops, because the source was None beforehand and an accepted drop
        // would have made it AudioFile.
        EXPECT_EQ (processor.getSampleAnalysisRequest().sourceType, SampleAnalysisRequest::None);
        panel.onFileDropped (loop);
        EXPECT_EQ (processor.getSampleAnalysisRequest().sourceType, SampleAnalysisRequest::AudioFile);
        EXPECT_EQ (processor.getSampleAnalysisRequest().filePath, loop.getFullPathName());
        EXPECT_FALSE (processor.hasAnalysisResult());
        EXPECT_EQ (panel.fileLabel.getText(), "File: loop.wav");

        // Analyze with a source that cannot be analysed says why.
        panel.onSourceChanged (SampleAnalysisRequest::None);
        // The drop had left an AudioFile source, so None was selected first. Analyze then has to
        // answer with a message box.
        panel.onAnalyzeClicked();
        ASSERT_EQ (ports.boxes.boxes.size(), 1u);
        EXPECT_EQ (ports.boxes.boxes[0].message, "Live input analysis is not available yet.");

        // Open File: a chosen file is stored, a cancelled chooser changes nothing, and a chooser that
        // outlives the editor does nothing.
        panel.onSourceChanged (SampleAnalysisRequest::None);
        // The source was put back to None so that a stored file shows up as a change. The recorded
        // chooser stays open until the test answers it.
        panel.onOpenFileClicked();
        ASSERT_EQ (ports.choosers.requests.size(), 1u);
        EXPECT_EQ (ports.choosers.requests[0].title, "Select audio file for analysis");
        EXPECT_EQ (ports.choosers.requests[0].patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3");
        // An empty File is how a cancelled chooser answers.
        ports.choosers.answer ({});
        EXPECT_EQ (processor.getSampleAnalysisRequest().sourceType, SampleAnalysisRequest::None);

        panel.onOpenFileClicked();
        ports.choosers.answer (loop);
        EXPECT_EQ (processor.getSampleAnalysisRequest().sourceType, SampleAnalysisRequest::AudioFile);

        panel.onSourceChanged (SampleAnalysisRequest::None);
        panel.onOpenFileClicked();
        // The editor is destroyed with a chooser still open, and panel, which belongs to it, must
        // not be used from here on. The late answer may not store the file; an AudioFile source
        // below would show that it had.
        editor.reset();
        ports.choosers.answer (loop);
        EXPECT_EQ (processor.getSampleAnalysisRequest().sourceType, SampleAnalysisRequest::None);

        folder.deleteRecursively();
    }

    TEST_F (CompactEditorFixture, ClearAllEmptiesThePatternAndTheRowsFollowLaneCommands)
    {
        openEditor();
        // Clearing a pattern that is already empty would prove nothing.
        ASSERT_GT (noteCount (processor.getProjectSnapshot()), 0);

        test::click (editor->getHeader().clearAllButton);
        EXPECT_EQ (noteCount (processor.getProjectSnapshot()), 0);
        // No tick runs in between, so the clear has to refresh the grid itself.
        EXPECT_EQ (noteCount (editor->getGridView().getProject()), 0);

        // A lane deleted through the lane menu's command leaves the editor's order and the rows.
        const auto rowsBefore = editor->getTrackList().getNumRows();
        const auto ride = laneIdOfType (processor.getProjectSnapshot(), LaneType::Ride);
        editor->getTrackList().onDeleteLane (ride);
        // The delete asks first, so one question must be pending; answering true confirms it.
        ASSERT_EQ (ports.boxes.pendingAnswers.size(), 1u);
        ports.boxes.answer (true);
        EXPECT_EQ (editor->getTrackList().getNumRows(), rowsBefore - 1);
        // The row count alone would not reveal an id left behind in the order.
        EXPECT_EQ (std::count (editor->getLaneOrder().begin(), editor->getLaneOrder().end(), ride), 0);
    }
} // namespace dsg

namespace dsg
{
    // The lane rows take their medium layout once the left column is narrower than the wide row needs,
    // and the header reads in full, its Swing "%" kept after the parameters are attached.
    // The compact editor follows a state restored from outside as well, at its next timer tick.
    TEST_F (CompactEditorFixture, RowsFollowAStateRestoredFromOutsideAtTheNextTick)
    {
        // With two samples in a lane, a restored state can select a different one from the one
        // showing. The rescan lets the processor find files written after it was constructed.
        test::writeTwoSamplesPerLane();
        processor.rescanLaneSamples();
        openEditor();
        const auto state = test::saveStateWithOtherLanes();

        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        editor->timerCallback();

        const auto project = processor.getProjectSnapshot();
        // The processor is checked before the editor: had the restore itself failed, rows that
        // agree with the project would prove nothing.
        ASSERT_TRUE (project.tracks.front().selectedSampleName.endsWith ("_B"));
        ASSERT_EQ (editor->getTrackList().getNumRows(), 12);
        test::expectRowsShowTheLanes (editor->getTrackList(), project);

        std::vector<juce::String> gridLanes;
        for (const auto& row : editor->getGridView().buildRows())
            gridLanes.push_back (row.laneId);
        // Compares the order as well as the ids, because a grid row at another position would put
        // its notes beside the wrong lane.
        EXPECT_EQ (gridLanes, editor->getTrackList().getRowLaneIds());
    }

    // A restored state that differs only in notes shows in the grid view at the next tick, and an
    // edit made in the editor after it (clearing another lane) keeps every restored note.
    TEST_F (CompactEditorFixture, ANotesOnlyStateRestoredFromOutsideShowsAtTheNextTickAndAnEditKeepsIt)
    {
        processor.generatePattern();
        openEditor();
        const auto project = processor.getProjectSnapshot();
        const auto kick = laneIdOfType (project, LaneType::Kick);
        const auto snare = laneIdOfType (project, LaneType::Snare);
        // Done before the state is saved, so the lock is the same in the saved and the live
        // project and only the notes differ later.
        processor.setLaneLocked (kick, false);
        // Returns a copy of the notes, so it can be handed a temporary snapshot. The kick lane
        // must exist in the project passed in.
        const auto kickNotes = [&kick] (const PatternProject& p)
        { return p.findTrackForLane (kick)->notes; };

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto restored = kickNotes (processor.getProjectSnapshot());
        // Three notes are cut off below and at least one has to remain: of four, begin() + 3 keeps
        // the last.
        ASSERT_GE (restored.size(), 4u);

        processor.setLaneNotes (kick, { restored.begin() + 3, restored.end() });
        editor->timerCallback();
        // The grid has to show the shortened lane first; otherwise the full lane seen after the
        // restore could be the old content, never refreshed.
        ASSERT_EQ (kickNotes (editor->getGridView().getProject()).size(), restored.size() - 3);

        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        editor->timerCallback();
        EXPECT_EQ (kickNotes (editor->getGridView().getProject()), restored);

        // If the editor still worked from the project it held before the restore, this edit would
        // bring the shortened kick back along with the cleared snare.
        editor->getTrackList().onClearLane (snare);
        EXPECT_TRUE (processor.getProjectSnapshot().findTrackForLane (snare)->notes.empty());
        EXPECT_EQ (kickNotes (processor.getProjectSnapshot()), restored);
        EXPECT_EQ (kickNotes (editor->getGridView().getProject()), restored);
    }

    TEST_F (CompactEditorFixture, RowsFitTheColumnAndTheHeaderReadsInFullAtTheMinimumSize)
    {
        processor.generatePattern();
        openEditor();
        auto& list = editor->getTrackList();
        ASSERT_GT (list.getNumRows(), 0);
        EXPECT_EQ (list.getRow (0)->getDisplayMode(), 0); // 760 px at the default size

        auto& splitter = editor->getColumnSplitter();
        // Delivers a drag with no press before it. The point is given in editor coordinates and
        // converted, because a component's mouse handlers expect their own. The press position
        // lies one pixel to the right, so the event describes a real movement.
        const auto dragTo = [&] (int x)
        {
            const auto start = test::mouseAt (*editor, { (float) x + 1.0f, 300.0f });
            splitter.mouseDrag (test::mouseAt (*editor, juce::Point<float> ((float) x, 300.0f), start.mods, start.position).getEventRelativeTo (&splitter));
        };

        // Left of the allowed range the column stops at 520 px, where the rows switch from display
        // mode 0 to 1.
        dragTo (0);
        EXPECT_EQ (editor->getLeftColumnWidth(), 520);
        EXPECT_EQ (list.getRow (0)->getDisplayMode(), 1);
        EXPECT_TRUE (list.getRow (0)->menuButton.getBounds().getRight() <= list.getWidth());

        // The column starts 12 px from the editor's left edge, so its width is x minus 12: 1070
        // gives 1058.
        dragTo (12 + 1058);
        EXPECT_EQ (editor->getLeftColumnWidth(), 1058);
        EXPECT_EQ (list.getRow (0)->getDisplayMode(), 0);

        // Puts the column back to its opening width before the editor shrinks to the minimum size
        // its constrainer allows.
        dragTo (12 + 760);
        editor->setSize (1180, 720);
        EXPECT_TRUE (editor->getHeader().swingReadout.getText().endsWith ("%")) << editor->getHeader().swingReadout.getText();
        test::renderSnapshot (*editor, "compact_editor_1180x720");
    }

    TEST_F (CompactEditorFixture, HeaderTickTogglesShowTheirStateInTheirBox)
    {
        openEditor();
        auto& header = editor->getHeader();
        // Builds a reader for one parameter. The inner lambda copies the id and this, so it stays
        // usable after the call returns. The raw value is a float, so on and off are told apart at
        // 0.5.
        const auto parameterIsOn = [this] (const char* id) -> std::function<bool()>
        {
            return [this, id]
            { return processor.parameters.getRawParameterValue (id)->load() > 0.5f; };
        };

        // "Seed Lock" and "Lk" belong to the full control density, which the compact editor leaves.
        test::expectHeaderTickTogglesShowTheirState (*editor,
                                                     header,
                                                     { { header.playWithHostToggle, [this]
                                                         { return processor.isPlayWithHost(); } },
                                                       { header.syncToggle, parameterIsOn (ParamIDs::syncDawTempo) },
                                                       { header.bpmLockToggle, parameterIsOn (ParamIDs::bpmLock) } },
                                                     "compact_editor_header_toggles_on");
    }

    TEST_F (CompactEditorFixture, SoundModuleEditsTheLaneTargetItShows)
    {
        processor.generatePattern();
        openEditor();
        // The tick is passed in as a function because the helper receives the sound module, not
        // the editor that refreshes it.
        test::expectTheSoundModuleEditsTheLaneItShows (processor, editor->getSoundModule(), [this]
                                                       { editor->timerCallback(); },
                                                       "compact_editor_sound_module_lane_target");
    }
} // namespace dsg
