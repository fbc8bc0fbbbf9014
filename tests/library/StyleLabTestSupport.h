/*
 * Gives the Style Lab tests a private application folder and ready-made projects, notes and
 * states. TemporaryLibrary redirects the process-wide application folder while it lives, so saves
 * and scans made during that time work under its root, and puts the earlier folder back when it
 * ends. It must therefore be created before a test saves or scans. The free functions build plain
 * values and touch no files.
 */
#pragma once

#include "generation/ReferenceMetadataCache.h"
#include "library/ReferenceLibrary.h"
#include "model/PatternProject.h"
#include "platform/AppFolder.h"
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsg::stylelabtest
{
    // A fresh, empty application folder for one test; the reference cache starts empty too.
    struct TemporaryLibrary
    {
        // Clearing the cache keeps entries read under an earlier test's folder from being served
        // in this one.
        TemporaryLibrary()
        {
            folder.createDirectory();
            platform::setAppFolderOverride (folder);
            clearReferenceMetadataCache();
        }

        // The redirect is undone before the folder is deleted, so the application folder never
        // points at a removed directory.
        ~TemporaryLibrary()
        {
            platform::setAppFolderOverride (previousAppFolder);
            platform::clearEnvironmentOverrides();
            clearReferenceMetadataCache();
            folder.deleteRecursively();
        }

        juce::File root() const { return getStyleLabReferenceRoot(); }

        // Writes text as root/<genre>/<substyle>/<name>/metadata.json and returns the reference folder.
        juce::File writeMetadata (const juce::String& genre, const juce::String& substyle, const juce::String& name, const juce::String& text) const
        {
            const auto reference = root().getChildFile (genre).getChildFile (substyle).getChildFile (name);
            // Also creates the genre and substyle folders above it when they are missing.
            reference.createDirectory();
            reference.getChildFile ("metadata.json").replaceWithText (text);
            return reference;
        }

        // Member initialisers run before the constructor's body, so this records the folder in
        // force before the override is set.
        juce::File previousAppFolder = platform::getAppFolder();
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vork_stylelab_" + juce::Uuid().toString()); // unique: test processes run in parallel
    };

    inline NoteEvent note (int step, int velocity, int microOffset = 0, const juce::String& role = {})
    {
        NoteEvent n;
        n.step = step;
        n.velocity = velocity;
        n.microOffset = microOffset;
        n.semanticRole = role;
        return n;
    }

    // The default project with notes on its HiHat, Kick and Snare lanes.
    inline PatternProject projectWithGroove (int bars = 2, int hatVelocity = 90)
    {
        auto project = makeDefaultPatternProject();
        project.settings.bars = bars;

        for (auto& track : project.tracks)
        {
            // Leaves only the notes added below, so tests can rely on exact counts.
            track.notes.clear();

            for (int bar = 0; bar < bars; ++bar)
            {
                const auto s = bar * stepsPerBar;

                // Two bars give 16 hats. Steps that are multiples of 4 get the full velocity and
                // those between get 30 less, 90 and 60 by default. The role marks every hat as
                // tagged, while kicks and snares stay untagged.
                if (track.type == LaneType::HiHat)
                    for (int step = 0; step < stepsPerBar; step += 2)
                        track.notes.push_back (note (s + step, step % 4 == 0 ? hatVelocity : hatVelocity - 30, 0, "carrier"));

                if (track.type == LaneType::Kick)
                    for (const auto step : { 0, 7, 10 })
                        track.notes.push_back (note (s + step, 110));

                if (track.type == LaneType::Snare)
                    for (const auto step : { 4, 12 })
                        track.notes.push_back (note (s + step, 105));
            }
        }

        return project;
    }

    inline StyleLabState stateFor (const juce::String& genre, const juce::String& substyle, int priority = 50)
    {
        // The empty project yields the eleven default lanes with random ids. They are cleared
        // next, leaving the names, 2 bars and the 84..96 range that follows from 90 bpm.
        auto state = initStyleLabState ({}, genre, substyle, 2, 90);
        state.designerLanes.clear();
        state.referencePriority = priority;
        return state;
    }
} // namespace dsg::stylelabtest
