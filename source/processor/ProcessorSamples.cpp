/*
 * Passes lane sample requests on to sampleOperations, with lanes named either by id or by type.
 * Import, deletion and selection send their success flag through countedChange, while a rescan
 * reports through noteProjectChanged. The forwarding methods take no lock here;
 * rescanLaneSamplesWhenEmpty locks only to look at the bank and lets go before it rescans.
 */
#include "processor/DustgrooveGeneratorAudioProcessor.h"

namespace dsg
{
    void DustgrooveGeneratorAudioProcessor::rescanLaneSamples()
    {
        sampleOperations.rescanLaneSamples();
        // Called whatever the scan found, as the call above gives no result to test.
        noteProjectChanged();
    }

    bool DustgrooveGeneratorAudioProcessor::importLaneSample (const juce::String& laneId, const juce::File& sampleFile, juce::String* error)
    {
        return countedChange (sampleOperations.importLaneSample (laneId, sampleFile, error));
    }

    bool DustgrooveGeneratorAudioProcessor::importLaneSample (int laneType, const juce::File& sampleFile, juce::String* error)
    {
        return countedChange (sampleOperations.importLaneSample (laneType, sampleFile, error));
    }

    bool DustgrooveGeneratorAudioProcessor::deleteSelectedLaneSample (const juce::String& laneId, juce::String* error)
    {
        return countedChange (sampleOperations.deleteSelectedLaneSample (laneId, error));
    }

    bool DustgrooveGeneratorAudioProcessor::deleteSelectedLaneSample (int laneType, juce::String* error)
    {
        return countedChange (sampleOperations.deleteSelectedLaneSample (laneType, error));
    }

    juce::File DustgrooveGeneratorAudioProcessor::getLaneSampleDirectory (const juce::String& laneId)
    {
        // A folder is returned rather than a success flag, so countedChange is not involved.
        return sampleOperations.getLaneSampleDirectory (laneId);
    }

    juce::File DustgrooveGeneratorAudioProcessor::getLaneSampleDirectory (int laneType)
    {
        return sampleOperations.getLaneSampleDirectory (laneType);
    }

    bool DustgrooveGeneratorAudioProcessor::selectPreviousLaneSample (const juce::String& laneId)
    {
        return countedChange (sampleOperations.selectPreviousLaneSample (laneId));
    }

    bool DustgrooveGeneratorAudioProcessor::selectPreviousLaneSample (int laneType)
    {
        return countedChange (sampleOperations.selectPreviousLaneSample (laneType));
    }

    bool DustgrooveGeneratorAudioProcessor::selectNextLaneSample (const juce::String& laneId)
    {
        return countedChange (sampleOperations.selectNextLaneSample (laneId));
    }

    bool DustgrooveGeneratorAudioProcessor::selectNextLaneSample (int laneType)
    {
        return countedChange (sampleOperations.selectNextLaneSample (laneType));
    }

    // Rescans only if none of the given lanes has samples: with Kick and HiHat empty but three
    // files for Snare, nothing is read. The caller must not hold projectMutex, which is locked
    // here and is not recursive.
    void DustgrooveGeneratorAudioProcessor::rescanLaneSamplesWhenEmpty (std::initializer_list<int> laneTypes)
    {
        // Starting from true means that an empty list of lanes also leads to a rescan.
        bool allEmpty = true;
        {
            const std::lock_guard<std::mutex> lock (projectMutex);

            for (const auto laneType : laneTypes)
                allEmpty = allEmpty && ! sampleBank.hasSamples (laneType);
        }

        // Outside the block above, so reading folders does not happen under the lock taken there.
        if (allEmpty)
            rescanLaneSamples();
    }
} // namespace dsg
