// vork_analyse FILE [--no-hint]: analyses an audio file the way the plug-in does and prints the
// result as JSON (tempo, reliability, bars, drum hits with times and lanes, bass notes), so that it
// can be compared with other analysers. Without --no-hint the analysis takes the tempo a fresh
// project has as its hint, as the plug-in does without a host tempo.

#include "io/analysis/AudioAnalysis.h"
#include "model/GenerationSettings.h"
#include "model/LaneTypes.h"

#include <iostream>

namespace
{
    juce::var hitToJson (const dsg::TranscribedHit& hit, double stepSeconds)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("time", hit.step * stepSeconds);
        object->setProperty ("step", hit.step);
        object->setProperty ("lane", dsg::laneKindName (hit.laneType));
        object->setProperty ("laneType", hit.laneType);
        object->setProperty ("lengthSteps", hit.lengthSteps);
        object->setProperty ("velocity", hit.velocity);
        object->setProperty ("pitch", hit.pitch);
        object->setProperty ("strength", hit.strength);
        object->setProperty ("ghost", hit.isGhost);
        return juce::var (object);
    }

    juce::var listToJson (const std::vector<dsg::TranscribedHit>& hits, double stepSeconds)
    {
        juce::Array<juce::var> list;

        for (const auto& hit : hits)
            list.add (hitToJson (hit, stepSeconds));

        return list;
    }
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto noHint = args.contains ("--no-hint");
    args.removeString ("--no-hint");

    if (args.size() != 1)
    {
        std::cerr << "usage: vork_analyse FILE [--no-hint]\n";
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const auto hint = (double) dsg::GenerationSettings {}.bpm;

    dsg::SampleAnalysisRequest request;
    request.sourceType = dsg::SampleAnalysisRequest::AudioFile;
    request.filePath = file.getFullPathName();
    request.useTempoHint = ! noHint;

    juce::String error;
    const auto result = dsg::readAndAnalyseAudioFile (file, request, hint, &error);
    const auto& steps = result.stepAnalysis;
    const auto stepSeconds = steps.bpm > 0.0 ? 240.0 / (steps.stepsPerBar * steps.bpm) : 0.0;

    auto* root = new juce::DynamicObject();
    root->setProperty ("file", file.getFullPathName());
    root->setProperty ("valid", steps.valid);

    if (error.isNotEmpty())
        root->setProperty ("error", error);

    root->setProperty ("tempoHint", noHint ? juce::var() : juce::var (hint));
    root->setProperty ("bpm", steps.bpm);
    root->setProperty ("bpmReliable", steps.bpmReliable);
    root->setProperty ("tempoFromHint", steps.tempoFromRequest);
    root->setProperty ("sampleRate", steps.sampleRate);
    root->setProperty ("bars", steps.bars);
    root->setProperty ("steps", steps.stepCount);

    juce::Array<juce::var> boundaries;

    for (const auto bar : steps.boundaries)
        boundaries.add (bar);

    root->setProperty ("sectionStartBars", boundaries);
    root->setProperty ("hits", listToJson (result.drumHits, stepSeconds));
    root->setProperty ("bass", listToJson (result.bassHits, stepSeconds));

    std::cout << juce::JSON::toString (juce::var (root)) << std::endl;
    return steps.valid ? 0 : 1;
}
