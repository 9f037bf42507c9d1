#include "plugin/processor/TolvaneAudioProcessor.h"

#include "plugin/processor/TolvaneStateMigration.h"

#include "framework/xml/GuardedXmlReader.h"

#include <cmath>

namespace
{
const juce::String currentVersion { TOLVANE_VERSION };

/** Marks processing suspended for the lifetime of the object, whatever happens meanwhile. */
struct ScopedSuspend
{
    explicit ScopedSuspend (juce::AudioProcessor& p) : processor (p) { processor.suspendProcessing (true); }
    ~ScopedSuspend() { processor.suspendProcessing (false); }

    juce::AudioProcessor& processor;
    JUCE_DECLARE_NON_COPYABLE (ScopedSuspend)
};

/** A stored value as the parameter may hold it: files can carry any number ("1e30" for a
    switch), and a switch keeps whatever it is given, so the limit is applied here. */
double limitedToRange (double normalised)
{
    return juce::jlimit (0.0, 1.0, normalised);
}
} // namespace

juce::String TolvaneAudioProcessor::getSettingsTag() const
{
    return settings.getPluginName() + "_SETTINGS";
}

std::unique_ptr<juce::XmlElement> TolvaneAudioProcessor::createSettingsXml()
{
    const juce::ScopedLock lock (getCallbackLock());
    auto xml = std::make_unique<juce::XmlElement> (getSettingsTag());

    for (auto* parameter : getParameters())
    {
        const auto attribute = TolvaneStateMigration::attributeNameFor (parameter->getName (50));

        if (auto* choice = dynamic_cast<halvex::HalvexParameterChoice*> (parameter))
            xml->setAttribute (attribute, choice->getText (choice->getValue(), 0));
        else
            xml->setAttribute (attribute, (double) parameter->getValue());
    }

    xml->setAttribute ("Version", currentVersion);
    xml->setAttribute ("Editor", editPanelOpen ? 1 : 0);
    return xml;
}

void TolvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto xml = createSettingsXml();

    {
        // The editor rebuilds the lock list under the same lock.
        const juce::ScopedLock lock (getCallbackLock());
        xml->setAttribute ("ParameterLock", lockedParametersText);
    }

    xml->setAttribute ("Preset", presetName);
    copyXmlToBinary (*xml, destination);
}

void TolvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadStateIfValid (data, sizeInBytes);
}

bool TolvaneAudioProcessor::loadStateIfValid (const void* data, int sizeInBytes)
{
    // A truncated or hostile block is refused before anything is parsed; a block that is not
    // our state must not even touch the lock list or the preset name.
    const auto read = halvex::GuardedXmlReader::readBinaryBlock (data, (size_t) juce::jmax (0, sizeInBytes), {});
    const auto& xml = read.element;

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (getSettingsTag()))
        return false;

    const auto lockText = xml->getStringAttribute ("ParameterLock");

    {
        const juce::ScopedLock lock (getCallbackLock());
        lockedParameters.clear();
        lockedParameters.addTokens (lockText, "|", "");
        lockedParametersText = lockText;
    }

    presetName = xml->getStringAttribute ("Preset");

    applySettingsXml (xml.get(), false);
    return true;
}

bool TolvaneAudioProcessor::applySettingsXml (const juce::XmlElement* xml, bool isPresetLoad)
{
    const ScopedSuspend suspend (*this);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (getSettingsTag()))
        return true;

    const juce::ScopedLock lock (getCallbackLock());

    editPanelOpen = xml->getBoolAttribute ("Editor", false);
    applyStoredValues (*xml, isPresetLoad);

    // A preset only changes the selection: the switch fades over to its model at the next
    // block or idle tick. A host state or a paste installs the model at once.
    if (! isPresetLoad)
        installSelectedModelNow();

    return true;
}

void TolvaneAudioProcessor::applyStoredValues (const juce::XmlElement& xml, bool isPresetLoad)
{
    const TolvaneStateMigration migration (xml.getStringAttribute ("Version", "noversion"));

    for (auto* parameter : getParameters())
    {
        const auto name = parameter->getName (50);

        if (isPresetLoad && (TolvaneStateMigration::attributeNameFor (name) == "Bypass" || lockedParameters.contains (name)))
            continue;

        double value = 0.0;

        if (auto* choice = dynamic_cast<halvex::HalvexParameterChoice*> (parameter))
            value = (double) choice->getValueForText (migration.readSpringTypeName (xml, name));
        else
            value = migration.readValue (xml, name, (double) parameter->getDefaultValue());

        value = std::isfinite (value) ? limitedToRange (value) : (double) parameter->getDefaultValue();

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost ((float) value);
        parameter->endChangeGesture();
    }
}

void TolvaneAudioProcessor::installSelectedModelNow()
{
    const int model = getSelectedModelIndex();
    const int slot = getSelectedSlot();

    // Before the first preparation the format is not known yet; preparing loads the model.
    if (! formatPrepared)
    {
        currentModelIndex = model;
        activeSlot = slot;
        return;
    }

    // No block, timer tick or running load may use the slots while they are replaced.
    const WorkClaim claim (workOwner, WorkOwner::host, true);
    loaderThread.finishRunningLoad();

    const bool switchWasRunning = switchState.load() != SwitchState::idle;
    currentModelIndex = model;
    activeSlot = slot;
    loadSpringImpulse (model);
    setModelOutputGainFor (model, false);

    // A switch that was under way has silenced the wet signal: bring it back with a fade.
    if (switchWasRunning)
    {
        switchFadeIn.restart();
        switchState = SwitchState::fadingIn;
    }
}
