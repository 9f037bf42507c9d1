// How an engine turns an impulse response into the prepared response its convolvers run:
// decoding, the gain stage and the fast path of a load, and the full preparation pipeline.

#include "framework/convolution/ConvolverEngine.h"
#include "framework/convolution/RunBoth.h"
#include "framework/convolution/SharedResponseStore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace halvex
{
namespace
{
// Longer responses are refused as undecodable: no reverb needs them, and a corrupt header must
// not make the engine try to allocate gigabytes.
constexpr juce::int64 longestResponse = 1 << 24;

// Host blocks beyond this still run (the per-block step works in pieces); they just do not
// make the head partition or the wet buffer any larger.
constexpr int largestPlannedBlock = 1 << 16;

// The longest tail partition the options offer.
constexpr int longestTailBlock = 8192;

bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0;
}

double sumOfSquares (const float* samples, int numSamples) noexcept
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double> (samples[i] * samples[i]);

    return sum;
}

/** A buffer that reads samples shared through the store without owning them. Nothing writes a
    prepared response in place. */
juce::AudioBuffer<float> viewOf (const juce::AudioBuffer<float>& samples)
{
    return juce::AudioBuffer<float> (const_cast<float* const*> (samples.getArrayOfReadPointers()), samples.getNumChannels(),
                                     samples.getNumSamples());
}

/** The channels a stage works on: 0, and 1 when the response has two or more. */
int workingChannels (int rawChannelCount) noexcept
{
    return std::min (rawChannelCount, 2);
}
} // namespace

//==============================================================================
bool ConvolverEngine::decodeImage (const void* data, size_t sizeInBytes, SampleChannels& raw, double& fileRate) const
{
    if (data == nullptr || sizeInBytes == 0)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (
        formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, sizeInBytes, false)));

    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0
        || reader->lengthInSamples > longestResponse || ! isUsableRate (reader->sampleRate))
        return false;

    // Decoded straight into the raw response: no decode copy outlives the load. Channels past
    // the second are carried as silence.
    const int length = static_cast<int> (reader->lengthInSamples);
    const int channels = static_cast<int> (reader->numChannels);
    raw.setSizeUncleared (channels, length);

    // The buffer is fresh memory: a large one has its page faults taken by two threads, a half
    // each, before the decoder writes it.
    float* const* samples = raw.audio().getArrayOfWritePointers();
    const auto clearFrom = [samples, channels] (int from, int count)
    {
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::clear (samples[ch] + from, count);
    };
    const int half = length / 2;

    if (static_cast<size_t> (channels) * static_cast<size_t> (length) * sizeof (float) >= bytesWorthAHelperThread)
        runBoth ([&clearFrom, half, length] { clearFrom (half, length - half); }, [&clearFrom, half] { clearFrom (0, half); });
    else
        clearFrom (0, length);

    reader->read (&raw.audio(), 0, length, 0, true, true);

    for (int ch = 2; ch < raw.getNumChannels(); ++ch)
        raw.audio().clear (ch, 0, length);

    fileRate = reader->sampleRate;
    return true;
}

ConvolverEngine::StagedResponse ConvolverEngine::stageImpulseResponse (const void* data, size_t sizeInBytes, int rampInSamples,
                                                                       double newHostSampleRate, double hostBlockSize,
                                                                       float irGain) const
{
    if (! isUsableRate (newHostSampleRate) || std::isnan (hostBlockSize))
        return {};

    try
    {
        SampleChannels raw;
        double fileRate = 0.0;

        if (! decodeImage (data, sizeInBytes, raw, fileRate))
            return {};

        return stageRaw (std::move (raw), rampInSamples, fileRate, newHostSampleRate, hostBlockSize, irGain);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

ConvolverEngine::StagedResponse ConvolverEngine::stageImpulseResponse (const juce::AudioBuffer<float>& buffer, int rampInSamples,
                                                                       double newIrSampleRate, double newHostSampleRate,
                                                                       double hostBlockSize, float irGain) const
{
    if (! isUsableRate (newIrSampleRate) || ! isUsableRate (newHostSampleRate) || std::isnan (hostBlockSize))
        return {};

    try
    {
        const int channels = buffer.getNumChannels();
        const int length = buffer.getNumSamples();
        SampleChannels raw (channels, length);

        for (int ch = 0; ch < workingChannels (channels); ++ch)
            raw.audio().copyFrom (ch, 0, buffer, ch, 0, length);

        return stageRaw (std::move (raw), rampInSamples, newIrSampleRate, newHostSampleRate, hostBlockSize, irGain);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

void ConvolverEngine::planPartitions (double hostBlockSize, StagedResponse& staged) const
{
    const int b = static_cast<int> (std::clamp (hostBlockSize, -1.0, static_cast<double> (largestPlannedBlock)));
    int floorSize = 2;

    if (b < 0)
    {
        staged.headSize = 128;
        floorSize = 256;
    }
    else if (b <= 1)
    {
        staged.headSize = 1;
    }
    else
    {
        staged.headSize = juce::nextPowerOfTwo (b);
        floorSize = 2 * staged.headSize;
    }

    staged.plannedBlock = b;
    staged.tailBlockSize = tailBlockSize.load();
    // A request beyond any real partition (a hostile settings file) would overflow the rounding
    // to a power of two; the longest tail partition any option offers is the limit.
    staged.tailSize = std::max (std::clamp (staged.tailBlockSize, 1, longestTailBlock), floorSize);
}

void ConvolverEngine::applyGainStage (juce::AudioBuffer<float>& raw, float irGain, int rampInSamples)
{
    const int channels = raw.getNumChannels();
    const int length = raw.getNumSamples();

    if (irGain > 0.0f)
    {
        raw.applyGain (irGain);
    }
    else if (channels > 0)
    {
        const auto inverseNorm = [&raw, length] (int ch)
        {
            const double energy = sumOfSquares (raw.getReadPointer (ch), length);
            return energy > 0.0 ? 1.0 / std::sqrt (energy) : std::numeric_limits<double>::infinity();
        };

        double g = inverseNorm (0);

        if (channels >= 2)
            g = std::min (g, inverseNorm (1));

        raw.applyGain (static_cast<float> (std::clamp (g, 0.005, 2.0)));
    }

    if (rampInSamples > 0)
    {
        const int rampLength = std::min (rampInSamples, length);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < rampLength; ++i)
                raw.getWritePointer (ch)[i] *= static_cast<float> (i) / static_cast<float> (rampInSamples);
    }
}

ConvolverEngine::StagedResponse ConvolverEngine::stageRaw (SampleChannels&& raw, int rampInSamples, double newIrSampleRate,
                                                           double newHostSampleRate, double hostBlockSize, float irGain) const
{
    StagedResponse staged;
    planPartitions (hostBlockSize, staged);
    staged.irSampleRate = newIrSampleRate;
    staged.hostSampleRate = newHostSampleRate;

    applyGainStage (raw.audio(), irGain, rampInSamples);
    auto& store = SharedResponseStore::getInstance();
    staged.raw = store.shareSamples (std::move (raw));
    const auto& shared = *staged.raw;

    if (std::abs (newIrSampleRate - newHostSampleRate) < 0.000001)
    {
        // Nothing to resample: the prepared response is the raw one, not a second copy.
        staged.preparedSamples = staged.raw;
        staged.preparedSharesRaw = true;
    }
    else
    {
        juce::LagrangeInterpolator stagingInterpolators[2];
        SampleChannels resampled;
        resample (shared, resampled, newIrSampleRate, newHostSampleRate, workingChannels (shared.getNumChannels()),
                  stagingInterpolators);
        staged.preparedSamples = store.shareSamples (std::move (resampled));
    }

    staged.prepared = viewOf (*staged.preparedSamples);
    auto pair = makeConvolvers (staged.prepared, shared.getNumChannels(), staged.headSize, staged.tailSize);
    staged.left = std::move (pair.left);
    staged.right = std::move (pair.right);
    return staged;
}

//==============================================================================
void ConvolverEngine::loadImpulseResponse (const void* data, size_t sizeInBytes, int rampInSamples, bool fullPipeline,
                                           bool newReverse, double newHostSampleRate, double hostBlockSize, float irGain,
                                           float newGain, float newPitch, float newStart, float newEnd,
                                           float newFadeIn, float newFadeInCurve, float newFadeOut, float newFadeOutCurve,
                                           bool newInvertPolarity, bool newFilterEnabled, int newFilterType,
                                           float newFilterFrequency, float newFilterResonance)
{
    const int requestsBefore = rebuildRequested.load();

    if (! claimForLoad (requestsBefore))
        return;

    isActive = false;

    if (fullPipeline)
    {
        try
        {
            SampleChannels decoded;
            double fileRate = 0.0;

            if (! isUsableRate (newHostSampleRate) || std::isnan (hostBlockSize)
                || ! decodeImage (data, sizeInBytes, decoded, fileRate))
            {
                releaseBusy();
                return;
            }

            storeImpulseResponse (decoded.audio(), rampInSamples, true, newReverse, newInvertPolarity, fileRate, newHostSampleRate,
                                  hostBlockSize, irGain, newGain, newPitch, newStart, newEnd, newFadeIn, newFadeInCurve,
                                  newFadeOut, newFadeOutCurve, newFilterEnabled, newFilterType, newFilterFrequency,
                                  newFilterResonance, false, 100, 20000.0f);
        }
        catch (const std::bad_alloc&)
        {
            abandonLoad();
        }

        return;
    }

    auto staged = stageImpulseResponse (data, sizeInBytes, rampInSamples, newHostSampleRate, hostBlockSize, irGain);

    if (! staged.isValid())
    {
        // Undecodable or out of memory: inactive, with the previous convolvers and responses.
        releaseBusy();
        return;
    }

    installClaimed (staged);
}

void ConvolverEngine::setImpulseResponse (const juce::AudioBuffer<float>& buffer, int rampInSamples, bool fullPipeline,
                                          bool newReverse, bool newInvertPolarity, double newIrSampleRate,
                                          double newHostSampleRate, double hostBlockSize, float irGain,
                                          float newGain, float newPitch, float newStart, float newEnd,
                                          float newFadeIn, float newFadeInCurve, float newFadeOut, float newFadeOutCurve,
                                          bool newFilterEnabled, int newFilterType, float newFilterFrequency,
                                          float newFilterResonance, bool newPreFilterEnabled, int newPreFilterLength,
                                          float newPreFilterFrequency)
{
    if (! isUsableRate (newIrSampleRate) || ! isUsableRate (newHostSampleRate) || std::isnan (hostBlockSize))
        return;

    const int requestsBefore = rebuildRequested.load();

    if (! claimForLoad (requestsBefore))
        return;

    isActive = false;

    if (! fullPipeline)
    {
        auto staged = stageImpulseResponse (buffer, rampInSamples, newIrSampleRate, newHostSampleRate, hostBlockSize, irGain);

        if (staged.isValid())
            installClaimed (staged);
        else
            abandonLoad();

        return;
    }

    try
    {
        storeImpulseResponse (buffer, rampInSamples, true, newReverse, newInvertPolarity, newIrSampleRate,
                              newHostSampleRate, hostBlockSize, irGain, newGain, newPitch, newStart, newEnd, newFadeIn,
                              newFadeInCurve, newFadeOut, newFadeOutCurve, newFilterEnabled, newFilterType,
                              newFilterFrequency, newFilterResonance, newPreFilterEnabled, newPreFilterLength,
                              newPreFilterFrequency);
    }
    catch (const std::bad_alloc&)
    {
        abandonLoad();
    }
}

bool ConvolverEngine::installImpulseResponse (StagedResponse& staged)
{
    if (! staged.isValid())
        return false;

    const int requestsBefore = rebuildRequested.load();

    if (! claimForLoad (requestsBefore))
        return false;

    isActive = false;
    return installClaimed (staged);
}

void ConvolverEngine::setFormatForAudioThread (double newHostSampleRate, int plannedBlock)
{
    // Allocated before the audio thread is held off, so a failure leaves the old one in place.
    juce::AudioBuffer<float> grownWetBuffer;

    if (plannedBlock > wetBuffer.getNumSamples())
    {
        grownWetBuffer.setSize (2, plannedBlock + 1);
        grownWetBuffer.clear();
    }

    whileAudioThreadExcluded ([&]
                              {
                                  outputGain.prepare (newHostSampleRate, 0.01);

                                  if (grownWetBuffer.getNumSamples() > 0)
                                      std::swap (wetBuffer, grownWetBuffer);

                                  loadState = LoadState::idle;

                                  const float step = 1.0f / (static_cast<float> (newHostSampleRate) * 0.025f);
                                  fadeInRamp.descending = 0;
                                  fadeInRamp.value = fadeInRamp.floor;
                                  fadeInRamp.step = step;
                                  fadeOutRamp.descending = 1;
                                  fadeOutRamp.value = 1.0f;
                                  fadeOutRamp.step = step;
                              });
}

bool ConvolverEngine::installClaimed (StagedResponse& staged)
{
    isActive = false;

    try
    {
        setFormatForAudioThread (staged.hostSampleRate, staged.plannedBlock);
    }
    catch (const std::bad_alloc&)
    {
        abandonLoad();
        return false;
    }

    progress = 0.5;
    headSize = staged.headSize;
    tailSize = staged.tailSize;
    progress = 2.0;
    progress = 3.0;
    progress = 4.0;
    progress = 5.0;
    progress = 6.0;

    ConvolverPair pair { std::move (staged.left), std::move (staged.right) };
    progress = 7.0;
    preparedLength = staged.prepared.getNumSamples();
    // The unedited response is what plays: the editor shows its length, not an older edit's.
    preparedSeconds = staged.prepared.getNumSamples() / staged.hostSampleRate;
    progress = 8.0;

    const bool installed = handOver (pair, staged.prepared, staged.preparedSamples);
    staged.left = std::move (pair.left);
    staged.right = std::move (pair.right);

    if (installed)
    {
        // The old raw response leaves with the old prepared one.
        rawChannelCount = staged.raw->getNumChannels();
        rawLength = staged.raw->getNumSamples();
        hostSampleRate = staged.hostSampleRate;
        irSampleRate = staged.irSampleRate;
        std::swap (rawImpulseResponse, staged.raw);
        rawSeconds = rawLength / irSampleRate;
    }

    if (installed)
    {
        isActive = true;
        isPrepared = true;
        sendChangeMessage();
    }

    releaseBusy();
    progress = 10.0;
    return installed;
}

void ConvolverEngine::storeImpulseResponse (const juce::AudioBuffer<float>& buffer, int rampInSamples, bool,
                                            bool newReverse, bool newInvertPolarity, double newIrSampleRate,
                                            double newHostSampleRate, double hostBlockSize, float irGain,
                                            float newGain, float newPitch, float newStart, float newEnd,
                                            float newFadeIn, float newFadeInCurve, float newFadeOut, float newFadeOutCurve,
                                            bool newFilterEnabled, int newFilterType, float newFilterFrequency,
                                            float newFilterResonance, bool newPreFilterEnabled, int newPreFilterLength,
                                            float newPreFilterFrequency)
{
    isActive = false;

    StagedResponse plan;
    planPartitions (hostBlockSize, plan);
    setFormatForAudioThread (newHostSampleRate, plan.plannedBlock);
    headSize = plan.headSize;
    tailSize = plan.tailSize;

    progress = 0.5;
    progress = 2.0;

    // The caller may hand in this engine's own raw response: it is read whole before it is
    // replaced, and never written.
    rawChannelCount = buffer.getNumChannels();
    rawLength = buffer.getNumSamples();
    hostSampleRate = newHostSampleRate;
    irSampleRate = newIrSampleRate;

    SampleChannels raw (rawChannelCount, rawLength);

    for (int ch = 0; ch < workingChannels (rawChannelCount); ++ch)
        raw.audio().copyFrom (ch, 0, buffer, ch, 0, rawLength);

    progress = 3.0;
    rawSeconds = rawLength / irSampleRate;
    progress = 4.0;

    applyGainStage (raw.audio(), irGain, rampInSamples);
    rawImpulseResponse = SharedResponseStore::getInstance().shareSamples (std::move (raw));

    progress = 5.0;

    reverse = newReverse;
    invertPolarity = newInvertPolarity;
    gain = newGain;
    pitch = newPitch;
    start = newStart;
    end = newEnd;
    fadeIn = newFadeIn;
    fadeInCurve = newFadeInCurve;
    fadeOut = newFadeOut;
    fadeOutCurve = newFadeOutCurve;
    filterEnabled = newFilterEnabled;
    filterType = newFilterType;
    filterFrequency = newFilterFrequency;
    filterResonance = newFilterResonance;
    preFilterEnabled = newPreFilterEnabled;
    preFilterLength = newPreFilterLength;
    preFilterFrequency = newPreFilterFrequency;
    fadeSettings.set (newFadeIn, newFadeInCurve, newFadeOut, newFadeOutCurve, 80.0f);

    isBusy = false;

    stopPreparation();

    applyParameters();
}

//==============================================================================
bool ConvolverEngine::shouldExitPreparation() const
{
    return isThreadRunning() && threadShouldExit();
}

void ConvolverEngine::finishPreparation()
{
    isPrepared = true;
    releaseBusy();
    progress = 10.0;
}

void ConvolverEngine::finishApply()
{
    isPrepared = true;
    releaseBusy();
    progress = 10.0;
}

bool ConvolverEngine::handOver (ConvolverPair& newPair, juce::AudioBuffer<float>& newPrepared,
                                std::shared_ptr<const juce::AudioBuffer<float>>& newPreparedSamples)
{
    // A clear arrived while this load held the engine: the clear is the newer request.
    if (isRebuildPending())
    {
        rebuildConvolvers();
        return false;
    }

    replaceConvolvers (newPair, true);
    // The old samples leave after the view of them, so no copy is reading them then.
    replacePreparedImpulseResponse (newPrepared);
    std::swap (preparedSamples, newPreparedSamples);
    return true;
}

void ConvolverEngine::applyParameters()
{
    progress = 0.5;

    if (shouldExitPreparation() || ! claimBusy())
    {
        // Releases a load state machine waiting in `applying`; isBusy stays with its holder.
        isPrepared = true;
        progress = 10.0;
        return;
    }

    isPrepared = false;

    try
    {
        prepareAndHandOver();
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: the preparation builds nothing and the previous response plays on.
        finishPreparation();
    }
}

void ConvolverEngine::prepareAndHandOver()
{
    const float g = gain.load() < 0.0f ? 1.0f : gain.load();
    const float p = pitch.load() < 0.0f ? 0.5f : std::min (pitch.load(), 1.0f);
    float s = std::max (start.load(), 0.0f);
    float e = end.load() < 0.0f ? 1.0f : end.load();
    const bool reversed = reverse.load();
    const bool inverted = invertPolarity.load();

    // Only the holder of isBusy replaces it.
    const auto& rawResponse = getRawImpulseResponse();
    const int N = rawResponse.getNumSamples();
    const int channels = workingChannels (rawChannelCount);

    if (N == 0 || rawChannelCount == 0 || shouldExitPreparation())
        return finishPreparation();

    // Crop.
    if (s >= 1.0f)
    {
        s = 0.99999f;

        if (e <= 0.0f)
            e = 1.0f;
    }
    else if (e <= 0.0f)
    {
        e = 0.00001f;
    }

    if (e <= s)
        e = s + 0.00001f;

    const int first = std::min (static_cast<int> (s * static_cast<float> (N)), N);
    const int last = std::min (static_cast<int> (static_cast<float> (N) * e), N);
    int n = last - first;

    if (n < 1)
        n = N <= 64 ? 1 : 64;

    SampleChannels cropChannels (rawChannelCount, n);
    auto& crop = cropChannels.audio();

    if (! rawResponse.hasBeenCleared())
    {
        const int available = std::min (n, N - first);

        for (int ch = 0; ch < channels; ++ch)
            crop.copyFrom (ch, 0, rawResponse, ch, first, available);
    }

    progress = 1.0;

    if (shouldExitPreparation())
        return finishPreparation();

    // Pre-filter over the first samples of the crop.
    if (preFilterEnabled.load())
    {
        preFilter.prepare (hostSampleRate.load());
        preFilter.reset (false);
        preFilter.setCutoffNow (false, preFilterFrequency.load());
        preFilter.updateCoefficients();

        const int count = std::min (preFilterLength.load(), n);

        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < channels; ++ch)
                crop.getWritePointer (ch)[i] = preFilter.processSample (crop.getReadPointer (ch)[i], ch);
    }

    // Pitch: a speed factor from 0.5 (pitch 1, half as long) to 8 (pitch 0, eight times as long).
    SampleChannels pitchedChannels;
    auto& pitched = pitchedChannels.audio();
    int m = n;

    if (p == 0.5f)
    {
        // Unpitched, the crop itself goes on.
        std::swap (pitchedChannels, cropChannels);
    }
    else
    {
        const float c = p > 0.5f ? 1.5f - p : 1.0f + (p - 0.5f) * -14.0f;
        const double ratio = irSampleRate / (static_cast<double> (c) * irSampleRate);
        m = static_cast<int> (std::ceil (n / ratio));
        pitchedChannels.setSize (rawChannelCount, m);

        for (int ch = 0; ch < channels; ++ch)
            resampleChannel (interpolators[ch != 0 ? 1 : 0], crop.getReadPointer (ch), n, pitched.getWritePointer (ch), m, ratio);

        pitched.applyGain (static_cast<float> (ratio));
        cropChannels.release();
    }

    progress = 2.0;

    if (shouldExitPreparation())
        return finishPreparation();

    if (reversed && ! pitched.hasBeenCleared())
        pitched.reverse (0, m);

    progress = 3.0;
    fadeSettings.apply (pitched, m);

    if (shouldExitPreparation())
        return finishPreparation();

    progress = 4.0;
    // The edited response's samples are shared only in the sense that the installed view keeps
    // them alive; nothing else holds them.
    auto preparedChannels = std::make_shared<SampleChannels>();
    resampleImpulseResponse (pitched, *preparedChannels, irSampleRate, hostSampleRate.load());
    pitchedChannels.release();
    auto& prepared = preparedChannels->audio();

    progress = 5.0;

    if (g != 1.0f)
        prepared.applyGain (g);

    progress = 6.0;

    if (inverted && ! prepared.hasBeenCleared())
        prepared.applyGain (-1.0f);

    progress = 7.0;

    if (shouldExitPreparation())
        return finishPreparation();

    if (filterEnabled.load())
    {
        const int type = filterType.load();
        static constexpr int32_t typeTable[] = { StateVariableFilter::lowPass, StateVariableFilter::highPass,
                                                 StateVariableFilter::unitGainBandPass, StateVariableFilter::notch };
        const int stages = (type % 2 != 0) ? 2 : 1;

        for (auto& filter : irFilters)
        {
            filter.prepare (hostSampleRate.load());

            if (type >= 0 && type <= 7)
                filter.setType (typeTable[type / 2]);

            filter.reset (false);
            filter.setCutoffNow (false, filterFrequency.load());
            filter.setResonanceNow (false, filterResonance.load());
            filter.updateCoefficients();
        }

        const int length = prepared.getNumSamples();

        for (int i = 0; i < length; ++i)
            for (int stage = 0; stage < stages; ++stage)
                for (int ch = 0; ch < channels; ++ch)
                    prepared.getWritePointer (ch)[i] = irFilters[stage].processSample (prepared.getReadPointer (ch)[i], ch);
    }

    progress = 8.0;
    const int M = prepared.getNumSamples();
    preparedSeconds = M / hostSampleRate.load();
    preparedLength = M;

    if (shouldExitPreparation())
        return finishPreparation();

    auto pair = makeConvolvers (prepared, rawChannelCount, headSize, tailSize);
    // Handed over with the view; the samples of the response it replaces come back here.
    std::shared_ptr<const juce::AudioBuffer<float>> samples (preparedChannels, &prepared);
    auto view = viewOf (prepared);
    preparedChannels.reset();

    // A silent response stays marked clear, as its copies are (nothing else reads it yet).
    if (prepared.hasBeenCleared())
        view.clear();

    if (shouldExitPreparation())
    {
        // Asked to stop after the work was done: the new convolvers stay, inactive as before.
        handOver (pair, view, samples);
        return finishPreparation();
    }

    progress = 9.0;
    const bool installed = handOver (pair, view, samples);

    if (installed)
    {
        isActive = true;
        isPrepared = true;
        sendChangeMessage();
    }

    finishPreparation();
}

//==============================================================================
void ConvolverEngine::resampleChannel (juce::LagrangeInterpolator& interpolator, const float* source, int sourceLength,
                                       float* destination, int destinationLength, double ratio)
{
    // The interpolator reads as far as the output needs, which can be a little past the end of
    // the source: give it silence there instead of whatever follows in memory.
    const auto needed = static_cast<size_t> (std::ceil (destinationLength * ratio)) + 8;
    Buffer<float> padded (std::max (static_cast<size_t> (sourceLength), needed));
    std::copy (source, source + sourceLength, padded.get());

    interpolator.reset();
    interpolator.process (ratio, padded.get(), destination, destinationLength);
}

void ConvolverEngine::resample (const juce::AudioBuffer<float>& source, SampleChannels& destination, double fromRate,
                                double toRate, int channels, juce::LagrangeInterpolator (&interpolatorsToUse)[2])
{
    if (std::abs (fromRate - toRate) < 0.000001)
    {
        // A copy; a source marked clear gives a cleared destination, marked clear as well.
        destination.setSize (source.getNumChannels(), source.getNumSamples());

        if (! source.hasBeenCleared())
            for (int ch = 0; ch < source.getNumChannels(); ++ch)
                destination.audio().copyFrom (ch, 0, source, ch, 0, source.getNumSamples());

        return;
    }

    const double ratio = fromRate / toRate;
    const int length = static_cast<int> (std::ceil (source.getNumSamples() / ratio));
    destination.setSize (source.getNumChannels(), length);
    auto& resampled = destination.audio();

    for (int ch = 0; ch < std::min (channels, source.getNumChannels()); ++ch)
        resampleChannel (interpolatorsToUse[ch != 0 ? 1 : 0], source.getReadPointer (ch), source.getNumSamples(),
                         resampled.getWritePointer (ch), length, ratio);

    resampled.applyGain (static_cast<float> (ratio));
}

void ConvolverEngine::resampleImpulseResponse (const juce::AudioBuffer<float>& source, SampleChannels& destination,
                                               double fromRate, double toRate)
{
    resample (source, destination, fromRate, toRate, workingChannels (rawChannelCount), interpolators);
}
} // namespace halvex
