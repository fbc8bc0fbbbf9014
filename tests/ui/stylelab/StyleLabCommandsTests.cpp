/*
 * Tests the commands that connect the editor with the Style Lab panel and the reference browser. A
 * fake editor supplies the project and header choices and collects undo steps, while windows and
 * message boxes are captured instead of shown. The tests follow a pattern from capture to draft to
 * saved reference, and from a saved reference through the browser back into the editor. The
 * commands own the Style Lab state and draft, so both outlive the panels that edit them. The last
 * test uses real windows to check who closes them.
 */
#include "generation/SubstyleCatalogue.h"
#include "library/ReferenceLibrary.h"
#include "library/StyleLabTestSupport.h"
#include "model/ProjectTree.h"
#include "ui/RecordingMessageBoxes.h"
#include "ui/UiTestSupport.h"
#include "ui/stylelab/StyleLabComponent.h"
#include "ui/stylelab/StyleLabEditorCommands.h"
#include "ui/stylelab/StyleLabReferenceBrowserComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace stylelabtest;

    namespace
    {
        // The full editor as the commands see it: a project, header choices and an undo list.
        struct FakeEditor : StyleLabEditorPort
        {
            // Returns a copy, so whatever the commands do to it leaves the editor alone until they
            // hand back an edited project.
            PatternProject getProjectSnapshot() override
            {
                ++snapshots;
                return project;
            }

            StyleLabHeaderChoices getHeaderChoices() override { return header; }

            // Compares the projects in their written form, so two projects are equal when they
            // would be stored alike.
            static bool projectsAreEquivalent (const PatternProject& a, const PatternProject& b)
            {
                return writePatternProject (a).isEquivalentTo (writePatternProject (b));
            }

            void applyEditedProject (const PatternProject& before, const PatternProject& after) override
            {
                // An edit that changes nothing leaves no undo step. The apply test depends on this
                // when it applies the same reference twice.
                if (projectsAreEquivalent (before, after))
                    return;

                // The step keeps the state from before the edit, which is the state an undo would
                // return to.
                undoSteps.push_back (before);
                project = after;
            }

            juce::Component& getEditorComponent() override { return component; }

            PatternProject project = projectWithGroove();
            // Genre, substyle, bar count as header text, and tempo.
            StyleLabHeaderChoices header { "Dust Groove", "Classic", "2 Bars", 90.4 };
            std::vector<PatternProject> undoSteps;
            int snapshots = 0;
            juce::Component component;
        };

        // Commands whose windows are kept here instead of on the desktop.
        struct Commands
        {
            Commands()
            {
                // Installed in the constructor, so it is in place before a test can open anything.
                // It takes ownership of the content, which keeps the panel alive for the test, and
                // returns an empty pointer because no window exists. It captures this, so the
                // object has to stay where it was made.
                commands.launchWindow = [this] (std::unique_ptr<juce::Component> content, const StyleLabWindowSpec& spec, juce::Component*)
                {
                    titles.add (spec.title);
                    contents.push_back (std::move (content));
                    return juce::Component::SafePointer<juce::DialogWindow>();
                };
            }

            // Gives access to the content of the window opened as number i, counted from 0 and in
            // step with the titles. A window that was never opened makes at() throw, which fails
            // the test.
            template <typename T>
            T& content (size_t i)
            {
                auto* c = dynamic_cast<T*> (contents.at (i).get());
                EXPECT_NE (c, nullptr);
                return *c;
            }

            // The editor and the boxes come before the commands because the commands are
            // constructed from them. Members are destroyed in reverse order, so the commands also
            // go first, while the editor, boxes and panels still exist.
            FakeEditor editor;
            test::RecordingMessageBoxes boxes;
            std::vector<std::unique_ptr<juce::Component>> contents;
            juce::StringArray titles;
            StyleLabEditorCommands commands { editor, boxes };
        };

        int referenceFolderCount()
        {
            // A saved reference has one metadata.json, so counting these files at any depth counts
            // the references.
            return getStyleLabReferenceRoot().findChildFiles (juce::File::findFiles, true, "metadata.json").size();
        }
    } // namespace

    TEST (StyleLabCommands, HeaderValuesAndWindows)
    {
        struct Case
        {
            const char* text;
            int bars;
        };

        // The leading number counts and is raised to at least 1; text without a number gives 1 as
        // well.
        for (const auto& c : { Case { "4 Bars", 4 }, Case { "16", 16 }, Case { "0", 1 }, Case { "", 1 }, Case { "Bars", 1 } })
            EXPECT_EQ (styleLabBarsFromHeaderText (c.text), c.bars) << c.text;

        EXPECT_EQ (substyleNamesForGenre ("Rap"), rapSubstyleNames());
        // Genre names are compared with their case, so "rap" is unknown and gets the Dust Groove
        // list.
        EXPECT_EQ (substyleNamesForGenre ("rap"), dustgrooveSubstyleNames());
        EXPECT_EQ (substyleNamesForGenre ("Drill"), drillSubstyleNames());

        Commands c;
        c.commands.openReferenceBrowser();
        c.commands.openStyleLab();
        EXPECT_EQ (c.titles, (juce::StringArray { "Style Lab Reference Browser", "Style Lab [dev]" }));
    }

    TEST (StyleLabCommands, StateAndDraftSurviveReopening)
    {
        TemporaryLibrary library;
        Commands c;
        // Awkward header values on purpose: no substyle, zero bars, and a tempo near the upper
        // limit. 178.5 rounds to 179, the lower end is 179 - 6 = 173, and the upper end of 185 is
        // cut to 180.
        c.editor.header = { "Rap", "", "0", 178.5 };

        c.commands.openStyleLab();
        const auto& state = *c.commands.getStyleLabState();
        EXPECT_EQ (state.genre, "Rap");
        EXPECT_EQ (state.bars, 1);
        EXPECT_EQ (state.tempoMin, 173); // 179 +- 6 inside 60..180
        EXPECT_EQ (state.tempoMax, 180);
        EXPECT_FALSE (c.commands.getStyleLabDraft()->hasCapture);

        // Changes made in this panel must reach the state and draft held by the commands, since
        // the second panel is built from those.
        auto& first = c.content<StyleLabComponent> (0);
        first.moodBox.setSelectedId (2, juce::sendNotificationSync);
        first.captureStyleLabDraft();
        EXPECT_TRUE (c.commands.getStyleLabDraft()->hasCapture);

        c.editor.header.genre = "Trap"; // an existing state is kept even when the pattern changed
        c.commands.openStyleLab();
        auto& second = c.content<StyleLabComponent> (1);
        EXPECT_EQ (second.getState().mood, "Dark");
        EXPECT_EQ (second.genreBox.getText(), "Rap");
        // The captured draft came along too, and it counts as unsaved because it was never written
        // to the library.
        EXPECT_EQ (second.draftStatusLabel.getText(), "Draft: Unsaved Draft");
    }

    TEST (StyleLabCommands, SaveFromTheDraft)
    {
        TemporaryLibrary library;
        Commands c;
        c.commands.openStyleLab();
        auto& panel = c.content<StyleLabComponent> (0);

        // Before any capture the panel itself refuses; the command refuses too and writes nothing.
        juce::String message;
        // Calls the command directly, past the panel's own check, to show that it guards itself.
        // The refusal appears both in the returned message and in a warning box.
        EXPECT_FALSE (c.commands.saveStyleLabReferenceFromDraft (panel.getState(), panel.getDraft(), message));
        EXPECT_EQ (message, "Capture the current pattern into the Style Lab draft before saving a reference.");
        ASSERT_EQ (c.boxes.boxes.size(), 1u);
        EXPECT_EQ (c.boxes.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (c.boxes.boxes[0].title, "Style Lab");
        EXPECT_EQ (c.boxes.boxes[0].message, message);
        EXPECT_EQ (referenceFolderCount(), 0);

        panel.captureStyleLabDraft();
        test::click (panel.saveButton);
        ASSERT_EQ (c.boxes.boxes.size(), 2u);
        EXPECT_EQ (c.boxes.boxes[1].icon, juce::MessageBoxIconType::InfoIcon);
        // Just the beginning is compared, because the path continues below the library root with a
        // folder name made by the save.
        EXPECT_TRUE (c.boxes.boxes[1].message.startsWith ("Reference saved from the captured draft to:\n" + getStyleLabReferenceRoot().getFullPathName()));
        EXPECT_EQ (referenceFolderCount(), 1);
        EXPECT_EQ (panel.draftStatusLabel.getText(), "Draft: Saved");
        EXPECT_EQ (panel.statusLabel.getText(), c.boxes.boxes[1].message);
        EXPECT_FALSE (c.commands.getStyleLabDraft()->hasUnsavedChanges);

        // Custom designer lanes bring conflict notes after an empty line.
        panel.addCustomDesignerLane();
        panel.captureStyleLabDraft();
        test::click (panel.saveButton);
        const auto notes = buildReferenceConflictNotes (panel.getDraft().project, panel.getState());
        // Without this check, empty notes would reduce the comparison below to two line breaks.
        ASSERT_TRUE (notes.isNotEmpty());
        EXPECT_TRUE (c.boxes.boxes.back().message.endsWith ("\n\n" + notes));
    }

    TEST (StyleLabCommands, ApplyIsOneUndoStepAndNoneWhenNothingChanges)
    {
        TemporaryLibrary library;
        Commands c;

        // A reference whose kick lane was muted and turned down.
        auto referenced = c.editor.project;
        for (auto& track : referenced.tracks)
            if (track.type == LaneType::Kick)
            {
                track.muted = true;
                track.laneVolume = 0.4f;
            }

        const auto saved = saveStyleLabReference (referenced, stateFor ("Dust Groove", "Classic"));
        ASSERT_TRUE (saved.ok) << saved.error;

        // Opened after the save, because the browser reads the library when it is created.
        c.commands.openReferenceBrowser();
        auto& browser = c.content<StyleLabReferenceBrowserComponent> (0);
        ASSERT_EQ (browser.getRecords().size(), 1u);

        test::click (browser.applyButton);
        // This is the message from the commands; the browser's own fallback would be "Reference
        // applied.".
        EXPECT_EQ (browser.statusLabel.getText(), "Reference applied to current editor project.");
        ASSERT_EQ (c.editor.undoSteps.size(), 1u);
        EXPECT_TRUE (c.editor.projectsAreEquivalent (c.editor.undoSteps[0], projectWithGroove()));
        EXPECT_TRUE (c.editor.project.findTrackForType (LaneType::Kick)->muted);
        ASSERT_TRUE (c.commands.getStyleLabState().has_value()); // made fresh by the apply

        // The answer is the same success text, but the number of undo steps must stay at 1.
        test::click (browser.applyButton); // the project already matches
        EXPECT_EQ (browser.statusLabel.getText(), "Reference applied to current editor project.");
        EXPECT_EQ (c.editor.undoSteps.size(), 1u);

        // Warnings answer in place of the success text; the change is still one undo step.
        auto warned = browser.getRecords()[0];
        for (auto& lane : warned.lanes)
            if (lane.runtimeTrackType == "Kick")
                lane.params.muted = false;
            else if (lane.runtimeTrackType == "Ride")
            {
                lane.bindingKind = "unbacked";
                lane.hasBackingTrack = false;
            }

        juce::String warning;
        EXPECT_TRUE (c.commands.applyStyleLabReferenceToEditor (warned, warning));
        EXPECT_TRUE (warning.startsWith ("Skipped unbacked runtime lane")) << warning;
        EXPECT_EQ (c.editor.undoSteps.size(), 2u);
        EXPECT_FALSE (c.editor.project.findTrackForType (LaneType::Kick)->muted);

        // A refused reference changes nothing and answers the refusal.
        auto record = browser.getRecords()[0];
        record.lanes.push_back (record.lanes.front()); // the same lane id twice
        juce::String message;
        const auto projectBefore = c.editor.project;
        EXPECT_FALSE (c.commands.applyStyleLabReferenceToEditor (record, message));
        EXPECT_EQ (message, "Reference contains duplicate runtime laneId: " + record.lanes.front().laneId);
        EXPECT_EQ (c.editor.undoSteps.size(), 2u);
        EXPECT_TRUE (c.editor.projectsAreEquivalent (c.editor.project, projectBefore));
    }

    TEST (StyleLabCommands, WindowsCloseWithTheCommands)
    {
        test::ignoreXErrors();
        TemporaryLibrary library;
        FakeEditor editor;
        editor.component.setSize (400, 300);
        test::RecordingMessageBoxes boxes;
        // These pointers turn null when their window is deleted, so they can show after the inner
        // block what became of the windows.
        std::vector<juce::Component::SafePointer<juce::DialogWindow>> windows;

        {
            // The window launcher is left as it is here, so real dialog windows open.
            StyleLabEditorCommands commands (editor, boxes);
            commands.openStyleLab();
            commands.openReferenceBrowser();
            windows = commands.getOpenWindows();
            ASSERT_EQ (windows.size(), 2u);
            EXPECT_EQ (windows[0]->getName(), "Style Lab [dev]");
            ASSERT_NE (windows[0]->getConstrainer(), nullptr);
            // The size limits asked for by the commands must have reached the window.
            EXPECT_EQ (windows[0]->getConstrainer()->getMinimumWidth(), 860);
            EXPECT_EQ (windows[0]->getConstrainer()->getMaximumHeight(), 1080);
            EXPECT_TRUE (windows[0]->isUsingNativeTitleBar());
            EXPECT_NE (dynamic_cast<StyleLabComponent*> (windows[0]->getContentComponent()), nullptr);

            // Deletes the window behind the commands' back. They must drop it from their list and
            // must not touch it again when they are destroyed.
            delete windows[1].getComponent(); // the user closed one
            EXPECT_EQ (commands.getOpenWindows().size(), 1u);
        }

        // Lets pending messages run first, so a close that is finished by the message loop counts
        // too.
        test::pumpMessages (20);
        EXPECT_EQ (windows[0], nullptr);
        EXPECT_EQ (windows[1], nullptr);
    }
} // namespace dsg
