/*
 * Checks the whole project tree: the property readers that turn loosely typed values into numbers,
 * flags and text, then writePatternProject and readPatternProject working together. Hand-written
 * XML or a written tree is wrapped in a parent node and read, and what comes back has already been
 * normalised, so the expected values include the repair's sorting, clamping and lane matching. The
 * bar count comes from the GenerationSettings passed to the reader, not from the tree. Further
 * cases fix the stored property order and the limits on lane and note counts.
 */
#include "model/ProjectTree.h"

#include "model/StateTestProjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dsg
{
    namespace
    {
        // The project tree as the host state delivers it: parsed back from XML text, so every value is text.
        juce::ValueTree throughXml (const juce::ValueTree& tree)
        {
            return juce::ValueTree::fromXml (tree.toXmlString());
        }

        // readPatternProject looks for the project among the children of the tree it is given, so
        // the project cannot be passed directly.
        juce::ValueTree parentOf (const juce::ValueTree& projectTree)
        {
            juce::ValueTree parent ("PARENT");
            parent.appendChild (projectTree, nullptr);
            return parent;
        }

        // An EXPECT is used because ASSERT macros need a function that returns void. Malformed XML
        // gives an invalid tree, so the read reports false and the failure shows up here.
        PatternProject readFromXml (const juce::String& projectXml, const GenerationSettings& settings = {})
        {
            PatternProject project;
            EXPECT_TRUE (readPatternProject (parentOf (juce::ValueTree::fromXml (projectXml)), project, settings));
            return project;
        }

        // A ValueTree keeps its properties in the order they were added, so the list shows the
        // order in which the writer set them.
        juce::StringArray propertyNames (const juce::ValueTree& tree)
        {
            juce::StringArray names;
            for (int i = 0; i < tree.getNumProperties(); ++i)
                names.add (tree.getPropertyName (i).toString());
            return names;
        }

        // The result refers into project, which must outlive it. A missing type throws, which
        // GoogleTest reports as a failure of the running test, so callers need no null check.
        const LaneTrack& trackOfType (const PatternProject& project, int type)
        {
            for (const auto& track : project.tracks)
                if (track.type == type)
                    return track;

            throw std::runtime_error ("no track of that type");
        }
    } // namespace

    // Numbers outside the target type stop at its limit, text is read up to the first character
    // that does not fit, and a missing, void or NaN value gives the fallback. The fallbacks are
    // chosen to differ from the expected conversions, so a wrongly taken fallback is noticed.
    TEST (StatePropertyReaders, ConvertEveryKindAndSaturate)
    {
        juce::ValueTree tree ("T");
        tree.setProperty ("text", " 42abc", nullptr);
        tree.setProperty ("big", "99999999999999999999", nullptr);
        tree.setProperty ("small", "-99999999999999999999", nullptr);
        // The magnitude of this value is one more than the largest int, so parsing the digits as a
        // positive int and negating afterwards would overflow.
        tree.setProperty ("min", "-2147483648", nullptr);
        tree.setProperty ("double", 3.9, nullptr);
        tree.setProperty ("hugeDouble", 1.0e300, nullptr);
        tree.setProperty ("nan", std::numeric_limits<double>::quiet_NaN(), nullptr);
        tree.setProperty ("nanText", "nan", nullptr);
        tree.setProperty ("infText", "1e999", nullptr);
        // 4000000000 is above the int limit of 2147483647, so the int reader has to narrow with
        // saturation instead of wrapping to a negative number.
        tree.setProperty ("int64", juce::int64 { 4000000000 }, nullptr);
        tree.setProperty ("seedText", "4294967295", nullptr);
        tree.setProperty ("bool", true, nullptr);
        tree.setProperty ("void", juce::var(), nullptr);

        EXPECT_EQ (readIntProperty (tree, "text", -1), 42);
        EXPECT_EQ (readIntProperty (tree, "big", -1), std::numeric_limits<int>::max());
        EXPECT_EQ (readIntProperty (tree, "small", -1), std::numeric_limits<int>::min());
        EXPECT_EQ (readIntProperty (tree, "min", -1), std::numeric_limits<int>::min());
        // Fractions are cut off, not rounded.
        EXPECT_EQ (readIntProperty (tree, "double", -1), 3);
        EXPECT_EQ (readIntProperty (tree, "hugeDouble", -1), std::numeric_limits<int>::max());
        EXPECT_EQ (readIntProperty (tree, "nan", -1), -1);
        EXPECT_EQ (readIntProperty (tree, "int64", -1), std::numeric_limits<int>::max());
        EXPECT_EQ (readIntProperty (tree, "bool", -1), 1);
        EXPECT_EQ (readIntProperty (tree, "void", -1), -1);
        EXPECT_EQ (readIntProperty (tree, "missing", -1), -1);
        EXPECT_EQ (readIntProperty ({}, "text", -1), -1);
        // 4294967295 is the largest unsigned 32-bit value; it does not fit an int and needs the
        // 64-bit reader.
        EXPECT_EQ (readInt64Property (tree, "seedText", 0), 4294967295);

        EXPECT_EQ (readFloatProperty (tree, "double", 0.5f), 3.9f);
        EXPECT_EQ (readFloatProperty (tree, "text", 0.5f), 42.0f);
        EXPECT_EQ (readFloatProperty (tree, "nanText", 0.5f), 0.5f);
        // "1e999" overflows to infinity already as a double and counts as unusable, while 1.0e300
        // is finite and is therefore limited to the largest float.
        EXPECT_EQ (readFloatProperty (tree, "infText", 0.5f), 0.5f);
        EXPECT_EQ (readFloatProperty (tree, "hugeDouble", 0.5f), std::numeric_limits<float>::max());

        juce::ValueTree flags ("F");
        // Case and surrounding spaces do not matter, and "yes" or a non-zero number counts as
        // true.
        for (const auto* text : { "1", "true", " TRUE ", "yes", "7" })
        {
            flags.setProperty ("flag", text, nullptr);
            EXPECT_TRUE (readBoolProperty (flags, "flag", false)) << text;
        }
        // Text that is present decides the result, even when empty; the fallback true is not
        // consulted.
        for (const auto* text : { "0", "false", "no", "" })
        {
            flags.setProperty ("flag", text, nullptr);
            EXPECT_FALSE (readBoolProperty (flags, "flag", true)) << text;
        }
        EXPECT_TRUE (readBoolProperty (tree, "nan", true));

        // Text is handed over untrimmed, so callers that need clean ids have to trim for
        // themselves.
        EXPECT_EQ (readStringProperty (tree, "text", "x"), " 42abc");
        EXPECT_EQ (readStringProperty (tree, "missing", "x"), "x");
    }

    // These exponents are too long for an int, so they must not be accumulated without a bound.
    // The sign and the mantissa decide what such an exponent means: infinity, negative infinity or
    // zero.
    TEST (StatePropertyReaders, DecimalTextWithAnyExponentLength)
    {
        constexpr auto inf = std::numeric_limits<double>::infinity();

        const std::pair<const char*, double> cases[] {
            { " -2.5e3x", -2500.0 },
            { "1e0000000000003", 1000.0 }, // leading zeros do not count
            { "7e99999999999", inf },
            { "-7e+99999999999", -inf },
            { "7e-99999999999", 0.0 },
            { "1.2.3e99999999999", 1.2 }, // the number ends at the second point
            { "e99999999999", 0.0 },
            { "abc", 0.0 },
        };

        for (const auto& [text, expected] : cases)
            EXPECT_EQ (readDecimalText (text), expected) << text;

        // The value overflows to infinity, which the float reader turns into the fallback.
        juce::ValueTree tree ("T");
        tree.setProperty ("long", "3e12345678901", nullptr);
        EXPECT_EQ (readFloatProperty (tree, "long", 0.5f), 0.5f);
    }

    // Equal XML before and after shows that reading loses nothing the writer stores. The settings
    // are passed in beside the tree, since the reader takes the bar count from them.
    TEST (StateProjectTree, WriteReadWriteGivesTheSameXml)
    {
        for (const auto& testCase : testprojects::roundTripProjects())
        {
            SCOPED_TRACE (testCase.name);
            const auto project = testCase.make();
            const auto firstXml = writePatternProject (project).toXmlString();

            // Read both from the typed tree and from its text form.
            for (const auto& stored : { writePatternProject (project), throughXml (writePatternProject (project)) })
            {
                PatternProject restored;
                ASSERT_TRUE (readPatternProject (parentOf (stored), restored, project.settings));
                EXPECT_EQ (writePatternProject (restored).toXmlString(), firstXml);

                // A field missing from both texts would go unnoticed by the XML comparison, so the
                // note lists, the lane order and the loop are also compared directly.
                ASSERT_EQ (restored.tracks.size(), project.tracks.size());
                for (size_t i = 0; i < project.tracks.size(); ++i)
                {
                    EXPECT_EQ (restored.tracks[i].notes, project.tracks[i].notes);
                    EXPECT_EQ (restored.tracks[i].sub808Notes, project.tracks[i].sub808Notes);
                }
                EXPECT_EQ (restored.runtimeLaneOrder, project.runtimeLaneOrder);
                EXPECT_EQ (restored.previewLoop.has_value(), project.previewLoop.has_value());
            }
        }
    }

    // Fixes the stored layout by position, so adding, moving or retyping a property in the writer
    // shows up here. The typed tree is inspected directly, because after a trip through XML each
    // value would be text.
    TEST (StateProjectTree, WriterOrderAndValueKinds)
    {
        const auto project = testprojects::makeDenseProject();
        const auto tree = writePatternProject (project);

        // If ",global_sound_pan" were absent, upToFirstOccurrenceOf would return the whole list
        // and the comparison would fail as well.
        EXPECT_EQ (propertyNames (tree).joinIntoString (",").upToFirstOccurrenceOf (",global_sound_pan", false, false),
                   "schema_version,selected_track_index,sound_module_track_index,generation_counter,mutation_counter,"
                   "phrase_length_bars,phrase_role_summary,preview_start_step,preview_playback_mode,"
                   "preview_loop_start_tick,preview_loop_end_tick,bars");
        // 12 root properties are followed by 79 global sound properties, so the last index is 90.
        EXPECT_EQ (tree.getNumProperties(), 12 + 79);
        EXPECT_EQ (tree.getPropertyName (12 + 78).toString(), "global_sound_drive");
        EXPECT_TRUE (tree["schema_version"].isInt());
        EXPECT_EQ (static_cast<int> (tree["schema_version"]), 10);

        // Three blocks come before the 11 tracks, which puts track i at child 3 + i.
        ASSERT_EQ (tree.getNumChildren(), 3 + 11);
        EXPECT_EQ (tree.getChild (0).getType().toString(), "RUNTIME_LANE_PROFILE");
        EXPECT_EQ (tree.getChild (1).getType().toString(), "RUNTIME_LANE_ORDER");
        EXPECT_EQ (tree.getChild (2).getType().toString(), "AUTHORING");

        const auto track = tree.getChild (3);
        const auto names = propertyNames (track);
        EXPECT_EQ (names.joinIntoString (",").upToFirstOccurrenceOf (",sound_pan", false, false),
                   "type,lane_id,enabled,muted,solo,locked,template_id,variation_id,mutation_depth,sub_profile,lane_role,"
                   "lane_volume,selected_sample_index,selected_sample_name,sub808_mono,sub808_cut_itself,"
                   "sub808_glide_time_ms,sub808_overlap_mode,sub808_scale_snap_policy");
        // A track has 19 properties of its own and then the same 79 sound properties, so the
        // performance base starts at index 98.
        EXPECT_EQ (names.indexOf ("performance_base_params_present"), 19 + 79);
        EXPECT_EQ (names[names.size() - 1], "performance_base_drill_substyle");
        EXPECT_TRUE (track["mutation_depth"].isDouble());
        EXPECT_TRUE (track["enabled"].isBool());
        EXPECT_TRUE (track["sound_monsta_fx_chaos_seed"].isInt64());

        const auto note = track.getChild (0);
        EXPECT_EQ (propertyNames (note).joinIntoString (","),
                   "pitch,step,length,velocity,micro_offset,is_ghost,semantic_role,is_slide,is_legato,glide_to_next");
        // Base notes come after the current notes among the children of a track.
        EXPECT_EQ (track.getChild (track.getNumChildren() - 1).getType().toString(), "BASE_NOTE");
    }

    // On false the output is still replaced: the 99 set here must not survive, and the caller gets
    // a usable default with 11 lanes and tracks.
    TEST (StateProjectTree, MissingProjectGivesTheRepairedDefault)
    {
        PatternProject project;
        project.generationCounter = 99;
        EXPECT_FALSE (readPatternProject (juce::ValueTree ("EMPTY"), project));
        EXPECT_EQ (project.tracks.size(), 11u);
        EXPECT_EQ (project.runtimeLaneOrder.size(), 11u);
        EXPECT_EQ (project.generationCounter, 0);
    }

    TEST (StateProjectTree, RootValuesAndPreviewLoop)
    {
        struct Case
        {
            const char* xml;
            std::optional<std::pair<int, int>> loop;
        };

        // A loop needs both ends, a start of at least 0 and an end after the start; otherwise
        // there is no loop. So 960..960, -5..100 and a start alone give none, and 0..3840 is kept.
        const Case cases[] {
            { R"(<PATTERN_PROJECT bars="8" preview_loop_start_tick="960" preview_loop_end_tick="960"/>)", std::nullopt },
            { R"(<PATTERN_PROJECT preview_loop_start_tick="-5" preview_loop_end_tick="100"/>)", std::nullopt },
            { R"(<PATTERN_PROJECT preview_loop_start_tick="0" preview_loop_end_tick="3840"/>)", std::pair { 0, 3840 } },
            { R"(<PATTERN_PROJECT preview_loop_start_tick="100"/>)", std::nullopt },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.xml);
            const auto project = readFromXml (c.xml);
            // The first case stores bars="8", yet the result has the 2 bars of the default
            // settings.
            EXPECT_EQ (project.settings.bars, 2);
            EXPECT_EQ (project.phraseLengthBars, 2);
            EXPECT_EQ (project.tracks.size(), 11u);
            ASSERT_EQ (project.previewLoop.has_value(), c.loop.has_value());
            if (c.loop.has_value())
            {
                EXPECT_EQ (std::pair (project.previewLoop->startTick, project.previewLoop->endTick), *c.loop);
            }
        }

        // The repair fits the loop into the bar count the project is read with.
        const auto xml = R"(<PATTERN_PROJECT preview_loop_start_tick="40000" preview_loop_end_tick="45000"/>)";
        // Sixteen bars hold 61440 ticks, so 40000 fits. The default two bars end at 7680, and the
        // same start is pulled back to 7679.
        GenerationSettings sixteenBars;
        sixteenBars.bars = 16;
        EXPECT_EQ (readFromXml (xml, sixteenBars).previewLoop->startTick, 40000);
        EXPECT_EQ (readFromXml (xml).previewLoop->startTick, 2 * ticksPerBar - 1);
    }

    // A trimmed lane id is tried first and the type only when no lane has that id. A missing type
    // reads as Kick, and type 99 matches no lane, so that track is ignored. In the last case the
    // id wins over type 4, and the Snare lane keeps its own type.
    TEST (StateProjectTree, TracksLandByLaneIdThenByType)
    {
        struct Case
        {
            const char* track;
            int typeThatTakesIt; // -1: ignored
        };

        const Case cases[] {
            { R"(<TRACK type="2" lane_id=" registry:Snare " muted="1"/>)", LaneType::Snare },
            { R"(<TRACK type="4" lane_id="nowhere" muted="1"/>)", LaneType::Kick },
            { R"(<TRACK lane_id="nowhere" muted="1"/>)", LaneType::Kick },
            { R"(<TRACK type="99" lane_id="nowhere" muted="1"/>)", -1 },
            { R"(<TRACK type="4" lane_id="registry:Snare" muted="1"/>)", LaneType::Snare },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.track);
            const auto project = readFromXml (juce::String ("<PATTERN_PROJECT>") + c.track + "</PATTERN_PROJECT>");

            for (const auto& track : project.tracks)
            {
                // The muted flag marks where the stored track went. Checking it on each track also
                // shows that no second lane took it; with -1 none may be muted.
                EXPECT_EQ (track.muted, track.type == c.typeThatTakesIt) << track.laneId;
                EXPECT_EQ (track.laneId, registryLaneId (track.type)); // the repair restores the lane's id
            }
        }
    }

    // Mixes absent, padded and out-of-range attributes to show reading and repair together. The
    // lane role and sample name keep their spaces, whereas the semantic role is trimmed.
    TEST (StateProjectTree, TrackValuesDefaultsAndClamps)
    {
        const auto project = readFromXml (R"(
            <PATTERN_PROJECT>
              <TRACK type="2" lane_role=" lead " selected_sample_name=" a.wav " sub808_overlap_mode="7"
                     sub808_scale_snap_policy="-3" sub808_glide_time_ms="9000" lane_volume="2.0"
                     performance_base_bpm="300" performance_base_params_present="1">
                <NOTE step="4" semantic_role="  backbeat "/>
                <NOTE pitch="0" step="1"/>
                <BASE_NOTE step="4" velocity="300" is_slide="1"/>
              </TRACK>
              <TRACK type="4" performance_base_bpm="300"><NOTE step="2"/></TRACK>
              <TRACK type="1" lane_volume="nan"><NOTE step="0" velocity="99999999999"/></TRACK>
            </PATTERN_PROJECT>)");

        const auto& snare = trackOfType (project, LaneType::Snare);
        EXPECT_EQ (snare.laneRole, " lead ");
        EXPECT_EQ (snare.selectedSampleName, " a.wav ");
        EXPECT_EQ (snare.sub808Settings.overlapMode, 2);
        EXPECT_EQ (snare.sub808Settings.scaleSnapPolicy, 0);
        EXPECT_EQ (snare.sub808Settings.glideTimeMs, 4000);
        EXPECT_EQ (snare.laneVolume, 1.5f);
        EXPECT_TRUE (snare.enabled);
        // The performance base counts only with its present flag. The Kick below stores the same
        // bpm without the flag and ends up with no base.
        ASSERT_TRUE (snare.hasPerformanceBase);
        EXPECT_EQ (snare.performanceBase.bpm, 240.0f);

        ASSERT_EQ (snare.notes.size(), 2u);
        // Notes are sorted by step, so the one stored second comes first.
        EXPECT_EQ (snare.notes[0].step, 1);
        EXPECT_EQ (snare.notes[0].pitch, 38); // a pitch of 0 counts as unset
        EXPECT_EQ (snare.notes[1].pitch, 38);
        EXPECT_EQ (snare.notes[1].semanticRole, "backbeat");
        // A stored base note keeps the base list separate from the two current notes. The Kick
        // stores none, so its base becomes a copy of its notes.
        ASSERT_EQ (snare.baseNotes.size(), 1u);
        EXPECT_EQ (snare.baseNotes[0].velocity, 127);
        EXPECT_FALSE (snare.baseNotes[0].isSlide);

        const auto& kick = trackOfType (project, LaneType::Kick);
        EXPECT_FALSE (kick.hasPerformanceBase);
        EXPECT_EQ (kick.notes[0].pitch, 36);
        EXPECT_EQ (kick.baseNotes, kick.notes);

        const auto& openHat = trackOfType (project, LaneType::OpenHat);
        // "nan" gives the default volume of 0.85 rather than a limit of the range.
        EXPECT_EQ (openHat.laneVolume, 0.85f);
        // The velocity text exceeds an int; it saturates first and is then clamped to 127, where
        // wrapping could have produced an arbitrary value.
        EXPECT_EQ (openHat.notes[0].velocity, 127);
    }

    // Only the drum list is filled here. The tree nevertheless holds one NOTE and one BASE_NOTE
    // without the ghost flag, so the 808 rules are applied while writing. Reading fills the 808
    // lists from these nodes and mirrors them back into the drum notes, slide included.
    TEST (StateProjectTree, Sub808ListsTravelAsTheTrackNotes)
    {
        auto project = makeDefaultPatternProject();
        auto& sub = project.tracks[10];
        ASSERT_EQ (sub.type, LaneType::Sub808);
        sub.notes = { testprojects::makeNote (33, 2, 100, 0) };
        sub.notes[0].isGhost = true;
        sub.notes[0].isSlide = true;

        const auto tree = writePatternProject (project).getChild (3 + 10);
        ASSERT_EQ (tree.getNumChildren(), 2);
        EXPECT_FALSE (static_cast<bool> (tree.getChild (0)["is_ghost"]));
        EXPECT_EQ (tree.getChild (1).getType().toString(), "BASE_NOTE");

        PatternProject restored;
        ASSERT_TRUE (readPatternProject (parentOf (writePatternProject (project)), restored));
        const auto& restoredSub = restored.tracks[10];
        ASSERT_EQ (restoredSub.sub808Notes.size(), 1u);
        EXPECT_TRUE (restoredSub.sub808Notes[0].isSlide);
        EXPECT_EQ (restoredSub.sub808BaseNotes, restoredSub.sub808Notes);
        EXPECT_FALSE (restoredSub.notes[0].isGhost);
        EXPECT_TRUE (restoredSub.notes[0].isSlide);
    }

    // Entries beyond maxStoredLanes and maxLaneNotes are left out, so a huge stored tree cannot
    // build an equally huge project.
    TEST (StateProjectTree, ReadLimitsBoundWhatAStoredTreeBuilds)
    {
        juce::String lanes ("<PATTERN_PROJECT><RUNTIME_LANE_PROFILE>");
        for (int i = 0; i < maxStoredLanes + 40; ++i)
            lanes << "<RUNTIME_LANE lane_id=\"k\" runtime_track_type=\"4\"/>";
        lanes << "</RUNTIME_LANE_PROFILE></PATTERN_PROJECT>";

        const auto manyLanes = readFromXml (lanes);
        ASSERT_EQ (manyLanes.runtimeLaneProfile.lanes.size(), static_cast<size_t> (maxStoredLanes));
        // All lanes share the id "k", so the third needs two suffixes. Each further lane needs one
        // more, which makes the total id text grow with the square of the lane count.
        EXPECT_EQ (manyLanes.runtimeLaneProfile.lanes[2].laneId, "k_dup_dup");
        // Each lane has type 4 and therefore gets a track of its own, although no tracks were
        // stored.
        EXPECT_EQ (manyLanes.tracks.size(), static_cast<size_t> (maxStoredLanes));

        juce::String notes ("<PATTERN_PROJECT><TRACK type=\"4\">");
        for (int i = 0; i < maxLaneNotes + 10; ++i)
            notes << "<NOTE step=\"" << (i % 256) << "\"/>";
        notes << "</TRACK></PATTERN_PROJECT>";

        // The project is a temporary; the reference from trackOfType stays valid because the size
        // is read within the same full expression.
        EXPECT_EQ (trackOfType (readFromXml (notes), LaneType::Kick).notes.size(), static_cast<size_t> (maxLaneNotes));
    }
} // namespace dsg
