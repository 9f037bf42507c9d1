#include "framework/playback/Playback.h"

#include <algorithm>
#include <limits>

namespace halvex
{
namespace
{
constexpr double slowestIncrement = 0.001;
constexpr int decodeChunk = 1 << 16;
constexpr int randomStartMargin = 100;
} // namespace

Playback::Playback() : juce::Thread ("FilePlaybackThread")
{
    gainRamp.setCurrentAndTarget (1.0f);
    panRamp.setCurrentAndTarget (0.5f);
}

Playback::~Playback()
{
    stopThread (1000);
    delete assignedReader.exchange (nullptr);
}

void Playback::prepare (double newHostSampleRate)
{
    hostSampleRate.store (newHostSampleRate);
    rateChanged.store (true);
}

void Playback::loadFromMemory (const void* data, std::size_t numBytes)
{
    ready.store (false);

    auto assignment = std::make_unique<Assignment>();
    assignment->reader.reset (flacFormat.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));

    // Whatever the decoder has not picked up yet is replaced; the reader it works with is its own.
    delete assignedReader.exchange (assignment.release());

    loaded.store (false);
    looping.store (true);
    loadState.store (requested);
}

void Playback::restart()
{
    restartRequested.store (true);
}

bool Playback::isLoadPending() const noexcept
{
    const int state = loadState.load();
    return state == requested || state == loading;
}

void Playback::updateLoadState() noexcept
{
    int state = loadState.load();

    if (state == requested && ! isThreadRunning())
    {
        // Silence first: the decoder is about to rewrite the recording.
        ready.store (false);

        if (loadState.compare_exchange_strong (state, loading))
            startThread (juce::Thread::Priority::highest);
    }
    else if (state == loading && ! isThreadRunning())
    {
        // A new request arriving meanwhile keeps the state at "requested" and wins.
        if (loadState.compare_exchange_strong (state, settled))
        {
            if (loaded.load())
                applyRate();

            ready.store (loaded.load());
        }
    }

    applyRequests();
}

void Playback::finishPendingLoad()
{
    // Each turn either waits for the decoder or moves the load on; a request that arrives while
    // the decoder still runs takes one more turn.
    while (isLoadPending())
    {
        if (isThreadRunning())
            waitForThreadToExit (-1);

        updateLoadState();
    }
}

void Playback::applyRequests() noexcept
{
    const bool pending = isLoadPending();

    // Plain loads first: the per-sample path should not pay for read-modify-writes.
    if (! pending && rateChanged.load (std::memory_order_relaxed) && rateChanged.exchange (false))
    {
        const double rate = hostSampleRate.load();
        gainRamp.prepare (rate, 0.01);
        panRamp.prepare (rate, 0.01);

        if (numChannels > 0)
            applyRate();
    }

    if (restartRequested.load (std::memory_order_relaxed) && restartRequested.exchange (false))
    {
        // A pending load starts at sample 0 anyway; the decoder owns the positions until then.
        if (! pending)
            randomiseStart();

        gainRamp.setTarget (1.0f);
    }
}

void Playback::applyRate() noexcept
{
    increment = std::max (slowestIncrement, fileSampleRate / hostSampleRate.load());
}

void Playback::randomiseStart() noexcept
{
    if (lengthInSamples > randomStartMargin)
        position[0] = (double) random.nextInt (juce::Range<int> (1, lengthInSamples - randomStartMargin));

    position[1] = position[0];
}

void Playback::run()
{
    ready.store (false);

    if (threadShouldExit())
        return;

    loadFromReader (false);
}

void Playback::takeOverAssignedReader()
{
    if (std::unique_ptr<Assignment> assignment { assignedReader.exchange (nullptr) })
        reader = std::move (assignment->reader);
}

void Playback::loadFromReader (bool readyValue)
{
    takeOverAssignedReader();

    if (reader == nullptr)
    {
        ready.store (false);
        loaded.store (false);
        return;
    }

    fileSampleRate = reader->sampleRate;
    applyRate();
    position[0] = position[1] = 0.0;

    if (! decodeInto (*reader))
    {
        loaded.store (false);
        return;
    }

    loaded.store (true);
    ready.store (readyValue);
}

bool Playback::decodeInto (juce::AudioFormatReader& source)
{
    // The player plays at most two channels; longer recordings than an int can index are cut.
    numChannels = (int) std::min<unsigned int> (source.numChannels, 2);
    lengthInSamples = (int) std::min<juce::int64> (source.lengthInSamples, std::numeric_limits<int>::max() - 1);

    samples.setSize (numChannels, lengthInSamples, false, false, true);
    samples.clear();

    for (int start = 0; start < lengthInSamples; start += decodeChunk)
    {
        if (threadShouldExit())
            return false;

        const int count = std::min (decodeChunk, lengthInSamples - start);
        source.read (&samples, start, count, start, true, numChannels > 1);
    }

    return true;
}

bool Playback::nextFrame (double& pos, Frame& frame) noexcept
{
    const int length = lengthInSamples;
    const double p = pos;
    int i = std::max (0, (int) p);
    int j;

    if (i >= length)
    {
        if (! looping.load (std::memory_order_relaxed))
        {
            finished = true;
            return false;
        }

        i = length - 1;
        j = 0;
    }
    else if (! looping.load (std::memory_order_relaxed))
    {
        if (i + 1 >= length)
        {
            finished = true;
            return false;
        }

        pos += increment;

        if (pos >= length)
        {
            finished = true;
            return false;
        }

        frame = { i, i + 1, (float) (p - i) };
        return true;
    }
    else
    {
        j = i + 1 >= length ? i + 1 - length : i + 1;
    }

    finished = false;
    pos += increment;

    if (pos >= length)
        pos -= length;

    frame = { i, j, (float) (p - i) };
    return true;
}

float Playback::interpolate (int channel, const Frame& frame, double gain) const noexcept
{
    const float* data = samples.getReadPointer (std::min (channel, numChannels - 1));
    const double f = frame.fraction;
    return (float) (((1.0 - f) * data[frame.first] + f * data[frame.second]) * gain);
}

float Playback::getNextSample() noexcept
{
    updateLoadState();

    if (! ready.load() || numChannels == 0)
        return 0.0f;

    const float gain = gainRamp.getNextValue();
    if (gain <= 0.0f)
        return 0.0f;

    Frame frame {};
    if (! nextFrame (position[0], frame))
        return 0.0f;

    const float balance = panRamp.getNextValue();
    float value = interpolate (0, frame, gain);

    if (balance >= 0.5f)
        value = value * (1.0f - balance) * 2.0f;

    return value;
}

float Playback::getChannelSample (int channel) noexcept
{
    if (channel == 0)
        updateLoadState();

    if (! ready.load() || numChannels == 0)
        return 0.0f;

    const bool first = channel == 0;
    const float gain = first ? gainRamp.getNextValue() : gainRamp.getCurrentValue();
    if (gain <= 0.0f)
        return 0.0f;

    Frame frame {};
    if (! nextFrame (position[first ? 0 : 1], frame))
        return 0.0f;

    const float balance = first ? panRamp.getNextValue() : panRamp.getCurrentValue();
    float value = interpolate (channel, frame, gain);

    if (first && balance >= 0.5f)
        value = value * (1.0f - balance) * 2.0f;
    else if (! first && balance < 0.5f)
        value = value * 2.0f * balance;

    return value;
}

void Playback::addStereo (float& left, float& right) noexcept
{
    updateLoadState();

    if (! ready.load() || numChannels == 0)
        return;

    const float gain = gainRamp.getNextValue();
    if (gain <= 0.0f)
        return;

    Frame frame {};
    if (! nextFrame (position[0], frame))
        return;

    const float balance = panRamp.getNextValue();
    const float addLeft = interpolate (0, frame, gain);
    const float addRight = interpolate (1, frame, gain);

    left += balance >= 0.5f ? addLeft * (1.0f - balance) * 2.0f : addLeft;
    right += balance < 0.5f ? addRight * 2.0f * balance : addRight;
}
} // namespace halvex
