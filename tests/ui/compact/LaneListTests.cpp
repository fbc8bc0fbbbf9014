/*
 * Checks how the lane list turns a layout, the tracks and a wanted order into rows. The static
 * buildRowStates merges the three into row states, and updateLaneRows shows lanes in row
 * components that it keeps while their number stays the same. Later tests send clicks and menu
 * results from a row up to the list's callbacks, sample painted pixels and measure whether the
 * built-in lanes' names and button labels fit.
 */
#include "model/PatternProject.h"
#include "ui/TextFitSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/compact/TrackListComponent.h"

#include <gtest/gtest.h>

namespace dsg
{
    namespace
    {
        // Makes the name from the id in upper case. A type of nullopt stands for a lane without an
        // instrument track.
        RuntimeLaneLayoutEntry entry (const juce::String& id, std::optional<int> type, bool visible = true)
        {
            RuntimeLaneLayoutEntry e;
            e.laneId = id;
            e.laneName = id.toUpperCase();
            e.runtimeTrackType = type;
            e.isVisibleInEditor = visible;
            return e;
        }

        // An empty lane id leaves the type as the link between a track and its layout entry.
        LaneTrack track (int type, const juce::String& laneId = {})
        {
            LaneTrack t;
            t.type = type;
            t.laneId = laneId;
            return t;
        }

        juce::StringArray ids (const std::vector<LaneRowState>& states)
        {
            juce::StringArray result;
            for (const auto& s : states)
                result.add (s.laneId);
            return result;
        }
    } // namespace

    TEST (LaneList, RowStatesFollowTheOrderThenTheLayout)
    {
        const std::vector<RuntimeLaneLayoutEntry> layout { entry ("a", LaneType::Kick), entry ("b", LaneType::Snare), entry ("hidden", LaneType::Ride, false), entry ("c", std::nullopt), entry ("d", LaneType::HiHat) };
        const std::vector<LaneTrack> tracks { track (LaneType::Kick, "a"), track (LaneType::Snare, "b"), track (LaneType::HiHat, "d") };

        // With no order given the layout decides. The hidden entry is dropped, while "c" gets a
        // row although no track belongs to it.
        EXPECT_EQ (ids (TrackListComponent::buildRowStates (layout, tracks, {})), juce::StringArray ({ "a", "b", "c", "d" }));
        // Walking the order gives d and b; the unknown x, the second d and the hidden lane add
        // nothing. The entries it did not name, a and c, then follow in layout order.
        EXPECT_EQ (ids (TrackListComponent::buildRowStates (layout, tracks, { "d", "x", "b", "d", "hidden" })), juce::StringArray ({ "d", "b", "a", "c" }));
    }

    TEST (LaneList, RowStatesTakeTheBoundTracksValues)
    {
        auto kickEntry = entry ("kick", LaneType::Kick);
        kickEntry.enabledByDefault = false;
        auto twinEntry = entry ("twin", LaneType::Kick);
        auto kick = track (LaneType::Kick); // no lane id: bound by type
        kick.muted = true;
        kick.laneVolume = 1.1f;
        kick.selectedSampleName = "808 Kick";
        kick.sound.pan = -0.5f;
        const std::vector<RuntimeLaneLayoutEntry> layout { kickEntry, twinEntry, entry ("custom:x", std::nullopt) };

        const auto states = TrackListComponent::buildRowStates (layout, { kick }, {});
        ASSERT_EQ (states.size(), 3u);

        // Two entries of one type without lane ids on the tracks both show the first track of it.
        for (const auto index : { 0, 1 })
        {
            const auto& s = states[static_cast<size_t> (index)];
            EXPECT_TRUE (s.muted);
            EXPECT_TRUE (s.enabled) << "the track's flag wins over the entry's default";
            EXPECT_FLOAT_EQ (s.laneVolume, 1.1f);
            EXPECT_EQ (s.sampleName, "808 Kick");
            EXPECT_FLOAT_EQ (s.sound.pan, -0.5f);
        }

        // A custom lane keeps the defaults.
        EXPECT_FALSE (states[2].runtimeTrackType.has_value());
        EXPECT_FLOAT_EQ (states[2].laneVolume, 0.85f);
        EXPECT_EQ (states[2].sampleName, "");
    }

    TEST (LaneList, RowsAreRefreshedInPlaceAndRebuiltOnlyWhenTheCountChanges)
    {
        TrackListComponent list;
        list.setSize (760, 400);
        std::vector<RuntimeLaneLayoutEntry> layout { entry ("a", LaneType::Kick), entry ("b", LaneType::HatFX) };
        std::vector<LaneTrack> tracks { track (LaneType::Kick, "a"), track (LaneType::HatFX, "b") };

        list.updateLaneRows (layout, tracks, 0, 0);
        ASSERT_EQ (list.getNumRows(), 2);
        auto* first = list.getRow (0);
        // Rows start below the 24 px header, at the default height of 30.
        EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 24, 760, 30));

        layout[0].laneName = "Renamed";
        list.updateLaneRows (layout, tracks, 0, 0);
        // The component itself must survive an update with the same number of rows; a fresh one
        // would drop a press or drag in progress on it.
        EXPECT_EQ (list.getRow (0), first);
        EXPECT_EQ (first->nameLabel.getText(), "Renamed");

        // A third lane changes the count, which rebuilds the rows, so the pointer in first must
        // not be used from here on.
        layout.push_back (entry ("c", LaneType::Snare));
        list.updateLaneRows (layout, tracks, 0, 0);
        EXPECT_EQ (list.getNumRows(), 3);
        EXPECT_EQ (list.getContentHeight(), 3 * 30 + 24);

        list.setRowHeight (10);
        EXPECT_EQ (list.getRowHeight(), 22);
        list.setRowHeight (200);
        EXPECT_EQ (list.getRowHeight(), 80);

        // The Hat Accent value reaches only the Hat Accent row, clamped.
        list.setHatFxDensity (3.0f, true);
        EXPECT_EQ (list.getRow (1)->hatFxReadout.getText(), "2.00");
        EXPECT_EQ (list.getRow (0)->hatFxReadout.getText(), "1.00");

        // Rows that do not fit get less, or no, height.
        list.setSize (760, 24 + 80 + 40);
        // The row height is still 80, from the clamped 200. After the header and the first row,
        // 144 - 24 - 80 = 40 px remain for the second row and none for the third.
        EXPECT_EQ (list.getRow (1)->getHeight(), 40);
        EXPECT_EQ (list.getRow (2)->getHeight(), 0);
    }

    TEST (LaneList, RowEventsReachTheListsCallbacks)
    {
        TrackListComponent list;
        list.setSize (760, 400);
        list.updateLaneRows ({ entry ("a", LaneType::Kick) }, { track (LaneType::Kick, "a") }, 0, 0);

        juce::StringArray events;
        // The callbacks are set after the rows were made, so a row has to look up the list's
        // callback when the event happens and not copy it at creation.
        list.onSoloChanged = [&events] (const juce::String& id, bool on)
        { events.add ("solo " + id + (on ? " on" : " off")); };
        list.onAddLaneRequested = [&events]
        { events.add ("add"); };
        list.onDeleteLane = [&events] (const juce::String& id)
        { events.add ("delete " + id); };

        test::click (list.getRow (0)->soloToggle);
        test::click (list.addLaneButton);
        list.getRow (0)->handleLaneMenuResult (12);
        list.getRow (0)->handleLaneMenuResult (11); // the list's rename callback is empty: nothing

        EXPECT_EQ (events, juce::StringArray ({ "solo a on", "add", "delete a" }));
        EXPECT_EQ (list.addLaneButton.getBounds(), juce::Rectangle<int> (678, 2, 72, 20));
    }

    TEST (LaneList, PaintsTheRackHeader)
    {
        TrackListComponent list;
        list.setSize (760, 200);
        list.updateLaneRows ({ entry ("a", LaneType::Kick), entry ("b", LaneType::Snare) }, { track (LaneType::Kick, "a"), track (LaneType::Snare, "b") }, 0, 0);

        const auto image = test::renderSnapshot (list, "lane_list");
        // Two rows end at 24 + 2 * 30 = 84, so this point shows the list's background below them.
        // The next one lies in the header strip.
        EXPECT_TRUE (test::pixelNear (image, 600, 180, juce::Colour (0xff111317), 4));
        EXPECT_TRUE (test::pixelNear (image, 5, 3, juce::Colour (0xff1e2228), 4));
    }
} // namespace dsg

namespace dsg
{
    // The built-in lanes of a new project as the list shows them in both editors: the full editor's
    // default left panel (420 px, medium rows), the compact editor's narrowest and default columns
    // (520 px medium, 760 px wide rows). At the lane heights of the grid's menu (24, 30, 42) and the
    // compact editor's 32, every lane name reads in full in the font it is drawn in; at every row
    // height the list offers (22 to 80), every button shows its own label, "RG" included.
    TEST (LaneList, BuiltInLaneNamesReadInFullAndButtonsShowTheirLabelsAtEveryHeight)
    {
        const auto project = makeDefaultPatternProject();
        const std::vector<int> menuHeights { 24, 30, 32, 42 };

        for (const auto& [width, mode] : { std::pair { 420, 1 }, { 520, 1 }, { 760, 0 } })
        {
            TrackListComponent list;
            // Set before any row exists, so updateLaneRows has to give the mode to the rows it
            // creates.
            list.setRowDisplayMode (mode);
            list.updateLaneRows (project.runtimeLaneProfile.lanes, project.tracks, 0, 0);
            // Stops here if the lanes are not there, because the loops below would pass on an
            // empty list.
            ASSERT_EQ (list.getNumRows(), 11);

            for (int height = 22; height <= 80; ++height)
            {
                list.setRowHeight (height);
                // The list is made as tall as its content, since rows that do not fit lose height
                // and the labels would then be measured in a cut row.
                list.setSize (width, list.getContentHeight());
                const auto namesMeasured = std::find (menuHeights.begin(), menuHeights.end(), height) != menuHeights.end();

                for (int i = 0; i < list.getNumRows(); ++i)
                {
                    auto& row = *list.getRow (i);
                    SCOPED_TRACE (juce::String (width) + " px, rows " + juce::String (height) + " px high: " + row.nameLabel.getText());

                    if (namesMeasured)
                    {
                        // A fresh TextFit for each row keeps the cut texts of one row out of the
                        // next one's message. An empty result means both labels read in full.
                        test::TextFit fit;
                        fit.checkLabel (row.nameLabel);
                        fit.checkLabel (row.sampleLabel);
                        EXPECT_EQ (fit.cut.joinIntoString ("; "), juce::String());
                    }

                    for (auto* child : test::shownChildren (row))
                    {
                        // The cast picks out the text buttons; children of other kinds give a null
                        // pointer and are skipped.
                        if (auto* button = dynamic_cast<juce::TextButton*> (child))
                        {
                            EXPECT_EQ (test::drawnButtonText (*button), button->getButtonText());
                        }
                    }
                }
            }

            // The 520 px case is checked but not drawn; it uses the same mode 1 as the 420 px one.
            if (width != 520)
            {
                for (const auto height : { 30, 64 })
                {
                    list.setRowHeight (height);
                    list.setSize (width, list.getContentHeight());
                    test::renderSnapshot (list, "lane_list_builtin_" + juce::String (width) + "_rows_" + juce::String (height));
                }
            }
        }
    }
} // namespace dsg
