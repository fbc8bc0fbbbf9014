/*
 * Checks the controller between the sound panel and the processor, with a fake processor that
 * keeps a project in memory. A target pick or dial change in the panel goes through the controller
 * into that project, and the stored layer then shows up in the panel. The tests write the project
 * directly, call refresh() to load it into the panel, then act on the real child controls. The
 * setCallbacks() tests replace parts of that path with hooks that postpone the edit, take over the
 * refresh or count gestures.
 */
#include "model/LaneTypes.h"
#include "ui/UiTestSupport.h"
#include "ui/widgets/SoundModuleController.h"

#include <gtest/gtest.h>

namespace dsg
{
    using namespace sound_layout;

    namespace
    {
        // The processor's sound operations on a project of its own, counting the stores.
        struct FakeSoundProcessor : SoundModuleProcessor
        {
            PatternProject project = makeDefaultPatternProject();
            // Counts calls to setSoundLayerState, so a test can tell a real edit from a panel that
            // was merely refilled.
            int stores = 0;
            int targetSets = 0;

            PatternProject getProjectSnapshot() const override { return project; }

            // Derived from the project on each call, so a test can write soundModuleTrackIndex
            // directly and the next refresh picks it up.
            SoundTargetDescriptor getSoundModuleTarget() const override { return soundModuleTrackTarget (project); }

            // Turns the target into project state: -1 for global, the index of the matching track
            // for a lane, and otherwise a selection by track type.
            void setSoundModuleTarget (const SoundTargetDescriptor& target) override
            {
                ++targetSets;
                const auto resolved = resolveSoundTarget (project, target);

                if (resolved.kind == SoundTargetDescriptor::global)
                {
                    project.soundModuleTrackIndex = -1;
                    return;
                }

                if (resolved.kind == SoundTargetDescriptor::lane)
                {
                    // Matches by lane id rather than by type, so two tracks of the same type stay
                    // distinct.
                    for (size_t i = 0; i < project.tracks.size(); ++i)
                        if (project.tracks[i].laneId == resolved.laneId)
                        {
                            project.soundModuleTrackIndex = static_cast<int> (i);
                            return;
                        }
                }

                // Reached by a track target, and by a lane target whose id matched no track; the
                // lane then falls back to its track type.
                project.setSoundModuleTrack (resolved.kind == SoundTargetDescriptor::lane ? resolved.laneTrackType : resolved.trackType);
            }

            // Replaces the whole layer of the resolved target and leaves the other layers alone. A
            // lane or type without a track changes nothing, yet the call still counts as a store.
            void setSoundLayerState (const SoundTargetDescriptor& target, const SoundLayerState& layer) override
            {
                ++stores;
                const auto resolved = resolveSoundTarget (project, target);

                if (resolved.kind == SoundTargetDescriptor::global)
                    project.globalSound = layer;
                else if (auto* track = resolved.kind == SoundTargetDescriptor::lane ? project.findTrackForLane (resolved.laneId) : project.firstTrackOfType (*resolved.trackType))
                    track->sound = layer;
            }

            // Gives the first track of the type, or -1 when there is none. Callers that index with
            // the result rely on the default project having that track.
            int trackIndexOfType (int type) const
            {
                for (size_t i = 0; i < project.tracks.size(); ++i)
                    if (project.tracks[i].type == type)
                        return static_cast<int> (i);
                return -1;
            }
        };

        // The controller is declared last and so destroyed first, while the processor and panel it
        // was built with still exist.
        struct SoundModuleControllerTest : ::testing::Test
        {
            FakeSoundProcessor processor;
            SoundModuleComponent panel;
            std::unique_ptr<SoundModuleController> controller;

            SoundModuleControllerTest()
            {
                panel.setSize (900, 700);
                controller = std::make_unique<SoundModuleController> (processor, panel);
            }

            // Looks the id up by visible text, so the tests don't depend on how the controller
            // numbers its options. 0 means no such label; JUCE reserves that id for no selection.
            int optionIdOf (const juce::String& label)
            {
                auto& combo = panel.getCombo (targetCombo);
                for (int i = 0; i < combo.getNumItems(); ++i)
                    if (combo.getItemText (i) == label)
                        return combo.getItemId (i);
                return 0;
            }

            // The synchronous notification runs the controller's reaction before pick() returns,
            // so expectations can follow at once.
            void pick (const juce::String& label) { panel.getCombo (targetCombo).setSelectedId (optionIdOf (label), juce::sendNotificationSync); }
        };
    } // namespace

    using SoundModuleControllerTests = SoundModuleControllerTest;

    // Pins the option list: Global comes first, then the tracks in project order, so track i is
    // option i + 1. The kinds are compared as plain numbers: 0 global, 1 lane, 2 track.
    TEST (SoundModuleControllerOptions, GlobalFirstThenOneOptionPerTrack)
    {
        const auto project = makeDefaultPatternProject();
        const auto options = SoundModuleController::buildTargetOptions (project);

        // Asserted rather than expected, because the loop below indexes options[i + 1] and would
        // run past a shorter list.
        ASSERT_EQ (options.size(), project.tracks.size() + 1);
        EXPECT_EQ (options[0].label, "All Tracks (Global)");
        EXPECT_EQ (options[0].target.kind, 0);

        for (size_t i = 0; i < project.tracks.size(); ++i)
        {
            const auto& track = project.tracks[i];
            const auto& option = options[i + 1];
            EXPECT_EQ (option.label, getLaneTypeInfo (track.type)->displayName);
            EXPECT_EQ (option.target.kind, 1);
            EXPECT_EQ (option.target.laneId, track.laneId);
            EXPECT_EQ (option.target.laneTrackType, track.runtimeTrackType);
            EXPECT_FALSE (option.target.trackType.has_value());
        }

        // A track without a lane id is offered as a track target; an empty project offers Global only.
        auto unbound = project;
        // Clearing the id of track 0 affects option 1, since option 0 is Global.
        unbound.tracks[0].laneId = {};
        const auto trackOption = SoundModuleController::buildTargetOptions (unbound)[1].target;
        EXPECT_EQ (trackOption.kind, 2);
        EXPECT_EQ (trackOption.trackType, std::optional<int> (unbound.tracks[0].type));
        EXPECT_TRUE (trackOption.laneId.isEmpty());

        EXPECT_EQ (SoundModuleController::buildTargetOptions (PatternProject()).size(), 1u);
    }

    // Follows a pick to the kick and back to Global, checking the project index, the status texts
    // and the dial each time.
    TEST_F (SoundModuleControllerTests, PickingATargetPointsTheSoundModuleAtItAndShowsItsLayer)
    {
        const auto kick = processor.trackIndexOfType (LaneType::Kick);
        // A pan that differs from the global layer shows that the dial was reloaded. -0.5 is exact
        // in float and double, so the exact comparison below holds.
        processor.project.tracks[static_cast<size_t> (kick)].sound.pan = -0.5f;
        controller->refresh();
        EXPECT_EQ (panel.getLabel (statusLine).getText(), "Editing: Global sound layer");

        pick ("Kick");
        EXPECT_EQ (processor.project.soundModuleTrackIndex, kick);
        EXPECT_EQ (panel.getLabel (statusLine).getText(), "Editing: Kick lane");
        EXPECT_EQ (panel.getLabel (badge).getText(), "LANE");
        EXPECT_DOUBLE_EQ (panel.getDial (pan).getValue(), -0.5);

        pick ("All Tracks (Global)");
        EXPECT_EQ (processor.project.soundModuleTrackIndex, -1);
        EXPECT_EQ (panel.getLabel (statusLine).getText(), "Editing: Global sound layer");
        // Loading another layer moves the dials, but that must not come back as an edit and be
        // stored.
        EXPECT_EQ (processor.stores, 0);
    }

    // With the snare as target, a width of 1.5 must reach the snare's layer while the global width
    // stays at 1.0.
    TEST_F (SoundModuleControllerTests, AnEditIsStoredInTheTargetAndComesBackIntoThePanel)
    {
        processor.project.soundModuleTrackIndex = processor.trackIndexOfType (LaneType::Snare);
        controller->refresh();

        panel.getDial (width).setValue (1.5, juce::sendNotificationSync);
        EXPECT_EQ (processor.stores, 1);
        EXPECT_FLOAT_EQ (processor.project.firstTrackOfType (LaneType::Snare)->sound.width, 1.5f);
        EXPECT_FLOAT_EQ (processor.project.globalSound.width, 1.0f);
        EXPECT_DOUBLE_EQ (panel.getDial (width).getValue(), 1.5);
    }

    // The first callback receives each edit as a function to run later, the second replaces the
    // panel refresh. Both only record here, which exposes what the controller leaves to the
    // editor.
    TEST_F (SoundModuleControllerTests, WithRunEditNothingIsStoredUntilTheEditorRunsTheEdit)
    {
        std::vector<std::function<void()>> deferred;
        std::vector<bool> flags;
        int refreshes = 0;
        controller->setCallbacks ([&] (std::function<void()> apply, bool flag)
                                  { deferred.push_back (std::move (apply)); flags.push_back (flag); },
                                  [&] (bool)
                                  { ++refreshes; },
                                  {},
                                  {});
        controller->refresh();

        panel.getDial (pan).setValue (0.3, juce::sendNotificationSync);
        EXPECT_EQ (processor.stores, 0);
        EXPECT_EQ (refreshes, 0);
        ASSERT_EQ (deferred.size(), 1u);
        EXPECT_FALSE (flags[0]);

        // Running the postponed function is what performs the store, so the count goes from 0 to 1
        // here.
        deferred[0]();
        EXPECT_EQ (processor.stores, 1);
        EXPECT_FLOAT_EQ (processor.project.globalSound.pan, 0.3f);

        // A target pick asks the editor to refresh instead of refreshing the panel itself.
        pick ("Snare");
        EXPECT_EQ (refreshes, 1);
        // The status still names Global because the refresh callback just counts; nothing has
        // reloaded the panel.
        EXPECT_EQ (panel.getLabel (statusLine).getText(), "Editing: Global sound layer");
    }

    // The hooks arrive after the controller was constructed on the panel, so they must be looked
    // up when a gesture happens. A press and release on a band dot gives one begin and one end.
    TEST_F (SoundModuleControllerTests, GestureHooksSetAfterBindAreUsed)
    {
        int begins = 0, ends = 0;
        controller->setCallbacks (
            {}, {}, [&begins]
            { ++begins; },
            [&ends]
            { ++ends; });
        controller->refresh();

        // The card has to be expanded first, as the dot position is computed from the EQ display
        // area of the current layout.
        panel.toggleExpandedCard (eqCard);
        const auto& layout = panel.getLayout();
        const eq_display::EqResponse response (panel.getEditedLayer().eq);
        const auto dot = eq_display::bandDotPosition (panel.getEditedLayer().eq, response, eq_display::plotArea (layout.eqDisplayArea), 2).roundToInt();
        // The dot is in content coordinates while mouse events use panel coordinates; a 1 x 1
        // rectangle carries the point across.
        const auto at = layout.contentAreaToPanel ({ dot.x, dot.y, 1, 1 }).getPosition().toFloat();

        panel.mouseDown (test::mouseAt (panel, at));
        panel.mouseUp (test::mouseAt (panel, at));
        EXPECT_EQ (begins, 1);
        EXPECT_EQ (ends, 1);
    }

    // The panel outlives the controller here, so the controller must clear its callbacks when
    // destroyed, or a later dial change would call into a dead object.
    TEST_F (SoundModuleControllerTests, AfterTheControllerIsGoneThePanelCallsNothing)
    {
        controller->refresh();
        controller.reset();

        EXPECT_FALSE (panel.onLayerEdited);
        EXPECT_FALSE (panel.onTargetChanged);
        panel.getDial (pan).setValue (0.4, juce::sendNotificationSync);
        EXPECT_EQ (processor.stores, 0);
    }

    TEST_F (SoundModuleControllerTests, AStoredLayerThatWasClampedComesBackClamped)
    {
        // The fake stores what it gets; the processor clamps. Either way the panel shows the stored layer.
        controller->refresh();
        panel.getDial (ratio).setValue (15.0, juce::sendNotificationSync);
        // The fake assigns the layer unchanged, so the 15 has already become 10 by the time it is
        // stored.
        EXPECT_FLOAT_EQ (processor.project.globalSound.compressor.ratio, 10.0f);
        EXPECT_DOUBLE_EQ (panel.getDial (ratio).getValue(), 10.0);
    }
} // namespace dsg
