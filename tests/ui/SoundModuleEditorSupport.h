#pragma once

#include "model/LaneTypes.h"
#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "ui/UiTestSupport.h"
#include "ui/widgets/SoundModuleComponent.h"

#include <gtest/gtest.h>

#include <functional>

namespace dsg::test
{
    // Picks a TARGET item by its label the way the combo's popup does (the change arrives on a later
    // message), then lets the editor's messages run.
    inline void pickSoundTarget (SoundModuleComponent& panel, const juce::String& label)
    {
        auto& combo = panel.getCombo (sound_layout::targetCombo);

        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == label)
            {
                combo.setSelectedId (combo.getItemId (i), juce::sendNotificationAsync);
                pumpMessages (30);
                return;
            }

        ADD_FAILURE() << "no target " << label;
    }

    // The sound module of an editor that the processor drives: a lane picked in TARGET is what the
    // texts name, what the dials show and what the next dial edit changes, through the editor's own
    // refresh and its timer tick. The Kick lane gets a layer of its own; Snare and the kit keep the
    // default one, which must not hide the pick. The panel showing the Kick lane is saved as a snapshot.
    inline void expectTheSoundModuleEditsTheLaneItShows (DustgrooveGeneratorAudioProcessor& processor, SoundModuleComponent& panel, const std::function<void()>& timerTick, const juce::String& snapshotName)
    {
        using namespace sound_layout;
        const auto layerOf = [&processor] (int type)
        { return processor.getProjectSnapshot().firstTrackOfType (type)->sound; };
        const auto expectShown = [&panel] (const juce::String& status, const juce::String& badgeText, const juce::String& routing)
        {
            EXPECT_EQ (panel.getLabel (statusLine).getText(), status);
            EXPECT_EQ (panel.getLabel (badge).getText(), badgeText);
            EXPECT_EQ (panel.getLabel (routingLine).getText(), routing);
        };
        const juce::String laneRouting = "Routing: edits the current backed runtime lane only.";

        auto kickLayer = layerOf (LaneType::Kick);
        kickLayer.pan = -0.5f;
        kickLayer.drumReverb.enabled = true;
        kickLayer.drumReverb.mix = 0.3f;
        kickLayer.drumReverb.size = 0.6f;
        kickLayer.deriveMacros();
        processor.setLaneSoundLayer (LaneType::Kick, kickLayer);
        kickLayer = layerOf (LaneType::Kick);
        const auto globalBefore = processor.getProjectSnapshot().globalSound;
        timerTick();

        // Snare: the same layer as the kit's, yet the texts and the combo follow the pick.
        pickSoundTarget (panel, "Snare");
        const auto snareId = processor.getProjectSnapshot().firstTrackOfType (LaneType::Snare)->laneId;
        EXPECT_EQ (processor.getSoundModuleTarget(), SoundTargetDescriptor::forLane (snareId, LaneType::Snare));
        expectShown ("Editing: Snare lane", "LANE", laneRouting);
        timerTick();
        pumpMessages (10);
        expectShown ("Editing: Snare lane", "LANE", laneRouting);
        EXPECT_EQ (panel.getCombo (targetCombo).getText(), "Snare");

        panel.getDial (width).setValue (1.5, juce::sendNotificationSync);
        pumpMessages (10);
        EXPECT_FLOAT_EQ (layerOf (LaneType::Snare).width, 1.5f);
        EXPECT_TRUE (sameSoundLayer (processor.getProjectSnapshot().globalSound, globalBefore)) << "the kit's layer stays";
        EXPECT_TRUE (sameSoundLayer (layerOf (LaneType::Kick), kickLayer)) << "another lane's layer stays";

        // Kick: the dials show its own layer, and an edit keeps the rest of it.
        pickSoundTarget (panel, "Kick");
        expectShown ("Editing: Kick lane", "LANE", laneRouting);
        EXPECT_DOUBLE_EQ (panel.getDial (pan).getValue(), -0.5);
        EXPECT_DOUBLE_EQ (panel.getDial (reverbMix).getValue(), 30.0);
        EXPECT_DOUBLE_EQ (panel.getDial (width).getValue(), 1.0);
        renderSnapshot (panel, snapshotName);

        panel.getDial (pan).setValue (0.25, juce::sendNotificationSync);
        timerTick();
        pumpMessages (10);
        auto expectedKick = kickLayer;
        expectedKick.pan = 0.25f;
        EXPECT_TRUE (sameSoundLayer (layerOf (LaneType::Kick), expectedKick)) << "only the pan of the Kick lane changed";
        EXPECT_FLOAT_EQ (layerOf (LaneType::Snare).width, 1.5f);
        EXPECT_TRUE (sameSoundLayer (processor.getProjectSnapshot().globalSound, globalBefore));
        EXPECT_DOUBLE_EQ (panel.getDial (pan).getValue(), 0.25);

        pickSoundTarget (panel, "All Tracks (Global)");
        expectShown ("Editing: Global sound layer", "GLOBAL", "Routing: shared sound shaping for the full kit.");
        EXPECT_EQ (processor.getSoundModuleTarget().kind, SoundTargetDescriptor::global);
        EXPECT_DOUBLE_EQ (panel.getDial (pan).getValue(), 0.0);
    }
} // namespace dsg::test
