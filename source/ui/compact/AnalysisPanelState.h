#pragma once

#include "processor/DustgrooveGeneratorAudioProcessor.h"
#include "ui/compact/SampleAnalysisPanelComponent.h"
#include "ui/full/EditorPorts.h"

namespace dsg
{
    // What the sample-analysis panel shows of the processor's request, mode, guidance and last result;
    // both editors fill their panel from it. [message thread]
    SampleAnalysisPanelComponent::PanelState makeAnalysisPanelState (const DustgrooveGeneratorAudioProcessor& processor);

    // The chooser behind the panel's "Open File": one audio file, starting in the Documents folder.
    FileChooserPort::Request analysisFileChooserRequest();
} // namespace dsg
