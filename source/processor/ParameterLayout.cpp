/*
 * Builds the parameter list the host sees and turns raw parameter values back into typed ones.
 * createParameterLayout adds the parameters through three small helpers, apart from the integer
 * seed, and the order of its calls is the order of the list. The parameter tree holds each raw
 * value as a float, so the readers at the end cast or compare it. The genre and bars functions
 * then map choice indexes to genre codes and bar counts, with a valid result for any input.
 */
#include "processor/ParameterLayout.h"

#include "generation/SubstyleCatalogue.h"
#include "processor/ParameterIds.h"
#include "processor/SingleChoiceParameter.h"
#include "processor/SnappedBoolParameter.h"

namespace dsg
{
    namespace
    {
        // Values snap to this step counted from the range's lower end: a tempo of 90.04 becomes
        // 90.0.
        constexpr float groovePercentStep = 0.1f;
        constexpr float amountStep = 0.01f;
        // Stays below 2^24 (16777216), so every seed is exact in the float that holds the raw
        // value.
        constexpr int seedMaximum = 999999;

        using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

        void addFloat (Layout& layout, const char* id, const char* name, float lo, float hi, float step, float defaultValue)
        {
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 },
                                                                     name,
                                                                     juce::NormalisableRange<float> (lo, hi, step),
                                                                     defaultValue));
        }

        void addBool (Layout& layout, const char* id, const char* name, bool defaultValue)
        {
            layout.add (std::make_unique<SnappedBoolParameter> (juce::ParameterID { id, 0 }, name, defaultValue));
        }

        // The default index counts only for lists of two or more; a shorter list has nothing to
        // choose.
        void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
        {
            // AudioParameterChoice spreads the indexes 0 to size - 1 over the host's 0..1, and a
            // single entry leaves no span to spread. On an empty list choices[0] gives an empty
            // string, not an access out of bounds.
            if (choices.size() < 2)
                layout.add (std::make_unique<SingleChoiceParameter> (juce::ParameterID { id, 0 }, name, choices[0]));
            else
                layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex));
        }
    } // namespace

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        Layout layout;

        addFloat (layout, ParamIDs::bpm, "BPM", 60.0f, 180.0f, groovePercentStep, 90.0f);
        addBool (layout, ParamIDs::bpmLock, "BPM Lock", false);
        addBool (layout, ParamIDs::syncDawTempo, "Sync DAW Tempo", false);
        addFloat (layout, ParamIDs::swingPercent, "Swing %", 50.0f, 75.0f, groovePercentStep, 56.0f);
        addFloat (layout, ParamIDs::velocityAmount, "Velocity Amount", 0.0f, 1.0f, amountStep, 0.5f);
        addFloat (layout, ParamIDs::timingAmount, "Timing Amount", 0.0f, 1.0f, amountStep, 0.4f);
        addFloat (layout, ParamIDs::humanizeAmount, "Humanize Amount", 0.0f, 1.0f, amountStep, 0.3f);
        addFloat (layout, ParamIDs::densityAmount, "Density Amount", 0.0f, 1.0f, amountStep, 0.5f);
        addChoice (layout, ParamIDs::tempoInterpretation, "Tempo Interpretation", { "Auto", "Original", "Half-time Aware" }, 0);
        // Default index 1 means 2 bars, the same count choiceIndexToBars falls back to.
        addChoice (layout, ParamIDs::bars, "Bars", { "1", "2", "4", "8", "16" }, 1);
        addChoice (layout, ParamIDs::genre, "Genre", { "Dust Groove", "Rap", "Trap", "Drill" }, 0);
        addChoice (layout, ParamIDs::sampleApplyMode, "Sample Apply Mode", { "Genre First", "Blend", "Sample First", "Exact Copy" }, 1);
        addChoice (layout, ParamIDs::keyRoot, "Key Root", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0);
        addChoice (layout, ParamIDs::scaleMode, "Scale", { "Minor", "Major", "Harmonic Minor" }, 0);
        // The catalogue sets the length of the substyle lists, so a genre with one substyle ends
        // up as a SingleChoiceParameter.
        addChoice (layout, ParamIDs::dustgrooveSubstyle, "Dustgroove Substyle", dustgrooveSubstyleNames(), 0);
        addChoice (layout, ParamIDs::rapSubstyle, "Rap Substyle", rapSubstyleNames(), 0);
        addChoice (layout, ParamIDs::trapSubstyle, "Trap Substyle", trapSubstyleNames(), 0);
        addChoice (layout, ParamIDs::drillSubstyle, "Drill Substyle", drillSubstyleNames(), 0);
        // The lowest seed is 1, so 0 never comes from this parameter.
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { ParamIDs::seed, 0 }, "Seed", 1, seedMaximum, 1));
        addBool (layout, ParamIDs::seedLock, "Seed Lock", false);
        addFloat (layout, ParamIDs::masterVolume, "Master Volume", 0.0f, 1.5f, amountStep, 1.0f);
        addFloat (layout, ParamIDs::masterCompressor, "Master Compressor", 0.0f, 1.0f, amountStep, 0.2f);
        addFloat (layout, ParamIDs::masterLofi, "Master LoFi", 0.0f, 1.0f, amountStep, 0.0f);

        return layout;
    }

    int toGenreCode (int value) noexcept
    {
        // The codes equal the indexes of the genre choices above, so reordering those choices
        // changes what a code stands for. Both -1 and 4 give 0.
        return (value >= 1 && value <= 3) ? value : 0;
    }

    int choiceIndexToBars (int index) noexcept
    {
        // Index 1 has no case of its own: it shares the default branch with every index out of
        // range.
        switch (index)
        {
            case 0:
                return 1;
            case 2:
                return 4;
            case 3:
                return 8;
            case 4:
                return 16;
            default:
                return 2;
        }
    }

    int barsToChoiceIndex (int bars) noexcept
    {
        // The tests run upwards, so each one only sees counts the earlier ones let through: 3 bars
        // give index 2 (4 bars) and 9 give index 4 (16 bars). Counts above 16 also end at index 4,
        // and 0 or less at index 0. The five listed counts survive a round trip through
        // choiceIndexToBars.
        if (bars < 2)
            return 0;
        if (bars == 2)
            return 1;
        if (bars <= 4)
            return 2;
        if (bars <= 8)
            return 3;
        return 4;
    }

    float readRawParameter (const std::atomic<float>* raw, float fallback) noexcept
    {
        return raw != nullptr ? raw->load() : fallback;
    }

    int readIntParameter (const std::atomic<float>* raw, int fallback) noexcept
    {
        // A choice's raw value is its index as a float, so 3.0 reads as 3, while 2.9 would read as
        // 2.
        return raw != nullptr ? static_cast<int> (raw->load()) : fallback; // truncation toward zero
    }

    bool readBoolParameter (const std::atomic<float>* raw, bool fallback) noexcept
    {
        // Exactly 0.5 counts as off.
        return raw != nullptr ? raw->load() > 0.5f : fallback;
    }

    float readRawParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback)
    {
        // The pointer as first argument selects the overload above, which handles the null
        // returned for an unknown ID. Passing an ID constant builds a juce::String, which can
        // allocate, so code that runs per block should keep the pointer instead.
        return readRawParameter (tree.getRawParameterValue (id), fallback);
    }

    int readIntParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, int fallback)
    {
        return readIntParameter (tree.getRawParameterValue (id), fallback);
    }

    bool readBoolParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, bool fallback)
    {
        return readBoolParameter (tree.getRawParameterValue (id), fallback);
    }
} // namespace dsg
