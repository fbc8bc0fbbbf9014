/*
 * Pins down the parameter list a host sees and the helpers that read and write it. One table holds
 * the expected IDs, names, ranges, defaults and choices, and the first test walks it in step with
 * the processor's own list, so order counts as much as content. The other tests write through
 * setParameterValue or as a host would, then read back the raw value, the text or a typed reader.
 * They also cover a state save and restore, the bar and genre conversions, and IDs that do not
 * exist.
 */
#include <gtest/gtest.h>

#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/SingleChoiceParameter.h"

#include <cmath>

namespace
{
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        float minimum;
        float maximum;
        float defaultValue;
        juce::StringArray choices; // empty for float, bool and int parameters
    };

    const std::vector<ExpectedParameter>& expectedParameters()
    {
        // Rows stand in the host's order, and a new parameter needs its row at the same position.
        // Ranges and defaults are in real units, not normalised. For a choice they are list
        // indices, so the maximum is the number of entries less one, and the default of 1 for
        // "bars" means the entry "2". The one-entry Drill list is the exception, with a range of 0
        // to 1.
        static const std::vector<ExpectedParameter> table {
            { "bpm", "BPM", 60.0f, 180.0f, 90.0f, {} },
            { "bpm_lock", "BPM Lock", 0.0f, 1.0f, 0.0f, {} },
            { "sync_daw_tempo", "Sync DAW Tempo", 0.0f, 1.0f, 0.0f, {} },
            { "swing_percent", "Swing %", 50.0f, 75.0f, 56.0f, {} },
            { "velocity_amount", "Velocity Amount", 0.0f, 1.0f, 0.5f, {} },
            { "timing_amount", "Timing Amount", 0.0f, 1.0f, 0.4f, {} },
            { "humanize_amount", "Humanize Amount", 0.0f, 1.0f, 0.3f, {} },
            { "density_amount", "Density Amount", 0.0f, 1.0f, 0.5f, {} },
            { "tempo_interpretation", "Tempo Interpretation", 0.0f, 2.0f, 0.0f, { "Auto", "Original", "Half-time Aware" } },
            { "bars", "Bars", 0.0f, 4.0f, 1.0f, { "1", "2", "4", "8", "16" } },
            { "genre", "Genre", 0.0f, 3.0f, 0.0f, { "Dust Groove", "Rap", "Trap", "Drill" } },
            { "sample_apply_mode", "Sample Apply Mode", 0.0f, 3.0f, 1.0f, { "Genre First", "Blend", "Sample First", "Exact Copy" } },
            { "key_root", "Key Root", 0.0f, 11.0f, 0.0f, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
            { "scale_mode", "Scale", 0.0f, 2.0f, 0.0f, { "Minor", "Major", "Harmonic Minor" } },
            { "dustgroove_substyle", "Dustgroove Substyle", 0.0f, 5.0f, 0.0f, { "Classic", "Dusty", "Jazzy", "DustgrooveGold", "RussianUnderground", "LofiRap" } },
            { "rap_substyle", "Rap Substyle", 0.0f, 6.0f, 0.0f, { "EastCoast", "WestCoast", "DirtySouthClassic", "GermanStreetRap", "RussianRap", "RnBRap", "HardcoreRap" } },
            { "trap_substyle", "Trap Substyle", 0.0f, 5.0f, 0.0f, { "ATLClassic", "DarkTrap", "CloudTrap", "RageTrap", "MemphisTrap", "LuxuryTrap" } },
            { "drill_substyle", "Drill Substyle", 0.0f, 1.0f, 0.0f, { "Main" } }, // one entry: see SingleChoiceParameter
            { "seed", "Seed", 1.0f, 999999.0f, 1.0f, {} },
            { "seed_lock", "Seed Lock", 0.0f, 1.0f, 0.0f, {} },
            { "master_volume", "Master Volume", 0.0f, 1.5f, 1.0f, {} },
            { "master_compressor", "Master Compressor", 0.0f, 1.0f, 0.2f, {} },
            { "master_lofi", "Master LoFi", 0.0f, 1.0f, 0.0f, {} },
        };
        return table;
    }
} // namespace

TEST (ModelParameters, ProcessorListsTheParametersInOrderWithRangesDefaultsAndChoices)
{
    dsg::DustgrooveGeneratorAudioProcessor processor;
    const auto& params = processor.getParameters(); // the host's list, in order
    const auto& expected = expectedParameters();

    // Has to stop the test on a mismatch, because the loop indexes the table by the processor's
    // count.
    ASSERT_EQ (params.size(), static_cast<int> (expected.size()));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expected[(size_t) i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr) << e.id;
        SCOPED_TRACE (e.id);

        EXPECT_EQ (p->getParameterID(), juce::String (e.id));
        EXPECT_EQ (p->getName (64), juce::String (e.name));
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getVersionHint(), 0);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        // getDefaultValue is normalised to 0..1, so it goes back through the range before it is
        // compared with the table.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), e.defaultValue);

        // Normalising divides by the width of the range, so a range whose start equals its end
        // gives 0 / 0. That is why the one-entry Drill list cannot simply run from 0 to 0.
        EXPECT_FALSE (std::isnan (p->getValue()));
        EXPECT_FALSE (std::isnan (p->getDefaultValue()));

        // Choice lists come from two classes and each exposes its entries differently. A parameter
        // of any other class must have an empty list in the table, so a choice that turned into a
        // plain float would fail here.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            EXPECT_EQ (choice->choices, e.choices);
        else if (auto* single = dynamic_cast<dsg::SingleChoiceParameter*> (p))
            EXPECT_EQ (single->getAllValueStrings(), e.choices);
        else
            EXPECT_TRUE (e.choices.isEmpty());
    }
}

TEST (ModelParameters, NewInstanceShowsTwoBarsAndBlend)
{
    dsg::DustgrooveGeneratorAudioProcessor processor;
    EXPECT_EQ (processor.parameters.getParameter ("bars")->getCurrentValueAsText(), "2");
    EXPECT_EQ (processor.parameters.getParameter ("sample_apply_mode")->getCurrentValueAsText(), "Blend");
    EXPECT_EQ (processor.readSampleApplyMode(), 1);
    EXPECT_FALSE (processor.isBpmLocked());
}

TEST (ModelParameters, SetParameterValueSnapsToTheRange)
{
    dsg::DustgrooveGeneratorAudioProcessor processor;
    // Returns the stored value in real units after the write, so the checks see the effect of
    // clamping and snapping. The pointer is read unchecked, which is fine only because "bpm"
    // exists.
    const auto bpmAfterWriting = [&processor] (float value)
    {
        processor.setParameterValue ("bpm", value);
        return processor.parameters.getRawParameterValue ("bpm")->load();
    };

    EXPECT_FLOAT_EQ (bpmAfterWriting (200.0f), 180.0f);
    EXPECT_FLOAT_EQ (bpmAfterWriting (12.34f), 60.0f);
    // 95.04 lies inside the range but off its steps and comes back as 95. The tolerance allows for
    // float rounding in the conversion to 0..1 and back.
    EXPECT_NEAR (bpmAfterWriting (95.04f), 95.0f, 1.0e-4f);

    processor.setParameterValue ("no_such_parameter", 3.0f); // ignored, no crash
    processor.setParameterValue ("seed", 1234567.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("seed")->load(), 999999.0f);

    processor.setParameterValue ("sample_apply_mode", 3.0f);
    EXPECT_EQ (processor.readSampleApplyMode(), 3);
    processor.setParameterValue ("bpm_lock", 1.0f);
    EXPECT_TRUE (processor.isBpmLocked());

    processor.setParameterValue ("drill_substyle", 1.0f); // the only Drill substyle stays selected
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("drill_substyle")->load(), 0.0f);
    EXPECT_EQ (processor.parameters.getParameter ("drill_substyle")->getCurrentValueAsText(), "Main");
}

TEST (ModelParameters, BoolsKeepOnlyZeroOrOneAndAStateRestoreReadsEveryValueBack)
{
    dsg::DustgrooveGeneratorAudioProcessor processor;
    auto& params = processor.getParameters();

    // A host sends odd raw values; a bool keeps only what it means.
    auto* lock = processor.parameters.getParameter ("bpm_lock");
    lock->setValueNotifyingHost (0.37f);
    EXPECT_EQ (lock->getValue(), 0.0f);
    EXPECT_FALSE (processor.isBpmLocked());
    lock->setValueNotifyingHost (0.7f);
    EXPECT_EQ (lock->getValue(), 1.0f);
    EXPECT_EQ (lock->getCurrentValueAsText(), "On");

    for (auto* p : params)
        p->setValueNotifyingHost (0.37f);

    // Saves what each parameter made of 0.37, not 0.37 itself: a bool holds 0 and a choice holds
    // the position of a whole entry.
    std::vector<float> saved;
    for (auto* p : params)
        saved.push_back (p->getValue());

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // Moves the values away before the restore, so wherever 0.2 and 0.37 read differently, a match
    // below can only come from the saved state.
    for (auto* p : params)
        p->setValueNotifyingHost (0.2f);

    processor.setStateInformation (state.getData(), (int) state.getSize());

    // Compares exactly, so a value must survive the save and restore without losing a single bit.
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getValue(), saved[(size_t) i]) << params[i]->getName (64);
}

TEST (ModelParameters, BarChoiceAndGenreConversions)
{
    // The same input is tried in three roles: as an index into the bar choices, as a number of
    // bars and as a genre code.
    struct Case
    {
        int input, barsFromIndex, indexFromBars, genre;
    };

    // An index outside 0..4 gives 2 bars, a bar count rounds up to the next length on offer, and a
    // genre outside 0..3 becomes 0. Input 5 shows all three: it is no valid index, so 2 bars; five
    // bars need the 8-bar entry, index 3; and the genre falls back to 0.
    const Case cases[] = {
        { -1, 2, 0, 0 },
        { 0, 1, 0, 0 },
        { 1, 2, 0, 1 },
        { 2, 4, 1, 2 },
        { 3, 8, 2, 3 },
        { 4, 16, 2, 0 },
        { 5, 2, 3, 0 },
        { 7, 2, 3, 0 },
        { 8, 2, 3, 0 },
        { 12, 2, 4, 0 },
        { 16, 2, 4, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (dsg::choiceIndexToBars (c.input), c.barsFromIndex);
        EXPECT_EQ (dsg::barsToChoiceIndex (c.input), c.indexFromBars);
        EXPECT_EQ (dsg::toGenreCode (c.input), c.genre);
    }
}

// getRawParameterValue gives a null pointer for an unknown ID, so the readers must return the
// caller's fallback instead of dereferencing it. The fallbacks are all non-zero, so a reader that
// merely returned zero or false would fail.
TEST (ModelParameters, ReadersFallBackWhenAParameterIsMissing)
{
    dsg::DustgrooveGeneratorAudioProcessor processor;
    EXPECT_FLOAT_EQ (dsg::readRawParameter (processor.parameters, "missing", 7.5f), 7.5f);
    EXPECT_EQ (dsg::readIntParameter (processor.parameters, "missing", 3), 3);
    EXPECT_TRUE (dsg::readBoolParameter (processor.parameters, "missing", true));
}
