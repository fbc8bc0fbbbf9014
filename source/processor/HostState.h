#pragma once

#include "model/PatternProject.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace dsg
{
    // The host state: the tree "DustgrooveState" holding the parameter tree's properties and children,
    // "root_schema_version" and the live project as its last child "PATTERN_PROJECT", stored as XML
    // inside the framework's binary envelope. The processor's getStateInformation and
    // setStateInformation are built from these steps; none of them takes a lock.
    namespace HostState
    {
        inline constexpr int rootSchemaVersion = 4;

        // Deepest element nesting a stored state may have. Ours nests six levels; the limit keeps a
        // corrupt text from exhausting the stack of the recursive XML and tree builders.
        inline constexpr int maxXmlDepth = 64;

        // The genre and substyle parameters as the genre and substyle sync last saw them.
        struct GenreSelection
        {
            int genre = 0;
            std::array<int, 4> substyleIndices {}; // Dustgroove, Rap, Trap, Drill
        };

        //==============================================================================
        // Writing.

        // A new "DustgrooveState" with every property and a deep copy of every child of the parameter
        // state (as copyState returns it), and "root_schema_version" 4.
        juce::ValueTree makeStateTree (const juce::ValueTree& parameterState);

        // Removes every "PATTERN_PROJECT" child of the state and appends the project's tree as the
        // last child, so a saved state holds exactly one. The caller holds the project lock when it passes the live project.
        void writeProjectIntoStateTree (juce::ValueTree& state, const PatternProject& project);

        // "Start play with DAW" (playback starts and stops with the host's transport), stored on the
        // root so that a session brings its sound back.
        void writePlayWithHost (juce::ValueTree& state, bool playWithHost);

        // The state as one line of XML in the framework's envelope, every text with valid characters only
        // (see withValidCodePoints), so that the reader takes all of it back. Leaves the block unchanged
        // when the tree cannot become XML.
        void writeEnvelope (const juce::ValueTree& state, juce::MemoryBlock& destData);

        //==============================================================================
        // Reading.

        // The state tree stored in an envelope, or an invalid tree when nothing usable is there: data
        // too short, a wrong magic number, a length of zero or less, text that is not UTF-8 or not
        // plain well-formed XML (no document type, no character data, no attribute named twice in one
        // tag, nesting within maxXmlDepth), or
        // a root that is not "DustgrooveState"; `problem`, when given, then receives the reason.
        // Character references to surrogates or to values above U+10FFFF (which older versions wrote for
        // lone surrogates in names) read as U+FFFD. Parameter values become numbers; those that are not
        // finite numbers are removed, so those parameters keep their defaults.
        juce::ValueTree readEnvelope (const void* data, int sizeInBytes, juce::String* problem = nullptr);

        // "Start play with DAW" as the state stores it; off in a state from before it was stored.
        bool readPlayWithHost (const juce::ValueTree& state);

        // The raw genre and substyle parameter values, truncated (0 for a missing parameter).
        GenreSelection readGenreSelection (const juce::AudioProcessorValueTreeState& parameters);

        // The project a restored state describes, repaired and carrying the given settings (the
        // snapshot of the restored parameters): its "PATTERN_PROJECT" child, or for older states the
        // default project with the lane flags of its "TrackState" child. Every lane with notes has a
        // performance base. A fresh value: the caller swaps it in under the project lock.
        PatternProject loadProjectFromStateTree (const juce::ValueTree& state, const GenerationSettings& settings);

        // The older state form: for each child of the first "TrackState", the first track of its
        // "type" (default Kick) takes its "enabled", "muted", "solo" and "locked" flags.
        void applyTrackStateFlags (const juce::ValueTree& state, PatternProject& project);
    } // namespace HostState
} // namespace dsg
