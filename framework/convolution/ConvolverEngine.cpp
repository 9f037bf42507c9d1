#include "framework/convolution/ConvolverEngine.h"

#include "framework/convolution/RunBoth.h"

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

namespace halvex
{
namespace
{
void waitBriefly()
{
    std::this_thread::sleep_for (std::chrono::microseconds (100));
}
} // namespace

/** Marks a per-block step or a reset as a user of the convolver pair for its whole duration,
    so a thread replacing the pair can wait until no user is left. */
class ConvolverEngine::ScopedBlock
{
public:
    explicit ScopedBlock (ConvolverEngine& e) : engine (e) { engine.usersInside.fetch_add (1); }
    ~ScopedBlock() { engine.usersInside.fetch_sub (1); }

    ScopedBlock (const ScopedBlock&) = delete;
    ScopedBlock& operator= (const ScopedBlock&) = delete;

    bool pairIsBeingReplaced() const noexcept { return engine.replacing.load(); }

private:
    ConvolverEngine& engine;
};

ConvolverEngine::ConvolverEngine()
    : juce::Thread ("ConvolverEngineParameters")
{
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);

    outputGain.setCurrentAndTarget (1.0f);

    leftConvolver = std::make_unique<Convolver>();
    rightConvolver = std::make_unique<Convolver>();
}

ConvolverEngine::~ConvolverEngine()
{
    stopPreparation();

    rightConvolver.reset();
    leftConvolver.reset();
}

//==============================================================================
bool ConvolverEngine::claimBusy (int attempts)
{
    for (int attempt = 1;; ++attempt)
    {
        bool expected = false;

        if (isBusy.compare_exchange_strong (expected, true))
            return true;

        if (attempt >= attempts)
            return false;

        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110);
    }
}

bool ConvolverEngine::claimForLoad (int requestsBefore)
{
    if (! claimBusy())
        return false;

    rebuildsSettled = requestsBefore;
    return true;
}

void ConvolverEngine::releaseBusy()
{
    isBusy = false;

    // A clear that found the engine held has left its request, counted before it tried to
    // claim: whoever releases after that sees it, and honours it rather than letting the
    // response just loaded play on. Should another thread claim first, its release does.
    while (isRebuildPending())
    {
        bool expected = false;

        if (! isBusy.compare_exchange_strong (expected, true))
            return;

        rebuildConvolvers();
        isBusy = false;
    }
}

void ConvolverEngine::abandonLoad()
{
    // The installed prepared response keeps the samples it is a view of itself.
    rawImpulseResponse.reset();

    rawChannelCount = 0;
    rawLength = 0;
    isActive = false;
    progress = 10.0;
    releaseBusy();
}

ConvolverEngine::ConvolverPair ConvolverEngine::makeConvolvers (const juce::AudioBuffer<float>& response, int channels,
                                                               int head, int tail)
{
    ConvolverPair pair { std::make_unique<Convolver>(), std::make_unique<Convolver>() };
    const int length = response.getNumSamples();

    if (length > 0 && response.getNumChannels() > 0)
    {
        const float* leftResponse = response.getReadPointer (0);

        if (channels >= 2 && response.getNumChannels() >= 2)
        {
            pair.left->init (head, tail, leftResponse, length);
            pair.right->init (head, tail, response.getReadPointer (1), length);
            return pair;
        }

        // Most of a first load's time goes to page faults on freshly taken memory, and two
        // threads take them at once: the right channel's history is first touched (cleared)
        // on a thread of its own while the left builds. The memory itself is taken here, so
        // it comes from where this thread's allocations always come from.
        pair.right->prepareToShare (head, tail, leftResponse, length);
        runBoth ([&pair] { pair.right->reset(); }, [&] { pair.left->init (head, tail, leftResponse, length); });

        // A mono response plays on both channels from one set of spectra.
        pair.right->initSharingResponse (*pair.left);
    }

    return pair;
}

void ConvolverEngine::whileAudioThreadExcluded (const std::function<void()>& change)
{
    replacing = true;

    while (usersInside.load() > 0)
        waitBriefly();

    change();
    replacing = false;
}

void ConvolverEngine::replaceConvolvers (ConvolverPair& newPair, bool holdsResponse)
{
    // The old pair ends up in newPair; the caller deletes it once no block can reach it.
    whileAudioThreadExcluded ([&]
                              {
                                  std::swap (leftConvolver, newPair.left);
                                  std::swap (rightConvolver, newPair.right);
                                  pairHoldsResponse = holdsResponse;
                              });
}

void ConvolverEngine::rebuildConvolvers()
{
    const int requests = rebuildRequested.load();
    isActive = false;

    try
    {
        ConvolverPair empty { std::make_unique<Convolver>(), std::make_unique<Convolver>() };
        juce::AudioBuffer<float> silent (2, 1);
        silent.clear();

        replaceConvolvers (empty, false);
        empty = {};
        replacePreparedImpulseResponse (silent);
        preparedSamples.reset();
    }
    catch (const std::bad_alloc&)
    {
        // No memory for an empty pair: the old one stays, unused while the engine is inactive.
    }

    // Without its raw response a later preparation cannot bring the old sound back. A prepared
    // response still installed as a view of it keeps its samples itself.
    rawImpulseResponse.reset();

    rawLength = 0;

    rebuildsSettled = requests;
    sendChangeMessage();
}

void ConvolverEngine::clearImpulseResponse()
{
    isActive = false;

    stopPreparation();

    // The request is counted before the claim is tried, so a load or preparation holding the
    // engine cannot release it unseen; that holder then clears instead of waiting for us.
    rebuildRequested.fetch_add (1);

    if (claimBusy (1))
    {
        rebuildConvolvers();
        releaseBusy();
    }
}

//==============================================================================
void ConvolverEngine::resetConvolverState()
{
    if (leftConvolver != nullptr || rightConvolver != nullptr)
    {
        if (leftConvolver != nullptr)
            leftConvolver->reset();

        if (rightConvolver != nullptr)
            rightConvolver->reset();
    }

    loadState = LoadState::idle;
}

void ConvolverEngine::resetConvolvers()
{
    if (! isActive.load())
        return;

    bool expected = false;

    if (! isResetting.compare_exchange_strong (expected, true))
        return;

    {
        ScopedBlock use (*this);

        if (use.pairIsBeingReplaced())
        {
            loadState = LoadState::idle;
        }
        else
        {
            // A block that began before the flag went up may still be convolving.
            while (audioInside.load())
                waitBriefly();

            resetConvolverState();
        }
    }

    isResetting = false;
}

//==============================================================================
bool ConvolverEngine::convolversAreReady() const noexcept
{
    return isPrepared.load() && leftConvolver != nullptr && rightConvolver != nullptr
           && leftConvolver->isReady() && rightConvolver->isReady();
}

void ConvolverEngine::convolveInto (juce::AudioBuffer<float>& buffer, int offset, int count, Variant variant,
                                    bool mayConvolve, const WetBlend& blend)
{
    const int channels = buffer.getNumChannels();
    const float* inLeft = buffer.getReadPointer (0, offset);
    const float* inRight = buffer.getReadPointer (std::min (1, channels - 1), offset);
    float* wetLeft = wetBuffer.getWritePointer (0);
    float* wetRight = wetBuffer.getWritePointer (1);

    const bool ready = mayConvolve && convolversAreReady() && (variant != Variant::auxiliaryA || isActive.load());
    // A response that was entirely near-silent builds convolvers that are never ready; its
    // wet signal is silence, not the input. So is a block that meets a reset from another
    // thread: it may not touch the convolvers, and must not pass the input on as wet.
    const bool silentResponse = mayConvolve && ! ready && isPrepared.load() && pairHoldsResponse.load();

    if (ready)
    {
        const auto tailWait = TailWait::forBlock (renderingOffline.load(), count, hostSampleRate.load());
        leftConvolver->setTailWait (tailWait);
        rightConvolver->setTailWait (tailWait);
        DoubleConvolver::prepareHeadsTogether (*leftConvolver, *rightConvolver);
        leftConvolver->process (inLeft, wetLeft, count);
        rightConvolver->process (inRight, wetRight, count);
    }
    else if (variant == Variant::auxiliaryA || silentResponse || ! mayConvolve)
    {
        std::fill (wetLeft, wetLeft + count, 0.0f);
        std::fill (wetRight, wetRight + count, 0.0f);
    }
    else
    {
        std::copy (inLeft, inLeft + count, wetLeft);
        std::copy (inRight, inRight + count, wetRight);
    }

    switch (variant)
    {
        case Variant::main:
            for (int i = 0; i < count; ++i)
            {
                const float g = outputGain.getNextValue();
                buffer.getWritePointer (0)[offset + i] = g * wetLeft[i];

                if (channels > 1)
                    buffer.getWritePointer (1)[offset + i] = g * wetRight[i];
            }
            break;

        case Variant::auxiliaryA:
            if (blend)
                blend (buffer, wetBuffer, offset, count);
            break;

        case Variant::auxiliaryB:
            buffer.copyFrom (0, offset, wetLeft, count);

            if (channels > 1)
                buffer.copyFrom (1, offset, wetRight, count);
            break;
    }
}

bool ConvolverEngine::process (juce::AudioBuffer<float>& buffer, int numSamples, Variant variant, const WetBlend& blend)
{
    numSamples = std::min (numSamples, buffer.getNumSamples());

    if (numSamples <= 0 || buffer.getNumChannels() == 0)
        return true;

    ScopedBlock use (*this);

    if (use.pairIsBeingReplaced() || isRebuildPending())
    {
        // The convolvers are out of reach this block: the wet signal is silence.
        if (variant != Variant::auxiliaryA)
            for (int channel = 0; channel < std::min (2, buffer.getNumChannels()); ++channel)
                buffer.clear (channel, 0, numSamples);

        return false;
    }

    if (variant != Variant::auxiliaryA && ! isActive.load())
        return true;

    // A reset from another thread waits while this flag is up, and a block that sees the reset
    // coming leaves the convolvers and the load state alone.
    audioInside = true;
    const bool resetRunning = isResetting.load();

    if (resetRunning)
        audioInside = false;
    else
        updateLoadState();

    const int chunk = wetBuffer.getNumSamples();

    for (int done = 0; done < numSamples; done += chunk)
        convolveInto (buffer, done, std::min (chunk, numSamples - done), variant, ! resetRunning, blend);

    audioInside = false;

    if (! resetRunning)
        applyLoadFades (buffer, numSamples);

    return true;
}

void ConvolverEngine::StagedResponse::prime (const juce::AudioBuffer<float>& signal, int numSamples)
{
    numSamples = std::min (numSamples, signal.getNumSamples());

    if (! isValid() || numSamples <= 0 || signal.getNumChannels() < 2)
        return;

    try
    {
        std::vector<float> dropped (static_cast<size_t> (numSamples));
        left->process (signal.getReadPointer (0), dropped.data(), numSamples);
        right->process (signal.getReadPointer (1), dropped.data(), numSamples);
    }
    catch (const std::bad_alloc&)
    {
        // No memory to prime with: the convolvers start from silence, as they would unprimed.
    }
}

void ConvolverEngine::primeConvolvers (const juce::AudioBuffer<float>& signal, int numSamples)
{
    numSamples = std::min (numSamples, signal.getNumSamples());

    if (numSamples <= 0 || signal.getNumChannels() < 2)
        return;

    ScopedBlock use (*this);

    if (use.pairIsBeingReplaced() || isRebuildPending() || ! isActive.load())
        return;

    // The same hand-over with a reset from another thread as the per-block step's.
    audioInside = true;

    if (isResetting.load() || ! convolversAreReady())
    {
        audioInside = false;
        return;
    }

    const int chunk = wetBuffer.getNumSamples();

    for (int done = 0; done < numSamples; done += chunk)
    {
        const int count = std::min (chunk, numSamples - done);
        const auto tailWait = TailWait::forBlock (renderingOffline.load(), count, hostSampleRate.load());
        leftConvolver->setTailWait (tailWait);
        rightConvolver->setTailWait (tailWait);
        leftConvolver->process (signal.getReadPointer (0, done), wetBuffer.getWritePointer (0), count);
        rightConvolver->process (signal.getReadPointer (1, done), wetBuffer.getWritePointer (1), count);
    }

    audioInside = false;
}

void ConvolverEngine::waitForPreparation()
{
    if (isThreadRunning())
        waitForThreadToExit (-1);
}

void ConvolverEngine::stopPreparation()
{
    // JUCE kills a thread that outlives a timed stop; a preparation killed mid-way can leave the
    // engine claimed for ever or abort the process, so it is asked to stop and always awaited.
    signalThreadShouldExit();
    waitForPreparation();
}

//==============================================================================
void ConvolverEngine::updateLoadState()
{
    switch (loadState.load())
    {
        case LoadState::idle:
            break;

        case LoadState::requested:
            // Never wait for a thread here: a running preparation is asked to stop, and the
            // fade-out below waits for it to end before the next one starts.
            if (isThreadRunning())
                signalThreadShouldExit();

            fadeOutRamp.restart();
            loadState = LoadState::fadingOut;
            break;

        case LoadState::fadingOut:
            if (fadeOutRamp.isFinished() && ! isThreadRunning())
            {
                if (isActive.load())
                    resetConvolverState();

                isPrepared = false;
                timerTicks = 0;

                if (! startThread (juce::Thread::Priority::highest))
                    isPrepared = true;

                loadState = LoadState::applying;
            }
            break;

        case LoadState::applying:
            if (isPrepared.load() && ! isThreadRunning())
            {
                fadeInRamp.restart();
                loadState = LoadState::fadingIn;
            }
            break;

        case LoadState::fadingIn:
            if (fadeInRamp.isFinished())
                loadState = LoadState::idle;
            break;
    }
}

void ConvolverEngine::applyLoadFades (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto state = loadState.load();

    if (state == LoadState::fadingIn)
        fadeInRamp.apply (buffer, numSamples);
    else if (state == LoadState::fadingOut || state == LoadState::applying)
        fadeOutRamp.apply (buffer, numSamples);

    const int countdown = samplesUntilApply.load();

    if (countdown > 0)
    {
        if (state == LoadState::idle)
            samplesUntilApply.fetch_sub (numSamples);

        return;
    }

    if (countdown == noCountdown)
        return;

    samplesUntilApply = noCountdown;

    if (isThreadRunning())
    {
        // Still preparing the previous change: ask it to stop and try again in 1.5 s.
        signalThreadShouldExit();
        samplesUntilApply = static_cast<int> (1.5 * hostSampleRate.load());
    }
    else
    {
        loadState = LoadState::requested;
    }
}

//==============================================================================
void ConvolverEngine::armCountdown (float pitchForDelay)
{
    int samples = static_cast<int> ((pitchForDelay < 0.5f ? 0.016 : 0.01) * hostSampleRate.load());

    if (isThreadRunning())
        samples += static_cast<int> (0.5 * hostSampleRate.load());

    samplesUntilApply = samples;
}

void ConvolverEngine::setParameters (bool newReverse, bool newInvertPolarity, bool force, bool newFilterEnabled,
                                     int newFilterType, float newGain, float newPitch, float newStart, float newEnd,
                                     float newFadeIn, float newFadeInCurve, float newFadeOut, float newFadeOutCurve,
                                     float newFilterFrequency, float newFilterResonance,
                                     bool newPreFilterEnabled, int newPreFilterLength, float newPreFilterFrequency)
{
    if (! isActive.load())
        return;

    const bool filterUnchanged = newFilterEnabled
                                     ? (filterEnabled.load() && newFilterType == filterType.load()
                                        && newFilterFrequency == filterFrequency.load() && newFilterResonance == filterResonance.load())
                                     : ! filterEnabled.load();
    const bool preFilterUnchanged = newPreFilterEnabled
                                        ? (preFilterEnabled.load() && newPreFilterLength == preFilterLength.load()
                                           && newPreFilterFrequency == preFilterFrequency.load())
                                        : ! preFilterEnabled.load();

    const bool unchanged = newGain == gain.load() && newPitch == pitch.load() && newStart == start.load() && newEnd == end.load()
                           && newFadeIn == fadeIn.load() && newFadeInCurve == fadeInCurve.load()
                           && newFadeOut == fadeOut.load() && newFadeOutCurve == fadeOutCurve.load()
                           && newReverse == reverse.load() && newInvertPolarity == invertPolarity.load()
                           && filterUnchanged && preFilterUnchanged;

    if (! force && unchanged)
    {
        if (pendingChangeMessage.exchange (false))
            sendChangeMessage();

        return;
    }

    reverse = newReverse;
    invertPolarity = newInvertPolarity;
    filterEnabled = newFilterEnabled;
    filterType = newFilterType;
    gain = newGain;
    pitch = newPitch;
    start = newStart;
    end = newEnd;
    fadeIn = newFadeIn;
    fadeInCurve = newFadeInCurve;
    fadeOut = newFadeOut;
    fadeOutCurve = newFadeOutCurve;
    filterFrequency = newFilterFrequency;
    filterResonance = newFilterResonance;
    preFilterEnabled = newPreFilterEnabled;
    preFilterLength = newPreFilterLength;
    preFilterFrequency = newPreFilterFrequency;

    pendingChangeMessage = true;
    fadeSettings.set (newFadeIn, newFadeInCurve, newFadeOut, newFadeOutCurve, 80.0f);
    armCountdown (newPitch);
}

void ConvolverEngine::setPreFilter (bool force, bool enabled, int length, float frequency)
{
    if (! isActive.load())
        return;

    const bool unchanged = enabled ? (preFilterEnabled.load() && length == preFilterLength.load() && frequency == preFilterFrequency.load())
                                   : ! preFilterEnabled.load();

    if (! force && unchanged)
    {
        if (pendingChangeMessage.exchange (false))
            sendChangeMessage();

        return;
    }

    preFilterFrequency = frequency;
    preFilterEnabled = enabled;
    preFilterLength = length;
    pendingChangeMessage = true;
    armCountdown (pitch.load());
}

//==============================================================================
void ConvolverEngine::run()
{
    if (threadShouldExit())
        return;

    applyParameters();
}

void ConvolverEngine::timerCallback()
{
    if (timerTicks < 2)
    {
        ++timerTicks;
        return;
    }

    if (loadState.load() == LoadState::idle)
    {
        loadState = LoadState::requested;
        stopTimer();
        ++timerTicks;
    }
    else
    {
        timerTicks = 3;
    }
}

int ConvolverEngine::getSkippedTailBlocks() const noexcept
{
    int skipped = 0;

    if (leftConvolver != nullptr)
        skipped += leftConvolver->getSkippedTailBlocks();

    if (rightConvolver != nullptr)
        skipped += rightConvolver->getSkippedTailBlocks();

    return skipped;
}
} // namespace halvex
