/*
 * Loads, decodes and plays one recording for the audio thread. An assigning thread puts an
 * Assignment in the atomic slot and then marks the load requested. updateLoadState, called from
 * the sample operations, starts the decoder thread (run, loadFromReader, takeOverAssignment,
 * findOrDecode, decode). Once that thread is idle it takes over the result, applies the rate and
 * publishes ready. Playing then goes through nextFrame and interpolate, or crossfadeSample for a
 * crossfaded loop, scaled by the gain and balance ramps. Rate changes and restarts wait as flags
 * until applyRequests runs them on the audio thread.
 */
#include "framework/playback/Playback.h"

#include "framework/convolution/SharedResponseStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace halvex
{
namespace
{
// Floor of the increment, so a speed of 0 or a negative pitch still moves the read position
// forward by 0.001 per sample.
constexpr double slowestIncrement = 0.001;
// Samples read per call while decoding; the decoder checks for an exit request between chunks, so
// a stop is seen within 65536 samples.
constexpr int decodeChunk = 1 << 16;
// A random start is drawn from [1, length - 100): a 1000-sample recording starts somewhere between
// 1 and 899.
constexpr int randomStartMargin = 100;
} // namespace

Playback::Playback() : juce::Thread ("FilePlaybackThread")
{
    // A fresh player plays at full gain and centred, with no ramp running.
    gainRamp.setCurrentAndTarget (1.0f);
    panRamp.setCurrentAndTarget (0.5f);
    formatManager.registerBasicFormats();
}

Playback::~Playback()
{
    // Never a timed stop: JUCE would kill a decode still running and take the process with it.
    signalThreadShouldExit();
    // Wakes the thread if it is waiting, then waits with no time limit until it returns.
    notify();
    waitForThreadToExit (-1);
    // Frees an assignment that the decoder never took over.
    delete assignment.exchange (nullptr);
}

void Playback::prepare (double newHostSampleRate)
{
    // A rate of 0 (or worse) would make the increment infinite.
    if (! (newHostSampleRate > 0.0 && std::isfinite (newHostSampleRate)))
        return;

    hostSampleRate.store (newHostSampleRate);
    rateChanged.store (true);
}

void Playback::setPitch (double speedFactor) noexcept
{
    if (std::isfinite (speedFactor))
        pitch.store ((double) (float) speedFactor);
}

void Playback::setCrossfadeTime (double milliseconds) noexcept
{
    // Anything not finite or not above 0 becomes 0, which updateCrossfade reads as no crossfade.
    crossfadeMs.store (std::isfinite (milliseconds) && milliseconds > 0.0 ? milliseconds : 0.0);
}

std::unique_ptr<juce::AudioFormatReader> Playback::createMemoryReader (const void* data, std::size_t numBytes)
{
    // The stream reads the caller's memory without copying it, which is why the data must outlive
    // the player.
    auto stream = std::make_unique<juce::MemoryInputStream> (data, numBytes, false);

    // FLAC first: it is what recordings in memory normally are.
    for (juce::AudioFormat* format : { static_cast<juce::AudioFormat*> (&flacFormat), static_cast<juce::AudioFormat*> (&wavFormat),
                                       static_cast<juce::AudioFormat*> (&aiffFormat), static_cast<juce::AudioFormat*> (&oggFormat) })
    {
        // A format that failed may have moved the stream, so each attempt starts again from the
        // first byte.
        stream->setPosition (0);

        // With false, a failed attempt leaves the stream with us, so the next format can try it.
        if (auto* made = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            return std::unique_ptr<juce::AudioFormatReader> (made);
        }
    }

    // No format accepted the data: the null reader later leaves the player silent.
    return {};
}

void Playback::loadFromMemory (const void* data, std::size_t numBytes)
{
    // Silences the audio thread at once, before the decoder's state is replaced.
    ready.store (false);

    auto next = std::make_unique<Assignment>();
    next->reader = createMemoryReader (data, numBytes);
    next->data = data;
    next->numBytes = numBytes;

    // Whatever the decoder has not picked up yet is replaced; the reader it works with is its own.
    delete assignment.exchange (next.release());

    loaded.store (false);
    looping.store (true);
    // Stored last, after the slot is filled, so an audio thread that sees "requested" also finds
    // the assignment.
    loadState.store (requested);
}

void Playback::loadFromFile (const juce::File& file)
{
    ready.store (false);

    auto next = std::make_unique<Assignment>();
    next->file = file;
    delete assignment.exchange (next.release());

    loaded.store (false);
    loadState.store (requested);
}

void Playback::restart()
{
    // A restart cancels a pending random start, so the next load starts at sample 0.
    randomStartRequested.store (false);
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

    // If a previous decode is still running, the state stays "requested" and a later call starts
    // the decoder once that decode has finished.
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
            // Only a successful load gets the rate for its own file rate and the random start it
            // asked for.
            if (loaded.load())
            {
                applyRate();

                if (randomStartRequested.exchange (false))
                    randomiseStart();
            }

            // Published last, after positions and rate are set, so the sample operations never
            // read a half-set recording.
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
        // Blocks until the decode ends, which is why this is for offline rendering only.
        if (isThreadRunning())
            waitForThreadToExit (-1);

        updateLoadState();
    }
}

void Playback::applyRequests() noexcept
{
    // Taken once, so both requests below see the same answer.
    const bool pending = isLoadPending();

    // Plain loads first: the per-sample path should not pay for read-modify-writes.
    if (! pending && rateChanged.load (std::memory_order_relaxed) && rateChanged.exchange (false))
    {
        // While a load is pending the flag stays set, and the rate is applied after the load
        // settles. prepare also settles both ramps on their targets.
        const double rate = hostSampleRate.load();
        gainRamp.prepare (rate, 0.01);
        panRamp.prepare (rate, 0.01);

        // Without a recording, fileSampleRate is still its default and the ratio would mean
        // nothing.
        if (numChannels > 0)
            applyRate();
    }

    if (restartRequested.load (std::memory_order_relaxed) && restartRequested.exchange (false))
    {
        // A pending load starts at sample 0 anyway; the decoder owns the positions until then.
        if (! pending)
            randomiseStart();

        // A restart also brings a silenced player back to full gain over 10 ms.
        gainRamp.setTarget (1.0f);
    }
}

void Playback::applyRate() noexcept
{
    // For example, a 48000 Hz file at a 44100 Hz host gives a ratio of about 1.088; with pitch 2
    // the increment is about 2.177.
    rateRatio = fileSampleRate / hostSampleRate.load();
    const double speed = rateRatio * pitch.load();
    increment = std::max (slowestIncrement, speed);
    updateCrossfade (speed);
}

void Playback::updateCrossfade (double speed) noexcept
{
    const int length = lengthInSamples;
    const double hostRate = hostSampleRate.load();
    double milliseconds = crossfadeMs.load();

    const auto disable = [&]
    {
        crossfadeEnabled = false;
        crossfadeLength = 0;
        loopEnd = length;
        tailPosition[0] = tailPosition[1] = 0.0;
    };

    if (! (milliseconds > 0.0))
    {
        disable();
        return;
    }

    // At speed 2, a 20 ms crossfade becomes 10 ms of host time.
    if (speed > 1.0)
        milliseconds /= speed;

    // Recordings shorter than 5 samples always loop without a crossfade.
    if (length < 5)
    {
        disable();
        return;
    }

    // Half the recording at most, so that the fading end and the fading start never overlap.
    double fadeSamples = std::max (2.0, std::round (0.001 * milliseconds * hostRate));

    // Note the integer halving. For example, 10 ms at 48000 Hz is 480 samples; for a 600-sample
    // recording, 480 >= 300 cuts the fade to 298 samples.
    if (fadeSamples >= length / 2)
    {
        fadeSamples = length < 8 ? 2 : length / 2 - 2;
        // Recomputed so the fade step below matches the shortened fade.
        milliseconds = fadeSamples / hostRate * 1000.0;
    }

    crossfadeLength = (int) fadeSamples;
    // The last crossfadeLength samples are heard only as the fading tail, never from the main
    // position.
    loopEnd = length - crossfadeLength;
    tailPosition[0] = tailPosition[1] = 0.0;

    // One over the fade's length in host samples: 480 samples give a step of about 0.00208, so
    // each fade spans the crossfade.
    const auto step = (float) (1.0 / (milliseconds / 1000.0 * hostRate));

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& in = fadeIn[channel];
        auto& out = fadeOut[channel];
        // The fade-in restarts from its floor (0) and the fade-out from 1. The fade-in starts at
        // 1, so the first pass plays unfaded, while the fade-out rests at its floor.
        in.restartAtOne = 0;
        out.restartAtOne = 1;
        in.gain = 1.0f;
        out.gain = out.restartValue;
        in.step = out.step = step;
    }

    crossfadeEnabled = true;
}

void Playback::randomiseStart() noexcept
{
    // A recording of 100 samples or fewer keeps its current position.
    if (lengthInSamples > randomStartMargin)
        position[0] = (double) random.nextInt (juce::Range<int> (1, lengthInSamples - randomStartMargin));

    // Channel 1 follows channel 0, so both channels start in step.
    position[1] = position[0];
    tailPosition[1] = tailPosition[0];
}

void Playback::run()
{
    ready.store (false);

    if (threadShouldExit())
        return;

    loadFromReader (false);
}

void Playback::takeOverAssignment()
{
    // An empty slot keeps the previous reader and memory key.
    std::unique_ptr<Assignment> next { assignment.exchange (nullptr) };

    if (next == nullptr)
        return;

    memoryData = next->data;
    memorySize = next->numBytes;

    // A default File marks a recording from memory; its reader, possibly null, moves over as it
    // is.
    if (next->file == juce::File())
    {
        filePath.clear();
        reader = std::move (next->reader);
        return;
    }

    filePath = next->file.getFullPathName();
    // A missing file gives a null reader, so the load ends silent.
    reader.reset (next->file.existsAsFile() ? formatManager.createReaderFor (next->file) : nullptr);
}

void Playback::loadFromReader (bool readyValue)
{
    takeOverAssignment();

    if (reader == nullptr)
    {
        ready.store (false);
        loaded.store (false);
        return;
    }

    recording = findOrDecode();

    if (recording == nullptr)
    {
        numChannels = lengthInSamples = 0;
        channelData[0] = channelData[1] = nullptr;
        ready.store (false);
        loaded.store (false);
        return;
    }

    numChannels = recording->samples.getNumChannels();
    lengthInSamples = recording->samples.getNumSamples();
    channelData[0] = recording->samples.audio().getReadPointer (0);
    // A mono recording points both channels at channel 0.
    channelData[1] = recording->samples.audio().getReadPointer (numChannels - 1);

    // decode has already refused rates that are not positive and finite, so the ratio computed
    // next is finite.
    fileSampleRate = reader->sampleRate;
    position[0] = position[1] = 0.0;
    applyRate();

    // loaded comes before ready, which the decoding thread passes as false so that only the audio
    // thread's hand-over makes the recording audible.
    loaded.store (true);
    ready.store (readyValue);
}

std::shared_ptr<const Playback::Recording> Playback::findOrDecode()
{
    // A file has no memory key, so it is decoded for this player alone.
    if (memoryData == nullptr)
        return decode (*reader, nullptr, 0);

    // Keyed by the encoded data: a player that finds it decoded by another decodes nothing.
    return halvex::SharedResponseStore::getInstance().share<Recording> (
        {}, { { memoryData, memorySize } }, [this] { return decode (*reader, memoryData, memorySize); },
        [] (const Recording& kept) -> halvex::SharedResponseStore::Content { return { { kept.encoded.get(), kept.encoded.getSize() } }; });
}

std::shared_ptr<const Playback::Recording> Playback::decode (juce::AudioFormatReader& source, const void* data, std::size_t numBytes)
{
    // A file's header is not to be trusted: no rate, no channels, or more samples than the
    // player would hold make it unplayable.
    if (! (source.sampleRate > 0.0 && std::isfinite (source.sampleRate)) || source.numChannels == 0
        || source.lengthInSamples <= 0 || source.lengthInSamples > maximumLengthInSamples)
        return nullptr;

    // The player plays at most two channels.
    const int channels = (int) std::min<unsigned int> (source.numChannels, 2);
    // Fits in int, since the header check capped the length at 1 << 26.
    const int length = (int) source.lengthInSamples;
    std::shared_ptr<Recording> decoded;

    try
    {
        // Allocation failure makes the recording unplayable rather than throwing into the thread.
        decoded = std::make_shared<Recording>();
        decoded->samples.setSize (channels, length);
        // A copy of the encoded data, which the shared store compares to find equal recordings.
        decoded->encoded.resizeUncleared (numBytes);

        if (numBytes > 0)
            std::memcpy (decoded->encoded.get(), data, numBytes);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    auto& samples = decoded->samples.audio();

    for (int start = 0; start < length; start += decodeChunk)
    {
        if (threadShouldExit())
            return nullptr;

        const int count = std::min (decodeChunk, length - start);
        // Reads both reader channels into the buffer when it has two, else only the first.
        source.read (&samples, start, count, start, true, channels > 1);
    }

    return decoded;
}

bool Playback::nextFrame (double& pos, Frame& frame) noexcept
{
    const int length = lengthInSamples;
    const double p = pos;
    // For example, with length 10 and pos 8.5 this gives i = 8, j = 9 and fraction 0.5.
    int i = std::max (0, (int) p);
    int j;

    if (i >= length)
    {
        if (! looping.load (std::memory_order_relaxed))
        {
            finished = true;
            return false;
        }

        // Past the end while looping: the last sample is blended towards sample 0.
        i = length - 1;
        j = 0;
    }
    else if (! looping.load (std::memory_order_relaxed))
    {
        // Not looping stops one sample early, so that j never reads past the end: pos 9.2 of 10 is
        // already the end.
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
        // The last sample wraps to 0 for its partner.
        j = i + 1 >= length ? i + 1 - length : i + 1;
    }

    finished = false;
    pos += increment;

    // Wraps by one length only.
    if (pos >= length)
        pos -= length;

    frame = { i, j, (float) (p - i) };
    return true;
}

float Playback::interpolate (int channel, const Frame& frame, double gain) const noexcept
{
    // Channel numbers above 1 read the second pointer, which is channel 0 again for a mono
    // recording.
    const float* data = channelData[std::min (channel, 1)];
    const double f = frame.fraction;
    return (float) (((1.0 - f) * data[frame.first] + f * data[frame.second]) * gain);
}

float Playback::getNextSample() noexcept
{
    updateLoadState();

    if (! ready.load() || numChannels == 0)
        return 0.0f;

    const float gain = gainRamp.getNextValue();
    // Zero gain returns before nextFrame, so the read position holds still while the player is
    // muted.
    if (gain <= 0.0f)
        return 0.0f;

    Frame frame {};
    if (! nextFrame (position[0], frame))
        return 0.0f;

    const float balance = panRamp.getNextValue();
    float value = interpolate (0, frame, gain);

    // Above centre, channel 0 fades linearly: a balance of 0.75 halves it and 1 silences it.
    if (balance >= 0.5f)
        value = value * (1.0f - balance) * 2.0f;

    return value;
}

void Playback::getNextSamples (float* destination, int numSamples) noexcept
{
    updateLoadState();

    if (! ready.load() || numChannels == 0)
    {
        std::fill (destination, destination + numSamples, 0.0f);
        return;
    }

    // A settled ramp's getNextValue returns its target without changing it, so this test moves
    // nothing.
    if (looping.load (std::memory_order_relaxed) && ! gainRamp.isRamping() && ! panRamp.isRamping()
        && gainRamp.getNextValue() > 0.0f && lengthInSamples > 0)
    {
        loopSettled (destination, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = gainRamp.getNextValue();
        Frame frame {};

        if (gain <= 0.0f || ! nextFrame (position[0], frame))
        {
            destination[i] = 0.0f;
            continue;
        }

        const float balance = panRamp.getNextValue();
        float value = interpolate (0, frame, gain);

        if (balance >= 0.5f)
            value = value * (1.0f - balance) * 2.0f;

        destination[i] = value;
    }
}

void Playback::loopSettled (float* destination, int numSamples) noexcept
{
    // The steady state of a looping player (its usual one): the per-sample path, with the gain
    // and balance taken once for the block.
    const float gain = gainRamp.getNextValue();
    // Settled ramps return the same value on every call, so reading them once loses nothing.
    const float balance = panRamp.getNextValue();
    const bool attenuate = balance >= 0.5f;

    for (int n = 0; n < numSamples; ++n)
    {
        Frame frame {};

        if (! nextFrame (position[0], frame))
        {
            destination[n] = 0.0f;
            continue;
        }

        float value = interpolate (0, frame, gain);

        if (attenuate)
            value = value * (1.0f - balance) * 2.0f;

        destination[n] = value;
    }
}

float Playback::getChannelSample (int channel) noexcept
{
    return playChannel (channel, false);
}

float Playback::getChannelSampleWithCrossfade (int channel) noexcept
{
    return playChannel (channel, true);
}

float Playback::playChannel (int channel, bool crossfadeLoop) noexcept
{
    // Only channel 0 advances the load state and the ramps, so channel 1 in the same frame sees
    // the same load state and reads the ramps' current values.
    if (channel == 0)
        updateLoadState();

    if (! ready.load() || numChannels == 0)
        return 0.0f;

    const bool first = channel == 0;
    const int c = first ? 0 : 1;
    const float gain = first ? gainRamp.getNextValue() : gainRamp.getCurrentValue();
    if (gain <= 0.0f)
        return 0.0f;

    float value;

    // The crossfade path needs a derived crossfade longer than one sample, a loop end above 1, and
    // looping switched on.
    if (crossfadeLoop && crossfadeEnabled && crossfadeLength > 1 && loopEnd > 1 && looping.load (std::memory_order_relaxed))
    {
        value = (float) (crossfadeSample (channel, c) * gain);
    }
    else
    {
        Frame frame {};
        if (! nextFrame (position[c], frame))
            return 0.0f;

        value = interpolate (channel, frame, gain);
    }

    const float balance = first ? panRamp.getNextValue() : panRamp.getCurrentValue();

    // Channel 0 fades above the centre and channel 1 below it: a balance of 0.25 halves channel 1.
    if (first && balance >= 0.5f)
        value = value * (1.0f - balance) * 2.0f;
    else if (! first && balance < 0.5f)
        value = value * 2.0f * balance;

    return value;
}

double Playback::crossfadeSample (int channel, int c) noexcept
{
    const int length = lengthInSamples;
    const float* data = channelData[std::min (channel, 1)];
    const auto read = [&] (double at)
    {
        // Only the tail reaches the last sample; it holds on to it rather than read past it.
        const int i = std::min (std::max (0, (int) at), length - 1);
        const int j = std::min (i + 1, length - 1);
        const double f = at - i;
        return (1.0 - f) * data[i] + f * data[j];
    };

    finished = false;
    double& pos = position[c];
    // Stays at 1 until the first wrap, so the loop's first pass is unfaded.
    double sum = read (pos);

    auto& in = fadeIn[c];
    if (in.gain < 1.0f)
    {
        sum *= in.gain;
        in.gain += in.step;
    }

    double& tail = tailPosition[c];
    if (tail > 0.0)
    {
        auto& out = fadeOut[c];
        // The fade-out never drops below its floor, restartValue.
        sum += read (tail) * std::max (out.restartValue, out.gain);
        out.gain -= out.step;
        tail += increment;

        // The tail stops at the recording's end; 0 means no tail.
        if (tail >= length)
            tail = 0.0;
    }

    pos += increment;

    // For example, with length 1000 and crossfade 100, loopEnd is 900. At pos 900.5 the tail takes
    // 900.5 and pos wraps to 0.5. For the next 100 samples at increment 1, the tail plays 900 to
    // 999 fading out while the start fades in.
    if (pos >= loopEnd)
    {
        // From the next sample on, the end plays on as the fading tail while the loop's start
        // fades in: the recording itself continues without a jump.
        tail = std::min (pos, (double) (length - 1));
        pos = std::fmod (pos, (double) loopEnd);
        in.restart();
        fadeOut[c].restart();
    }

    return sum;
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
    // Both channels share position[0], so they read the same frame.
    if (! nextFrame (position[0], frame))
        return;

    const float balance = panRamp.getNextValue();
    const float addLeft = interpolate (0, frame, gain);
    const float addRight = interpolate (1, frame, gain);

    left += balance >= 0.5f ? addLeft * (1.0f - balance) * 2.0f : addLeft;
    right += balance < 0.5f ? addRight * 2.0f * balance : addRight;
}
} // namespace halvex
