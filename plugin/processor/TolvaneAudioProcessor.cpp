/*
 * Builds the processor and holds its small setup and host-facing pieces. The constructor sets
 * fixed filter, delay and drive defaults and reads the global settings. It then decodes the case
 * sounds, names the spring types, creates the parameters and loads the init preset, in that order,
 * before starting timer 1 at 130 ms. Each case sound is decoded once per process through the
 * shared response store, and every instance only views it. WorkClaim is the scoped claim that lets
 * timer 1, the audio thread and the host take turns at the parameter and switch work.
 */
#include "plugin/processor/TolvaneAudioProcessor.h"

#include "framework/convolution/SharedResponseStore.h"
#include "resources/EmbeddedData.h"

#include <limits>

TolvaneAudioProcessor::TolvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Spring Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Spring Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread ("TolvaneProcessor")
{
    hqGainLeft.setTarget (1.0f);
    hqGainRight.setTarget (1.0f);

    presetName = "Init";
    setBypassed (false);
    loadGlobalSettings();

    lookAndFeel = std::make_unique<halvex::HalvexLookAndFeel>();

    emphasisFilter.setType (4);
    emphasisFilter.setFrequency (2000.0f);
    emphasisFilter.setQSetting (2.5f);

    modulatedDelay.setDepth (0.05f);
    modulatedDelay.setRate (1.0f);
    modulatedDelay.amountRamp.setTarget (1.0f);

    // Choices beyond the units fall back to 2000 Hz. With 23 units and 31 choices, index 0 gets
    // 2200 Hz and indices 23 to 30 get 2000.
    const int modelCount = sharedData->modelCount;
    for (int i = 0; i < numSpringTypeChoices; ++i)
        modelToneFrequencies[(size_t) i] = i < modelCount ? sharedData->springModels[i].toneFrequency : 2000.0f;

    inputLowPass.setType (0);
    inputLowPass.setCutoff (20000.0f);
    inputHighPass.setType (2);
    inputHighPass.setCutoff (20.0f);

    driveShaper.setCurveTypeA (2);
    driveShaper.setCurveTypeB (2);
    driveShaper.setAmountA (false, 0.83f);
    driveShaper.setAmountB (false, 0.64f);
    driveShaper.setMix (0.72f);
    driveShaper.setParallel (false);

    decodeCaseSounds();
    buildSpringTypeNames();
    createParameters();
    loadInitPreset();

    startTimer (engineTimerId, 130);
    notifications.checkForNotifications();
}

TolvaneAudioProcessor::~TolvaneAudioProcessor()
{
    // The loader fills the engines and noise players, which are destroyed before it would be
    // as a member, and the timer drives the engines: both stop before any member goes.
    stopTimer (engineTimerId);
    loaderThread.signalThreadShouldExit();
    loaderThread.finishRunningLoad();
}

void TolvaneAudioProcessor::loadGlobalSettings()
{
    settings.loadVendorSettings (true);
    leftHandedMouse = settings.getVendorBool (leftHandedMouseKey, false);
    accelerateGui = settings.getVendorBool (accelerateGuiKey, false);

    settings.loadPluginSettings (true);
    windowSize = juce::jlimit (0.5, 2.0, settings.getPluginDouble ("WindowSize", 1.0));
    brightness = (float) juce::jlimit (-0.5, 0.5, settings.getPluginDouble ("Brightness", 0.0));
    contrast = (float) juce::jlimit (-0.5, 0.5, settings.getPluginDouble ("Contrast", 0.0));

    // The shared image work is requested only when a setting differs from neutral.
    if (brightness != 0.0f || contrast != 0.0f)
        sharedData->requestImageUpdate (brightness, contrast, nullptr);

    caseSoundEnabled = settings.getPluginBool ("CaseSound", true);

    // Automatic (0), or a size from the options' range: a hand-edited file's value beyond it
    // would overflow the rounding to a power of two.
    const int storedTailBlockSize = settings.getPluginInt ("TailBlockSize", 0);
    // Values below 1 mean automatic and become 0; anything else is limited to 32..8192. For
    // example, -5 gives 0, 16 gives 32, and 100000 gives 8192.
    tailBlockSizeSetting = storedTailBlockSize < 1 ? 0 : juce::jlimit (32, 8192, storedTailBlockSize);
    // Automatic gives the engines 8192.
    const int tailBlockSize = tailBlockSizeSetting == 0 ? 8192 : tailBlockSizeSetting;
    for (auto& engine : springEngines)
        engine.tailBlockSize = tailBlockSize;

    loadIRinAudioThread = settings.getPluginBool ("LoadIRinAudioThread", false);
    reduceCPUload = settings.getPluginBool ("ReduceCPUload", false);
}

namespace
{
/** A case sound decoded from the embedded data, which outlives every instance and the store. */
struct DecodedCaseSound
{
    juce::AudioBuffer<float> samples;
    halvex::SharedResponseStore::Span encoded;
};
} // namespace

void TolvaneAudioProcessor::decodeCaseSounds()
{
    const std::array<std::pair<const char*, int>, numCaseSounds> slaps { {
        { EmbeddedData::Slap1_ogg, EmbeddedData::Slap1_oggSize },
        { EmbeddedData::Slap2_ogg, EmbeddedData::Slap2_oggSize },
        { EmbeddedData::Slap3_ogg, EmbeddedData::Slap3_oggSize },
        { EmbeddedData::Slap4_ogg, EmbeddedData::Slap4_oggSize },
        { EmbeddedData::Slap5_ogg, EmbeddedData::Slap5_oggSize },
        { EmbeddedData::Slap6_ogg, EmbeddedData::Slap6_oggSize },
    } };

    for (size_t i = 0; i < slaps.size(); ++i)
    {
        // The size is cast from the embedded int count.
        const halvex::SharedResponseStore::Span encoded { slaps[i].first, (size_t) slaps[i].second };

        // Decoded once for the process: later instances find it in the store.
        const auto decode = [this, encoded]() -> std::shared_ptr<const DecodedCaseSound>
        {
            // The stream reads the embedded bytes in place, with no copy, because keepInternalCopy
            // is false.
            auto stream = std::make_unique<juce::MemoryInputStream> (encoded.data, encoded.size, false);
            // The reader owns the released stream, and it deletes the stream even if opening
            // fails.
            std::unique_ptr<juce::AudioFormatReader> reader (oggFormat.createReaderFor (stream.release(), true));

            if (reader == nullptr)
                return nullptr;

            auto sound = std::make_shared<DecodedCaseSound>();
            sound->encoded = encoded;
            // One channel, as long as the decoded sound. read then fills it from the reader's left
            // channel only.
            sound->samples.setSize (1, (int) reader->lengthInSamples);
            sound->samples.clear();
            reader->read (&sound->samples, 0, sound->samples.getNumSamples(), 0, true, false);
            return sound;
        };

        // The encoded span is the key. A later instance that passes the same span gets the sound
        // already kept, and the last lambda reports the span of a kept sound.
        const auto sound = halvex::SharedResponseStore::getInstance().share<DecodedCaseSound> (
            {}, { encoded }, decode, [] (const DecodedCaseSound& kept) -> halvex::SharedResponseStore::Content { return { kept.encoded }; });

        // When decoding fails, the slot keeps an empty buffer and a null hold.
        if (sound == nullptr)
            continue;

        // Only read, by the per-block step.
        const auto& samples = sound->samples;
        // An aliasing shared_ptr: it keeps the whole DecodedCaseSound alive while pointing only at
        // its samples.
        caseSoundHolds[i] = std::shared_ptr<const juce::AudioBuffer<float>> (sound, &samples);
        // This buffer refers to the shared samples without copying them. The const_cast is needed
        // only because the referring constructor takes non-const pointers.
        caseSoundSamples[i] = juce::AudioBuffer<float> (const_cast<float* const*> (samples.getArrayOfReadPointers()),
                                                        samples.getNumChannels(), samples.getNumSamples());
    }
}

void TolvaneAudioProcessor::buildSpringTypeNames()
{
    springTypeNames.clear();

    for (int i = 0; i < sharedData->modelCount; ++i)
        springTypeNames.add (sharedData->springModels[i].name);

    // Pads the list to 31 entries so the choice count stays fixed; 23 units leave 8 "off" entries.
    while (springTypeNames.size() < numSpringTypeChoices)
        springTypeNames.add ("off");
}

void TolvaneAudioProcessor::onParameterChanged (const juce::String&, float)
{
    markParametersChanged();
}

void TolvaneAudioProcessor::triggerCaseSound (float randomValue)
{
    const int index = caseSoundIndex.load();
    // Cycles through 0..5, so index 5 wraps back to 0.
    caseSoundIndex.store (index >= numCaseSounds - 1 ? 0 : index + 1);
    // Halved before it is stored: a randomValue of 1.0 is stored as 0.5.
    caseSoundRandom.store ((double) randomValue * 0.5);
    // The release order makes the index and random term visible before the count rises. The audio
    // thread detects a new knock by comparing this count with its own taken copy.
    caseSoundTriggers.fetch_add (1, std::memory_order_release);
}

int TolvaneAudioProcessor::getSelectedModelIndex() const
{
    // Choices past the units clamp to modelCount. With 23 units, choice 30 gives 23, which means
    // no unit.
    return juce::jlimit (0, sharedData->modelCount, springType->getIndex());
}

int TolvaneAudioProcessor::getSelectedSlot() const
{
    // A true "Decay" selects slot 1 (long) and false selects slot 0 (short).
    return decay->get() ? 1 : 0;
}

double TolvaneAudioProcessor::getTailLengthSeconds() const
{
    // An endless tail is reported to the host.
    return std::numeric_limits<double>::infinity();
}

bool TolvaneAudioProcessor::hasEditor() const
{
    return true;
}

void TolvaneAudioProcessor::releaseResources()
{
}

void TolvaneAudioProcessor::run()
{
}

TolvaneAudioProcessor::WorkClaim::WorkClaim (std::atomic<WorkOwner>& ownerToClaim, WorkOwner claimant, bool waitForIt) noexcept
    : owner (ownerToClaim)
{
    for (;;)
    {
        auto expected = WorkOwner::none;
        // The exchange succeeds only from none. A claim held by anyone else, even by the same
        // claimant, makes it fail.
        held = owner.compare_exchange_strong (expected, claimant, std::memory_order_acquire);

        if (held || ! waitForIt)
            return;

        // Sleeps 1 ms between tries. Only callers that may block reach this line.
        juce::Thread::sleep (1);
    }
}

TolvaneAudioProcessor::WorkClaim::~WorkClaim()
{
    // Only a claim that was taken lets go, so a failed claim never clears another owner's hold.
    if (held)
        owner.store (WorkOwner::none, std::memory_order_release);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TolvaneAudioProcessor();
}
