/*
 * Turns a finished action on a project into a plain-text report, and turns a few mode codes into
 * labels. The report builder compares the project before and after the action. Lane notes are
 * reduced to counts and averages, reference hits are tallied into summaries in the same spirit,
 * and small describing functions turn both into lines of text. The loaded-reference flags from the
 * summaries also steer the wording of the lane lines, so the summaries must exist before the lanes
 * are walked. No state is kept between calls, and the projects are only read.
 */
#include "processor/GenerationReport.h"

#include "generation/StyleProfile.h"
#include "generation/SubstyleCatalogue.h"
#include "io/analysis/SampleApply.h"

#include <algorithm>
#include <cmath>

namespace dsg
{
    namespace
    {
        // Values compared with settings.genre. A genre outside 1..3 takes the default branch of
        // each switch, so it still gets a full report in the general wording.
        constexpr int genreRapCode = 1;
        constexpr int genreTrapCode = 2;
        constexpr int genreDrillCode = 3;

        constexpr int lateBarPosition = 12; // bar positions 12..15 close the bar
        constexpr int hatTicksPerSlot = 120; // a hat reference hit's slot is a 32nd note
        constexpr int lastHatSlot = 15;
        constexpr int lateHatSlot = 12;
        constexpr int lateKickStep = 11;
        // formatReferenceIds writes its first two ids by hand and uses this number for the
        // remainder, so changing it alone would make the "+N more" count disagree with the ids
        // printed.
        constexpr int referenceIdsShown = 2;

        // Multiplier entries the decision basis prints.
        constexpr int hatWeight = 0;
        constexpr int clapBalance = 7;
        constexpr int kickWeight = 8;
        constexpr int bassBalance = 21;
        constexpr int supportAccent = 22;
        constexpr int lowEndCoupling = 23;
        constexpr int hatMotion = 24;
        constexpr int bounce = 25;
        constexpr int accentAlternation = 29;
        constexpr int gapIntent = 30;

        juce::String oneDecimal (float value) { return juce::String (value, 1); }
        juce::String twoDecimals (float value) { return juce::String (value, 2); }

        // Expects a share, not a percentage: 0.256 becomes 25.6, is rounded and prints as "26%".
        // Values outside 0..1 are pulled to the nearest end first, so 1.2 prints "100%".
        juce::String formatPercent (float value)
        {
            return juce::String (std::lround (std::clamp (value, 0.0f, 1.0f) * 100.0f)) + "%";
        }

        // Adds the plus sign that plain number formatting leaves out: 3 gives "+3", while -2
        // already carries its sign and 0 stays "0".
        juce::String formatSignedCount (int value)
        {
            return value > 0 ? "+" + juce::String (value) : juce::String (value);
        }

        // Rewrites the bar-separated summary as a chain, trimming each piece and dropping empty
        // ones: "intro | hook||fill" becomes "intro -> hook -> fill". A blank summary reads
        // "none".
        juce::String formatPhrasePlan (const juce::String& summary)
        {
            if (summary.trim().isEmpty())
                return "none";

            juce::StringArray pieces;
            pieces.addTokens (summary, "|", {});
            pieces.trim();
            pieces.removeEmptyStrings();

            // A summary made of separators alone, such as "|", leaves no pieces; it is returned as
            // it came so that the line still shows something.
            return pieces.isEmpty() ? summary : pieces.joinIntoString (" -> ");
        }

        // Keeps the line short however many references were used: five ids a, b, c, d, e print as
        // "a, b +3 more", and an empty list gives an empty string.
        juce::String formatReferenceIds (const juce::StringArray& ids)
        {
            if (ids.isEmpty())
                return {};

            auto text = ids[0];

            if (ids.size() > 1)
                text << ", " << ids[1];

            if (ids.size() > referenceIdsShown)
                text << " +" << juce::String (ids.size() - referenceIdsShown) << " more";

            return text;
        }

        // The codes come from ReferenceInputStatus::code. Any other value, 0 included, gives an
        // empty string, which describeReferenceInput takes as the sign to leave the reason out.
        juce::String referenceSkipReasonText (int reason)
        {
            switch (reason)
            {
                case 1:
                    return "no refs selected";
                case 2:
                    return "refs disabled by style switch";
                case 3:
                    return "lane mapping empty";
                case 4:
                    return "incompatible reference span";
                case 5:
                    return "filtered by density";
                case 6:
                    return "parsing failed";
                default:
                    return {};
            }
        }

        juce::String projectSubstyleName (const GenerationSettings& settings)
        {
            return getSubstyle (settings.genre, substyleIndexOf (settings, settings.genre)).name;
        }

        //==============================================================================
        // A note's place in its bar, 0..15 also for negative steps.
        int barPosition (int step) noexcept
        {
            // In C++ the remainder keeps the sign of the dividend, so one % is not enough: with 16
            // steps to the bar, step -3 leaves -3, adding 16 gives 13, and the second % brings
            // positive steps back into range (step 20 gives 4, then 20, then 4).
            return ((step % stepsPerBar) + stepsPerBar) % stepsPerBar;
        }

        // Decides what the report calls an anchor, a backbeat or an off-grid hit. Snare and clap
        // lanes count the backbeats at 4 and 12, the low-end lanes the half-bar positions 0 and 8,
        // and other lanes the even positions, which are the eighth notes of a 16-step bar. The
        // position must already be reduced to its bar by barPosition.
        bool isGridPosition (int laneType, int position) noexcept
        {
            switch (laneType)
            {
                case LaneType::Snare:
                case LaneType::ClapGhost:
                    return position == 4 || position == 12;
                case LaneType::Kick:
                case LaneType::GhostKick:
                case LaneType::Sub808:
                    return position == 0 || position == 8;
                default:
                    return position % 2 == 0;
            }
        }

        // The notes the report counts: a Sub808 lane's 808 line, every other lane's drum notes.
        std::vector<NoteEvent> reportNotesOf (const LaneTrack& track)
        {
            return track.type == LaneType::Sub808 ? toNoteEvents (sub808NotesOfTrack (track)) : track.notes;
        }

        // Vector equality needs the same length and equal events in the same order. Two lanes with
        // equally many notes can therefore differ, which is the case describeLaneChange words as
        // "reshaped".
        bool laneNotesEqual (const LaneTrack& a, const LaneTrack& b)
        {
            return reportNotesOf (a) == reportNotesOf (b);
        }

        // gridHits and offGridHits split noteCount between them. The late, ghost and slide counts
        // are independent of that split and of each other, so one note can raise several of them.
        struct LaneNoteStats
        {
            int noteCount = 0;
            int gridHits = 0;
            int offGridHits = 0;
            int lateBarHits = 0;
            int ghostHits = 0;
            int slideHits = 0;
            float averageVelocity = 0.0f;
        };

        // Accepts null and answers with all zeros, so the result of firstTrackOfType can be passed
        // straight in and a project without that lane reads as having no notes there.
        LaneNoteStats computeLaneNoteStats (const LaneTrack* track)
        {
            LaneNoteStats stats;

            if (track == nullptr)
                return stats;

            int velocitySum = 0;

            // reportNotesOf returns its vector by value; the range-for keeps that temporary alive
            // until the loop ends, so the references to its notes stay valid.
            for (const auto& note : reportNotesOf (*track))
            {
                const auto position = barPosition (note.step);
                ++stats.noteCount;
                velocitySum += note.velocity;

                if (isGridPosition (track->type, position))
                    ++stats.gridHits;

                if (position >= lateBarPosition)
                    ++stats.lateBarHits;

                // In a GhostKick lane the lane itself makes a note a ghost, whether or not the
                // note carries the flag.
                if (note.isGhost || track->type == LaneType::GhostKick)
                    ++stats.ghostHits;

                // A note that both slides and glides to the next still counts once, so slideHits
                // cannot exceed noteCount.
                if (note.isSlide || note.isLegato || note.glideToNext)
                    ++stats.slideHits;
            }

            // Derived rather than counted, which keeps the two parts adding up to the total: a
            // kick lane with notes at 0, 8 and 11 has 3 notes and 2 grid hits, so 1 off-grid hit.
            // It must come after the loop.
            stats.offGridHits = stats.noteCount - stats.gridHits;

            if (stats.noteCount > 0)
                stats.averageVelocity = (float) velocitySum / (float) stats.noteCount;

            return stats;
        }

        //==============================================================================
        struct ReferenceInputSummary
        {
            // Says whether a valid, non-empty reference set was there, not whether it held usable
            // hits. If all of its inputs are skipped this stays true, and the averages and shares
            // below keep their zeros.
            bool present = false;
            int sourceCount = 0;
            int variantCount = 0;
            int barCount = 0;
            float hitsPerBar = 0.0f;
            float averageVelocity = 0.0f;
            float anchorShare = 0.0f;
            float lateShare = 0.0f;
            juce::StringArray ids;
        };

        // Collects the raw sums for one reference summary. Call add for each hit, and
        // writeAverages once at the end, when the summary's barCount is final. For example,
        // velocities 90, 100 and 110 with two anchors over 2 bars give an average velocity of 100,
        // an anchor share of about 0.67 and 1.5 hits per bar.
        struct HitTally
        {
            int hits = 0;
            int velocitySum = 0;
            int anchors = 0;
            int late = 0;

            void add (int velocity, bool anchor, bool isLate)
            {
                ++hits;
                velocitySum += velocity;
                anchors += anchor ? 1 : 0;
                late += isLate ? 1 : 0;
            }

            void writeAverages (ReferenceInputSummary& summary) const
            {
                // Hits and bars are guarded separately because either can be zero alone: bars
                // without hits are legitimate and give 0 hits per bar, while the per-hit averages
                // keep their default of 0 instead of dividing by zero.
                if (hits > 0)
                {
                    summary.averageVelocity = (float) velocitySum / (float) hits;
                    summary.anchorShare = (float) anchors / (float) hits;
                    summary.lateShare = (float) late / (float) hits;
                }

                if (summary.barCount > 0)
                    summary.hitsPerBar = (float) hits / (float) summary.barCount;
            }
        };

        // Walks the inputs bar by bar, skipping invalid or empty ones. variantCount is taken from
        // the whole set beforehand, so skipped inputs are still part of it, but they add no bars,
        // hits or ids.
        ReferenceInputSummary summariseHatReferences (const StyleControls& controls)
        {
            const auto& set = controls.hatReferenceSet;
            ReferenceInputSummary summary;
            summary.present = set.valid && ! set.inputs.empty();
            summary.variantCount = (int) set.inputs.size();
            HitTally tally;

            for (const auto& input : set.inputs)
            {
                if (! input.valid || input.bars.empty())
                    continue;

                // Several inputs can come from the same reference; its name is listed once, so the
                // id list may be shorter than the number of inputs.
                if (input.referenceName.isNotEmpty())
                    summary.ids.addIfNotAlreadyThere (input.referenceName);

                for (const auto& bar : input.bars)
                {
                    // Counted before looking at the hits, so a silent bar lowers the hits-per-bar
                    // figure.
                    ++summary.barCount;

                    for (const auto& hit : bar.notes)
                    {
                        // Integer division turns the tick into a slot: tick 250 gives slot 2,
                        // which is even and therefore an anchor, and tick 370 gives slot 3, which
                        // is not. The clamp keeps ticks outside the range in the first or last
                        // slot.
                        const auto slot = std::clamp (hit.tick / hatTicksPerSlot, 0, lastHatSlot);
                        tally.add (hit.velocity, slot % 2 == 0, slot >= lateHatSlot);
                    }
                }
            }

            // When no input in the set supplied a name, the single hat reference can still supply
            // one. This has to precede the source count below, which takes the number of ids into
            // account.
            if (summary.ids.isEmpty() && controls.hatReference.valid && controls.hatReference.referenceName.isNotEmpty())
                summary.ids.add (controls.hatReference.referenceName);

            // The three counts need not agree, so the largest is shown: a set count of 1 with two
            // distinct names and three inputs gives 3 sources.
            summary.sourceCount = std::max ({ set.count, summary.ids.size(), summary.variantCount });
            tally.writeAverages (summary);
            return summary;
        }

        // The kick counterpart of summariseHatReferences. Hits are judged by their step directly,
        // without slots or wrapping, with steps 0 and 8 as anchors and step 11 onward as late. No
        // ids are gathered, which is why the kick line is asked to end with the late share.
        ReferenceInputSummary summariseKickReferences (const StyleControls& controls)
        {
            const auto& set = controls.kickReferenceSet;
            ReferenceInputSummary summary;
            summary.present = set.valid && ! set.inputs.empty();
            summary.variantCount = (int) set.inputs.size();
            HitTally tally;

            for (const auto& input : set.inputs)
            {
                if (! input.valid)
                    continue;

                for (const auto& variant : input.bars)
                {
                    // Each entry of an input's bars counts as one bar here, and it is the divisor
                    // for hits per bar.
                    ++summary.barCount;

                    for (const auto& hit : variant.hits)
                        tally.add (hit.velocity, hit.step == 0 || hit.step == 8, hit.step >= lateKickStep);
                }
            }

            summary.sourceCount = std::max (set.count, summary.variantCount);
            tally.writeAverages (summary);
            return summary;
        }

        // One reference line; the hat line ends with the reference ids, the kick line with the late share.
        juce::String describeReferenceInput (const juce::String& label, const ReferenceInputStatus& status, const ReferenceInputSummary& summary, bool endWithIds)
        {
            auto line = "- " + label + " refs: requested " + juce::String (status.selectedCount) + " | resolved " + juce::String (status.usableCount);

            // Measured figures are printed for a present set; otherwise the status explains the
            // absence. A request for 3 with none resolved and code 6 reads "requested 3 | resolved
            // 0 | reason parsing failed".
            if (summary.present)
            {
                line << " | sources " << summary.sourceCount << " | variants " << summary.variantCount
                     << " | avg hits/bar " << oneDecimal (summary.hitsPerBar) << " | avg vel " << oneDecimal (summary.averageVelocity)
                     << " | anchor share " << formatPercent (summary.anchorShare);

                if (! endWithIds)
                    line << " | late-hit share " << formatPercent (summary.lateShare);
                else if (! summary.ids.isEmpty())
                    line << " | ids " << formatReferenceIds (summary.ids);

                return line;
            }

            const auto reason = referenceSkipReasonText (status.code);

            if (reason.isNotEmpty())
                line << " | reason " << reason;

            // The detail is independent of the reason: a code without a text can still carry a
            // message, and neither part is printed when it is empty.
            if (status.message.isNotEmpty())
                line << " | detail " << status.message;

            return line;
        }

        //==============================================================================
        juce::String describeDecisionBasis (const PatternProject& project)
        {
            const auto& m = project.styleControls.styleMultipliers;
            // The index is a position in styleMultipliers, so the array has to hold at least 31
            // entries for gapIntent, the highest one read. If the order of the multipliers
            // changes, the constants above must change with it or the report prints the wrong
            // weights.
            const auto at = [&m] (int index)
            { return twoDecimals (m[(size_t) index]); };

            switch (project.settings.genre)
            {
                case genreRapCode:
                    return "Decision basis: kick weight " + at (kickWeight) + " | hat weight " + at (hatWeight) + " | clap balance " + at (clapBalance);
                case genreTrapCode:
                    return "Decision basis: hat weight " + at (hatWeight) + " | bounce " + at (bounce) + " | low-end coupling " + at (lowEndCoupling)
                           + " | bass balance " + at (bassBalance);
                case genreDrillCode:
                    return "Decision basis: hat motion " + at (hatMotion) + " | gap intent " + at (gapIntent) + " | accent alternation "
                           + at (accentAlternation) + " | low-end coupling " + at (lowEndCoupling);
                default:
                    return "Decision basis: kick weight " + at (kickWeight) + " | hat weight " + at (hatWeight) + " | support accent " + at (supportAccent);
            }
        }

        juce::String describeStructure (const PatternProject& project)
        {
            // Looks at the first track of the type; a lane the project lacks counts as zero
            // through the null case of computeLaneNoteStats.
            const auto stats = [&project] (int laneType)
            { return computeLaneNoteStats (project.firstTrackOfType (laneType)); };

            const auto kick = stats (LaneType::Kick);
            const auto snare = stats (LaneType::Snare);
            const auto hats = stats (LaneType::HiHat);

            switch (project.settings.genre)
            {
                case genreRapCode:
                    return "Pocket: kick anchors " + juce::String (kick.gridHits) + " | snare backbeats " + juce::String (snare.gridHits)
                           + " | hats " + juce::String (hats.noteCount);
                case genreTrapCode:
                    return "Structure: kick " + juce::String (kick.noteCount) + " | 808 " + juce::String (stats (LaneType::Sub808).noteCount)
                           + " | hats " + juce::String (hats.noteCount) + " | hat FX " + juce::String (stats (LaneType::HatFX).noteCount);
                case genreDrillCode:
                    return "Structure: kick " + juce::String (kick.noteCount) + " | 808 " + juce::String (stats (LaneType::Sub808).noteCount)
                           + " | hats " + juce::String (hats.noteCount) + " | phrase " + formatPhrasePlan (project.phraseRoleSummary);
                default:
                {
                    // Names the lane that carries the time: without ride notes it is the hi-hat,
                    // with notes in both lanes a hybrid, and with ride notes alone the ride.
                    const auto carrier = stats (LaneType::Ride).noteCount == 0 ? "hihat" : (hats.noteCount > 0 ? "hybrid" : "ride");
                    return "Pocket: kick anchors " + juce::String (kick.gridHits) + " | snare backbeats " + juce::String (snare.gridHits)
                           + " | carrier " + carrier;
                }
            }
        }

        // The checks run from the outermost condition inward, so the line names the first thing
        // that held the layer back: the switch, then the analysis, then the guidance in the
        // project.
        juce::String describeAudioReactiveLayer (const PatternProject& project, bool sampleAware, bool analysisReady)
        {
            if (! sampleAware)
                return "Audio-reactive layer: off.";

            if (! analysisReady)
                return "Audio-reactive layer: armed, but no analysis was ready for this pass.";

            const auto& guidance = project.sampleGuidance;

            // Guidance needs both its valid flag and at least one evidence cell to be reported as
            // on; a valid guidance with no cells gets the last message.
            if (guidance.valid && ! guidance.stepEvidence.cells.empty())
                return "Audio-reactive layer: on | reactivity " + twoDecimals (guidance.reactivity) + " | support vs contrast " + twoDecimals (guidance.supportContrast);

            return "Audio-reactive layer: analysis existed, but no feature map reached the generation pass.";
        }

        // The numbers are taken from the lane's notes, but the clause after the semicolon is fixed
        // text picked by lane type, genre and the reference flags. A change in how a lane is
        // generated therefore needs its wording changed here by hand.
        juce::String describeLaneWork (const LaneTrack& track, const LaneNoteStats& s, int genre, bool hatRefs, bool kickRefs)
        {
            const auto n = [] (int value)
            { return juce::String (value); };
            // Picks the clause by whether references were loaded. Hat, open hat and ride lanes
            // pass the hat flag, while kick, ghost kick and 808 lanes pass the kick flag; mixing
            // them up would credit the wrong references.
            const auto ending = [] (bool refs, const char* withRefs, const char* without)
            { return juce::String (refs ? withRefs : without); };

            switch (track.type)
            {
                case LaneType::HiHat:
                    if (genre == genreTrapCode)
                        return "grid anchors " + n (s.gridHits) + ", fast support " + n (s.offGridHits)
                               + ending (hatRefs, "; hat refs biased subdivision shape and velocity.", "; subdivision came from trap hat density rules.");

                    if (genre == genreDrillCode)
                        return "motif anchors " + n (s.gridHits) + ", motion hits " + n (s.offGridHits)
                               + ending (hatRefs, "; hat refs biased motion, gaps and accents.", "; motion came from drill hat weights.");

                    return "carrier anchors " + n (s.gridHits) + ", support hits " + n (s.offGridHits)
                           + ending (hatRefs, "; hat refs biased density, gaps and velocity feel.", "; carrier feel came from style defaults.");
                case LaneType::OpenHat:
                    return "accent hits " + n (s.noteCount) + ", ending accents " + n (s.lateBarHits)
                           + ending (hatRefs, "; openings followed hat-reference space.", "; accent lane followed style probability gates.");
                case LaneType::Snare:
                    return "backbeats " + n (s.gridHits) + ", extra hits " + n (s.offGridHits) + "; kept the readable backbeat intact.";
                case LaneType::ClapGhost:
                    return "support/ghost hits " + n (s.noteCount) + ", ghosts " + n (s.ghostHits) + "; layered around the snare pocket.";
                case LaneType::Kick:
                    return "anchors " + n (s.gridHits) + ", support " + n (s.offGridHits)
                           + ending (kickRefs, "; kick refs biased anchor/pickup balance and velocity.", "; driven by style kick density and pocket rules.");
                case LaneType::GhostKick:
                    return "support punches " + n (s.noteCount) + ", late-bar moves " + n (s.lateBarHits)
                           + ending (kickRefs, "; ghost lane shadowed kick-reference punctuation.", "; support lane came from style defaults.");
                case LaneType::Ride:
                    return "alternate carrier hits " + n (s.noteCount)
                           + ending (hatRefs, "; ride density reacted to hat-reference spacing.", "; ride usage followed style carrier decisions.");
                case LaneType::Cymbal:
                    return "transition markers " + n (s.noteCount) + ", ending accents " + n (s.lateBarHits) + "; kept as section punctuation.";
                case LaneType::Perc:
                    return "texture hits " + n (s.noteCount) + ", late-bar accents " + n (s.lateBarHits) + "; filled available support space without crowding anchors.";
                case LaneType::HatFX:
                    return "FX hits " + n (s.noteCount) + ", support motion " + n (s.offGridHits) + "; used as accent motion rather than backbone.";
                case LaneType::Sub808:
                    return "low-end anchors " + n (s.gridHits) + ", support notes " + n (s.offGridHits) + ", slides " + n (s.slideHits)
                           + ending (kickRefs, "; low-end followed kick-reference coupling.", "; low-end followed the style coupling rules.");
                default:
                    return "notes " + n (s.noteCount) + ".";
            }
        }

        // Expects a lane already found to differ from its earlier version, and does not check that
        // itself. With a previous count of 12, a count of 15 reads "+3", 9 reads "-3", 0 reads
        // "cleared" and 12 reads "reshaped"; a lane going from 0 to 5 reads "new".
        juce::String describeLaneChange (const LaneTrack& track, int previousCount, int genre, bool hatRefs, bool kickRefs)
        {
            const auto stats = computeLaneNoteStats (&track);
            const auto count = stats.noteCount;

            juce::String change;

            if (previousCount == 0)
                change = count > 0 ? "new" : "reshaped";
            else if (count == 0)
                change = "cleared";
            else
                change = count == previousCount ? juce::String ("reshaped") : formatSignedCount (count - previousCount);

            auto line = "- " + laneKindName (track.type) + ": " + juce::String (count) + " notes (" + change + ")";

            // An average over no notes would print as a velocity of 0.0, so an empty lane leaves
            // it out.
            if (count > 0)
                line << ", avg vel " << oneDecimal (stats.averageVelocity);

            return line + ". " + describeLaneWork (track, stats, genre, hatRefs, kickRefs);
        }
    } // namespace

    //==============================================================================
    juce::String buildLastActionReport (const juce::String& actionName,
                                        const PatternProject& previous,
                                        const PatternProject& project,
                                        std::optional<int> laneType,
                                        bool sampleAware,
                                        bool analysisReady)
    {
        const auto& settings = project.settings;
        const auto& controls = project.styleControls;
        juce::StringArray lines;

        auto actionLine = "Last action: " + actionName;

        // The lane type tags the action and words the fallback line at the end. It does not narrow
        // the comparison, so changes in other lanes are still listed.
        if (laneType.has_value())
            actionLine << " [" << laneKindName (*laneType) << "]";

        lines.add (actionLine);
        lines.add ("Style: " + genreDisplayName (settings.genre) + " / " + projectSubstyleName (settings) + " | " + juce::String (std::max (settings.bars, 1))
                   + " bars | " + oneDecimal (settings.bpm) + " BPM | seed " + juce::String (settings.seed));

        // Left out only when the project has neither a phrase length nor a summary. With just one
        // of them, the other falls back to "none" or a span of 1.
        if (project.phraseLengthBars >= 1 || project.phraseRoleSummary.isNotEmpty())
            lines.add ("Phrase plan: " + formatPhrasePlan (project.phraseRoleSummary) + " | span " + juce::String (std::max (project.phraseLengthBars, 1)) + " bars");

        lines.add (describeDecisionBasis (project));
        lines.add (describeStructure (project));
        lines.add (describeAudioReactiveLayer (project, sampleAware, analysisReady));

        const auto& selection = controls.selectionReport;
        // Computed once and used three times: for the two reference lines, for the usage sentence,
        // and as the flags that choose each changed lane's wording.
        const auto hats = summariseHatReferences (controls);
        const auto kicks = summariseKickReferences (controls);

        lines.add ("Reference influence:");
        lines.add ("- Ref scan: candidates " + juce::String (selection.candidateCount) + " | matched " + juce::String (selection.matchedCount) + " | selected "
                   + juce::String (selection.selectedCount) + " | parse failures " + juce::String (selection.failedCount));
        lines.add (describeReferenceInput ("Hat", selection.hatStatus, hats, true));
        lines.add (describeReferenceInput ("Kick", selection.kickStatus, kicks, false));

        if (! hats.present && ! kicks.present)
            lines.add ("- With no loaded refs, this pass relied on style defaults, lane biases and front-panel knobs.");
        else
            lines.add ("- Use mode: influence only. The generator borrows shape, density, timing space and velocity feel instead of copying notes verbatim.");

        const auto& source = controls.sourceInfo;

        if (source.present)
        {
            auto line = "- Brooklyn match: " + source.primaryName;

            if (source.secondaryName.isNotEmpty())
                line << " + " << source.secondaryName;

            line << " | blend " << (source.blend ? "yes" : "no") << " | similarity " << twoDecimals (source.similarity) << " | pool " << source.poolSize;
            lines.add (line);
        }

        lines.add ("Lane changes:");
        // Taken after the heading is added, so the size differs at the end exactly when a lane
        // line followed.
        const auto headerLines = lines.size();

        for (const auto& track : project.tracks)
        {
            // Lanes are matched by type, not by position, so reordering tracks does not show up as
            // a change. The loop follows the new project's tracks; a lane that existed only before
            // gets no line.
            const auto* before = previous.firstTrackOfType (track.type);

            if (before != nullptr && laneNotesEqual (track, *before))
                continue;

            // A lane with no earlier counterpart starts from 0, which lets describeLaneChange call
            // it new once it has notes.
            const auto previousCount = before != nullptr ? computeLaneNoteStats (before).noteCount : 0;
            lines.add (describeLaneChange (track, previousCount, settings.genre, hats.present, kicks.present));
        }

        // Keeps the section from ending on a bare heading. An action aimed at one lane names that
        // lane, and a wider one gets the general sentence.
        if (lines.size() == headerLines)
        {
            if (laneType.has_value())
                lines.add ("- " + laneKindName (*laneType) + ": unchanged under the current locks/constraints.");
            else
                lines.add ("- No lane note content changed in this pass.");
        }

        return lines.joinIntoString ("\n");
    }

    // The default branch supplies "Blend", so an unknown mode value gets that name as well.
    juce::String sampleApplyModeName (int mode)
    {
        switch (mode)
        {
            case SampleApplyMode::GenreFirst:
                return "Genre First";
            case SampleApplyMode::SampleFirst:
                return "Sample First";
            case SampleApplyMode::ExactCopy:
                return "Exact Copy";
            default:
                return "Blend";
        }
    }

    juce::String describeSampleApply (const SampleGuidance& guidance)
    {
        return "Sample apply: " + sampleApplyModeName (guidance.applyMode) + " | " + describeApplyWeights (guidance.applyWeights);
    }

    // Uses the bare codes 1..3; 0 and any value outside that range read "Off".
    juce::String analysisModeName (int mode)
    {
        switch (mode)
        {
            case 1:
                return "Analyze Only";
            case 2:
                return "Generate From Sample";
            case 3:
                return "Extract / Copy";
            default:
                return "Off";
        }
    }
} // namespace dsg
