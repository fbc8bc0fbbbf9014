/*
 * Checks the Style Lab panel from outside: it is built from a state, a draft and a substyle
 * provider, its controls are changed, and the state, labels and callbacks are compared with what
 * the edit should cause. RecordedPanel collects state and draft reports separately, which lets a
 * test show that an edit reports once and that a capture leaves the metadata alone. Capture, save
 * and apply go through callbacks set by the test, including the case where none is connected. The
 * last tests cover geometry, first as computed rectangles, then as child bounds, and finally as
 * pixels of a rendered image.
 */
#include "library/ReferenceLibrary.h"
#include "library/StyleLabTestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/stylelab/StyleLabComponent.h"
#include "ui/stylelab/StyleLabDesigner.h"
#include "ui/stylelab/StyleLabPanelTexts.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace stylelabtest;

    namespace
    {
        // The two lists share no entry, so switching between Rap and another genre always leaves
        // the old substyle invalid and forces a new choice.
        juce::StringArray fakeSubstyles (const juce::String& genre)
        {
            if (genre == "Rap")
                return { "Boom Bap", "West" };

            return { "Classic", "Jazzy" };
        }

        // The expected values further down rest on these arguments: 4 is the bar count shown, and
        // a tempo of 90 gives a range whose upper end is 96.
        StyleLabState runtimeState()
        {
            return initStyleLabState (makeDefaultPatternProject(), "Dust Groove", "Classic", 4, 90);
        }

        // A panel with every report of state and draft recorded.
        struct RecordedPanel
        {
            explicit RecordedPanel (const StyleLabState& state = runtimeState(), const StyleLabDraftState& draft = {})
                : panel (state, draft, fakeSubstyles)
            {
                // The size is set before the callbacks are attached, so neither construction nor
                // the first layout can add to the recorded reports.
                panel.setSize (1180, 760);
                panel.onStateChanged = [this] (const StyleLabState& s)
                { states.push_back (s); };
                panel.onDraftChanged = [this] (const StyleLabDraftState& d)
                { drafts.push_back (d); };
            }

            StyleLabComponent panel;
            std::vector<StyleLabState> states;
            std::vector<StyleLabDraftState> drafts;
        };

        // Returns direct children that take up space. isVisible reads the component's own flag, so
        // this works for a panel that was never put on screen.
        std::vector<juce::Component*> visibleChildren (juce::Component& parent)
        {
            std::vector<juce::Component*> children;
            for (auto* c : parent.getChildren())
                if (c->isVisible() && ! c->getBounds().isEmpty())
                    children.push_back (c);
            return children;
        }
    } // namespace

    TEST (StyleLabPanel, ConstructionShowsTheStateAndCallsNothing)
    {
        auto state = runtimeState();
        state.tags = { "a", "b" };
        state.mood = "Warm";
        state.referencePriority = 70;

        int calls = 0;
        StyleLabComponent panel (state, {}, [&calls] (const juce::String& genre)
                                 {
                                     ++calls; // the provider is the only thing construction may ask
                                     return fakeSubstyles (genre); });

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (panel.statusLabel.getText(), "Ready. Capture the current pattern when you want to refresh the Style Lab draft.");
        EXPECT_EQ (panel.draftStatusLabel.getText(), "Draft: No Capture");
        EXPECT_EQ (panel.draftStatusLabel.findColour (juce::Label::textColourId), juce::Colour (0xffceb078));
        // Saving stays disabled as long as the draft holds no capture.
        EXPECT_FALSE (panel.saveButton.isEnabled());
        EXPECT_EQ (panel.tagsEditor.getText(), "a, b");
        // Warm is the fifth entry. The first one stands for no mood, as the edit test shows when
        // it selects id 1 and gets an empty string.
        EXPECT_EQ (panel.moodBox.getSelectedId(), 5);
        EXPECT_EQ (panel.priorityValueLabel.getText(), "70");
        EXPECT_EQ (panel.barsBox.getText(), "4");
        EXPECT_EQ (panel.getLaneRows().size(), state.designerLanes.size());
    }

    TEST (StyleLabPanel, GenreAndSubstyleChoices)
    {
        struct Case
        {
            const char* genre;
            const char* substyle;
            // False passes nullptr as the provider, and the box can then offer no more than the
            // state's own substyle.
            bool withProvider;
            const char* shownGenre;
            const char* chosen;
            juce::StringArray items;
        };

        // Polka is not a known genre, so the panel falls back to Dust Groove but keeps Jazzy,
        // which that genre offers. Rap does not offer Classic, so the first entry, Boom Bap, is
        // taken. Without a provider an empty substyle leaves the box with no items at all.
        const Case cases[] = {
            { "Polka", "Jazzy", true, "Dust Groove", "Jazzy", { "Classic", "Jazzy" } },
            { "Rap", "Classic", true, "Rap", "Boom Bap", { "Boom Bap", "West" } },
            { "Dust Groove", "Classic", false, "Dust Groove", "Classic", { "Classic" } },
            { "Dust Groove", "", false, "Dust Groove", "", {} },
        };

        for (const auto& c : cases)
        {
            StyleLabState state;
            state.genre = c.genre;
            state.substyle = c.substyle;
            StyleLabComponent panel (state, {}, c.withProvider ? StyleLabComponent::SubstyleProvider (fakeSubstyles) : nullptr);

            EXPECT_EQ (panel.genreBox.getText(), c.shownGenre) << c.genre;
            // The fallback has to reach the state as well as the box, or the panel would show one
            // genre and report another.
            EXPECT_EQ (panel.getState().genre, c.shownGenre);
            EXPECT_EQ (panel.getState().substyle, c.chosen) << c.genre << " " << c.substyle;

            juce::StringArray items;
            for (int i = 0; i < panel.substyleBox.getNumItems(); ++i)
                items.add (panel.substyleBox.getItemText (i));
            EXPECT_EQ (items, c.items);
        }

        // Choosing a genre refills the substyles and reports once.
        RecordedPanel recorded;
        // Id 2 is Rap. The substyle changes with it from Classic to Boom Bap, yet both changes
        // must arrive in a single report.
        recorded.panel.genreBox.setSelectedId (2, juce::sendNotificationSync);
        ASSERT_EQ (recorded.states.size(), 1u);
        EXPECT_EQ (recorded.states[0].genre, "Rap");
        EXPECT_EQ (recorded.states[0].substyle, "Boom Bap");
    }

    TEST (StyleLabPanel, EditsReportTheStateOncePerEdit)
    {
        RecordedPanel r;
        auto& p = r.panel;

        p.tempoMinSlider.setValue (120.0, juce::sendNotificationSync); // above the max of 96: the ends swap
        // The swap also moves both sliders, and those moves must not produce reports of their own.
        ASSERT_EQ (r.states.size(), 1u);
        EXPECT_EQ (r.states.back().tempoMin, 96);
        EXPECT_EQ (r.states.back().tempoMax, 120);
        EXPECT_EQ (p.tempoMinSlider.getValue(), 96.0);
        EXPECT_EQ (p.tempoMaxSlider.getValue(), 120.0);

        // Splitting at the commas gives four pieces, one of them blank and one empty. Both are
        // dropped and the rest trimmed, leaving a and b.
        p.tagsEditor.setText (" a, , b ,", false);
        p.tagsEditor.onReturnKey();
        EXPECT_EQ (r.states.back().tags, (juce::StringArray { "a", "b" }));

        p.moodBox.setSelectedId (3, juce::sendNotificationSync);
        EXPECT_EQ (r.states.back().mood, "Aggressive");
        p.moodBox.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (r.states.back().mood, "");
        p.densityBox.setSelectedId (7, juce::sendNotificationSync);
        EXPECT_EQ (r.states.back().densityProfile, "Punchy");

        // The ids are positions in the list, not bar counts: id 5 means 16 bars and id 1 means 1
        // bar.
        p.barsBox.setSelectedId (5, juce::sendNotificationSync);
        EXPECT_EQ (r.states.back().bars, 16);
        p.barsBox.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (r.states.back().bars, 1);

        p.prioritySlider.setValue (81.0, juce::sendNotificationSync);
        EXPECT_EQ (r.states.back().referencePriority, 81);
        EXPECT_EQ (p.priorityValueLabel.getText(), "81");

        p.notesEditor.setText ("  kick late  ", false);
        p.notesEditor.onFocusLost();
        EXPECT_EQ (r.states.back().authoringNotes, "kick late");

        // One report for each edit: tempo, tags, two moods, density, two bar counts, priority and
        // notes make nine.
        EXPECT_EQ (r.states.size(), 9u);
        EXPECT_TRUE (r.drafts.empty());
    }

    TEST (StyleLabPanel, UnknownMoodIsShownWithoutASelection)
    {
        auto state = runtimeState();
        state.mood = "Sleepy";
        StyleLabComponent panel (state, {}, fakeSubstyles);
        EXPECT_EQ (panel.moodBox.getText(), "Sleepy");
        // Id 0 is how a ComboBox says that no item is selected. The text has to survive in the
        // state too, so that opening the panel does not erase a mood it does not list.
        EXPECT_EQ (panel.moodBox.getSelectedId(), 0);
        EXPECT_EQ (panel.getState().mood, "Sleepy");
    }

    TEST (StyleLabPanel, CaptureAndSaveMoveTheDraftThroughItsStates)
    {
        RecordedPanel r;
        auto& p = r.panel;
        const auto status = [&p]
        { return p.statusLabel.getText(); };

        p.captureStyleLabDraft();
        EXPECT_EQ (status(), "Capture path is not connected.");
        // Nothing has been captured and no save callback is set. The missing capture is reported
        // first; the missing callback shows up further down, once a draft exists.
        p.saveStyleLabDraftAsReference();
        EXPECT_EQ (status(), "No draft captured. Use Capture Current Pattern before saving.");

        // An empty optional means the capture failed. The draft must then stay without a capture,
        // and no draft report may be sent.
        p.onCapturePattern = []
        { return std::optional<PatternProject>(); };
        p.captureStyleLabDraft();
        EXPECT_EQ (status(), "Failed to capture the current pattern.");
        EXPECT_FALSE (p.getDraft().hasCapture);

        p.onCapturePattern = []
        { return std::optional<PatternProject> (projectWithGroove()); };
        p.captureStyleLabDraft();
        EXPECT_EQ (status(), "Current pattern captured into the Style Lab draft.");
        EXPECT_EQ (p.draftStatusLabel.getText(), "Draft: Unsaved Draft");
        EXPECT_TRUE (p.saveButton.isEnabled());
        // One report after three attempts: the unconnected and the failed capture sent none.
        ASSERT_EQ (r.drafts.size(), 1u);
        EXPECT_TRUE (r.drafts[0].hasCapture && r.drafts[0].hasUnsavedChanges);
        EXPECT_TRUE (r.states.empty()); // the metadata is not touched

        p.saveStyleLabDraftAsReference();
        EXPECT_EQ (status(), "Save path is not connected.");

        struct Case
        {
            bool result;
            const char* message;
            const char* status;
            const char* draftStatus;
        };

        // A failed save shows the callback's message, or a default text if it left the message
        // empty, and the draft stays unsaved. Only the successful case moves it to "Saved", so
        // that case has to come last.
        for (const auto& c : { Case { false, "", "Failed to save Style Lab draft.", "Draft: Unsaved Draft" },
                               Case { false, "Disk full.", "Disk full.", "Draft: Unsaved Draft" },
                               Case { true, "", "Draft saved as a reference.", "Draft: Saved" } })
        {
            juce::String seenStatus;
            p.onSaveReference = [&] (const StyleLabState&, const StyleLabDraftState& d, juce::String& message)
            {
                EXPECT_TRUE (d.hasCapture);
                // The label is read while the callback runs, because the result overwrites the
                // "Saving..." text as soon as the callback returns.
                seenStatus = status();
                message = c.message;
                return c.result;
            };
            p.saveStyleLabDraftAsReference();
            EXPECT_EQ (seenStatus, "Saving Style Lab draft as a reference...");
            EXPECT_EQ (status(), c.status);
            EXPECT_EQ (p.draftStatusLabel.getText(), c.draftStatus);
        }

        EXPECT_EQ (p.draftStatusLabel.findColour (juce::Label::textColourId), juce::Colour (0xff98cca8));
        EXPECT_FALSE (r.drafts.back().hasUnsavedChanges);

        // A new capture after a save marks the draft as unsaved again.
        p.captureStyleLabDraft();
        EXPECT_EQ (p.draftStatusLabel.getText(), "Draft: Unsaved Draft");
    }

    TEST (StyleLabPanel, ReferenceOnlyLaneBringsTheNote)
    {
        RecordedPanel r;
        r.panel.prioritySlider.setValue (60.0, juce::sendNotificationSync);
        EXPECT_TRUE (r.panel.statusLabel.getText().startsWith ("Ready.")); // runtime lanes: no note

        // A custom lane has no runtime link, and that is what brings up the note. The priority
        // edit before it sent the first of the two reports.
        r.panel.addCustomDesignerLane();
        EXPECT_EQ (r.states.size(), 2u);
        EXPECT_EQ (r.panel.statusLabel.getText(), buildDesignerReferenceNotes (r.panel.getState()));
        EXPECT_TRUE (r.panel.statusLabel.getText().isNotEmpty());
        EXPECT_EQ (r.panel.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xfff6ba58));
    }

    TEST (StyleLabPanel, ApplyFromTheBrowser)
    {
        TemporaryLibrary library;
        RecordedPanel r;
        auto& p = r.panel;
        StyleLabReferenceRecord record;
        juce::String message;

        // Without a callback the call has to return false and explain itself in the message the
        // browser passed in.
        EXPECT_FALSE (p.applyReferenceFromBrowser (record, message));
        EXPECT_EQ (message, "Editor apply path is not connected.");

        p.onApplyReference = [] (const StyleLabReferenceRecord&, StyleLabState& work, juce::String& m)
        {
            // The callback works on a state of its own, which the panel takes over only when the
            // callback returns true.
            work.mood = "Dark"; // a refusal must not leak this into the panel
            m = "Refused.";
            return false;
        };
        message = {};
        EXPECT_FALSE (p.applyReferenceFromBrowser (record, message));
        EXPECT_EQ (message, "Refused.");
        EXPECT_EQ (p.getState().mood, "");

        p.onApplyReference = [] (const StyleLabReferenceRecord&, StyleLabState& work, juce::String& m)
        {
            work.mood = "Dark";
            work.designerLanes.resize (2);
            m = "Applied with care.";
            return true;
        };
        EXPECT_TRUE (p.applyReferenceFromBrowser (record, message));
        EXPECT_EQ (p.getState().mood, "Dark");
        // The applied state becomes the baseline too, so a later reset without a runtime source
        // returns to these two lanes and not to the opening ones.
        EXPECT_EQ (p.getBaselineState().designerLanes.size(), 2u);
        EXPECT_EQ (p.getLaneRows().size(), 2u);
        EXPECT_EQ (p.moodBox.getText(), "Dark");
        EXPECT_EQ (p.statusLabel.getText(), "Applied with care.");
        // Applying a reference does not go through onStateChanged, unlike an edit made in the
        // panel.
        EXPECT_TRUE (r.states.empty());

        // A browser opened from the panel keeps working after the panel has gone.
        auto panel = std::make_unique<StyleLabComponent> (runtimeState(), StyleLabDraftState {}, fakeSubstyles);
        auto browser = panel->makeReferenceBrowser();
        // The browser outlives the panel that made it, so its onApply has to notice that the panel
        // is gone and refuse, with the same message as for a missing callback.
        panel.reset();
        message = {};
        EXPECT_FALSE (browser->onApply (record, message));
        EXPECT_EQ (message, "Editor apply path is not connected.");
    }

    TEST (StyleLabPanel, LayoutKeepsFieldsApart)
    {
        const auto l = stylelab_panel::layoutFor ({ 0, 0, 1180, 760 });
        // Five columns share the content width of 1124, which is 1180 less a margin of 28 on each
        // side. Four gaps of 12 leave 1076, and integer division makes each column 215 wide.
        const auto c = (1124 - 48) / 5;

        EXPECT_EQ (l.title, juce::Rectangle<int> (28, 24, 1124, 32));
        EXPECT_EQ (l.referenceNote, juce::Rectangle<int> (28, 78, 904, 22));
        EXPECT_EQ (l.genreCaption, juce::Rectangle<int> (28, 110, c, 18));
        EXPECT_EQ (l.genre, juce::Rectangle<int> (28, 128, c, 24));
        EXPECT_EQ (l.tempoMax.getX(), 28 + 4 * (c + 12));
        // Tags span two columns and the gap between them: 2 * 215 + 12 = 442.
        EXPECT_EQ (l.tags, juce::Rectangle<int> (28, 178, 2 * c + 12, 24));
        EXPECT_EQ (l.priorityValue.getWidth(), 34);
        EXPECT_EQ (l.priorityValue.getRight(), l.priorityCaption.getRight());
        EXPECT_EQ (l.notes, juce::Rectangle<int> (28, 228, 1124, 24));
        EXPECT_EQ (l.capture, juce::Rectangle<int> (28, 260, 172, 30));
        // The five button widths and the gaps of 8 between them add up to a right edge of 778, so
        // the status text starts at 790.
        EXPECT_EQ (l.save.getRight(), 28 + 172 + 8 + 110 + 8 + 108 + 8 + 148 + 8 + 180);
        EXPECT_EQ (l.status.getX(), l.save.getRight() + 12);
        EXPECT_EQ (l.status.getRight(), 28 + 1124 - 24);
        // The lanes get whatever height is left between y 298 and the bottom margin of 24, here
        // 438.
        EXPECT_EQ (l.laneViewport, juce::Rectangle<int> (28, 298, 1124, 760 - 24 - 298));
        // The container is 18 narrower than the viewport, and three rows of 74 make its height of
        // 222.
        EXPECT_EQ (stylelab_panel::laneContainerBounds (1124, 3), juce::Rectangle<int> (0, 0, 1106, 222));

        // Nothing overlaps, at the window's smallest size too.
        for (const auto size : { juce::Point<int> (1180, 760), juce::Point<int> (860, 520) })
        {
            StyleLabComponent panel (runtimeState(), {}, fakeSubstyles);
            panel.setSize (size.x, size.y);
            const auto children = visibleChildren (panel);

            // Compares each pair once. Rectangles that merely share an edge do not intersect, so
            // neighbouring fields may touch.
            for (size_t i = 0; i < children.size(); ++i)
                for (size_t j = i + 1; j < children.size(); ++j)
                    EXPECT_FALSE (children[i]->getBounds().intersects (children[j]->getBounds()))
                        << children[i]->getName() << children[i]->getBounds().toString() << " / " << children[j]->getBounds().toString();
        }
    }

    TEST (StyleLabPanelSnapshot, Panel)
    {
        auto state = runtimeState();
        state.tags = { "dusty", "swing" };
        state.mood = "Warm";
        state.authoringNotes = "Snare sits late; hats carry the swing.";
        // Adds a lane without a runtime link, so the picture contains both kinds of lane.
        addCustomDesignerLane (state);

        StyleLabDraftState draft;
        captureStyleLabDraft (draft, projectWithGroove());

        StyleLabComponent panel (state, draft, fakeSubstyles);
        panel.setSize (1180, 760);
        const auto image = test::renderSnapshot (panel, "stylelab_panel");

        EXPECT_TRUE (test::pixelNear (image, 4, 4, juce::Colour (0xff0e1116)));
        // x 20 lies left of the content, which starts at 28, so no child component covers this
        // pixel.
        EXPECT_TRUE (test::pixelNear (image, 20, 700, juce::Colour (0xff161b22)));
        // The first designer row's card, between its captions and its controls.
        const auto rowOrigin = panel.getLocalPoint (panel.getLaneRows()[0].get(), juce::Point<int> (0, 0));
        // The row sits inside a scrolled container, so its origin is converted to panel
        // coordinates first. An offset of 6 keeps the sample above the controls, which start at 28
        // within the row.
        EXPECT_TRUE (test::pixelNear (image, rowOrigin.x + 160, rowOrigin.y + 6, juce::Colour (0xff15191f)));
    }
} // namespace dsg
