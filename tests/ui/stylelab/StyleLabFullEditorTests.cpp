#include "library/ReferenceLibrary.h"
#include "library/StyleLabTestSupport.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "ui/UiTestSupport.h"
#include "ui/full/FullEditor.h"
#include "ui/stylelab/StyleLabComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace stylelabtest;

    // The Style Lab reached through the full editor: its Options menu opens the windows, an applied
    // reference is one undo step, and the windows close with the editor.
    TEST (StyleLabFullEditor, OptionsMenuWindowsApplyAndUndo)
    {
        test::ignoreXErrors();
        TemporaryLibrary library;
        DustgrooveGeneratorAudioProcessor processor;
        processor.generatePattern();
        auto editor = std::make_unique<DustGGeneratorAudioProcessorEditor> (processor);
        editor->setSize (1476, 836);
        test::pumpMessages (30);

        // A reference of the current pattern with its kick lane muted.
        auto referenced = processor.getProjectSnapshot();
        referenced.findTrackForType (LaneType::Kick)->muted = true;
        ASSERT_TRUE (saveStyleLabReference (referenced, stateFor ("Dust Groove", "Classic")).ok);

        editor->handleOptionsMenuResult (DustGGeneratorAudioProcessorEditor::openStyleLabId);
        editor->handleOptionsMenuResult (DustGGeneratorAudioProcessorEditor::openReferencesId);
        auto& commands = editor->getStyleLabCommands();
        const auto windows = commands.getOpenWindows();
        ASSERT_EQ (windows.size(), 2u);

        // The state comes from the header's choices.
        ASSERT_TRUE (commands.getStyleLabState().has_value());
        EXPECT_EQ (commands.getStyleLabState()->genre, editor->getHeader().genreBox.getText());
        auto* panel = dynamic_cast<StyleLabComponent*> (windows[0]->getContentComponent());
        ASSERT_NE (panel, nullptr);
        panel->captureStyleLabDraft();
        EXPECT_TRUE (commands.getStyleLabDraft()->hasCapture);

        auto* browser = dynamic_cast<StyleLabReferenceBrowserComponent*> (windows[1]->getContentComponent());
        ASSERT_NE (browser, nullptr);
        ASSERT_EQ (browser->getRecords().size(), 1u);
        test::click (browser->applyButton);
        test::pumpMessages (20);
        EXPECT_EQ (browser->statusLabel.getText(), "Reference applied to current editor project.");
        EXPECT_TRUE (processor.getProjectSnapshot().findTrackForType (LaneType::Kick)->muted);
        ASSERT_EQ (editor->getHistory().getUndoCount(), 1u);

        test::click (browser->applyButton); // nothing left to change: no second step
        test::pumpMessages (20);
        EXPECT_EQ (editor->getHistory().getUndoCount(), 1u);

        ASSERT_TRUE (editor->performUndo());
        EXPECT_FALSE (processor.getProjectSnapshot().findTrackForType (LaneType::Kick)->muted);

        editor.reset();
        test::pumpMessages (20);
        EXPECT_EQ (windows[0], nullptr);
        EXPECT_EQ (windows[1], nullptr);
    }
} // namespace dsg
