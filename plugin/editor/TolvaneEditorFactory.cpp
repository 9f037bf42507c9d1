// The processor's editor is built here, on the editor's side: the editor library depends on
// the processor, never the reverse.

#include "plugin/editor/TolvaneProcessorEditor.h"

juce::AudioProcessorEditor* TolvaneAudioProcessor::createEditor()
{
    return new TolvaneProcessorEditor (*this);
}
