#include "plugin/dsp/ModulatedDelay.h"

ModulatedDelay::ModulatedDelay()
{
    left.setSize (ringSize);
    right.setSize (ringSize);
    setRate (2.0f);
    setDepth (0.5f);
}

void ModulatedDelay::prepare (double newSampleRate) noexcept
{
    sineLfo.setup ((float) newSampleRate, 2.0f);
    sampleRate = newSampleRate;
    maxModulation = (int32_t) (0.002 * newSampleRate);
    rateRamp.prepare (newSampleRate, 0.01);
    depthRamp.prepare (newSampleRate, 0.05);
    rateRamp.setTarget (rateRequest);
    depthRamp.setTarget (depthRequest);
}

void ModulatedDelay::clear() noexcept
{
    left.clear();
    right.clear();
}

namespace
{
/** Both channels' samples side by side: each lane does exactly the arithmetic of one channel. */
using SamplePair = double __attribute__ ((vector_size (16)));

template <typename Value>
Value hermiteOf (Value y0, Value y1, Value y2, Value y3, Value f) noexcept
{
    const Value c0 = y1;
    const Value c1 = 0.5 * (y2 - y0);
    const Value c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    const Value c3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + c0;
}
} // namespace

double ModulatedDelay::hermite (double y0, double y1, double y2, double y3, double f) noexcept
{
    return hermiteOf (y0, y1, y2, y3, f);
}

void ModulatedDelay::process (float& l, float& r) noexcept
{
    delayFrame (l, r, nextControl());
}

void ModulatedDelay::nextControls (Control* controls, int numFrames) noexcept
{
    constexpr int pieceSize = 64;
    float amounts[pieceSize];
    float rates[pieceSize];
    float phases[pieceSize];
    float depths[pieceSize];

    for (int start = 0; start < numFrames; start += pieceSize)
    {
        const int count = numFrames - start < pieceSize ? numFrames - start : pieceSize;
        Control* out = controls + start;

        // The glides and oscillators step through the piece on local copies, so their state stays
        // in registers; the sines of all the phases come last, together.
        auto amount = amountRamp;
        int wetFrames = 0;

        for (int i = 0; i < count; ++i)
        {
            amounts[i] = amount.getNextValue();
            wetFrames += amounts[i] > 0.0f ? 1 : 0;
        }

        amountRamp = amount;

        auto rate = rateRamp;
        auto depth = depthRamp;
        auto sine = sineLfo;
        float rateNow = rateRequest;
        float depthNow = depthRequest;

        const auto stepGlides = [&] (auto&& nextRandomRate)
        {
            for (int i = 0; i < count; ++i)
            {
                if (amounts[i] > 0.0f)
                {
                    depthNow = 0.05f * amounts[i];
                    depth.setTarget (depthNow);
                    rateNow = nextRandomRate (i) + 0.2f;
                    rate.setTarget (rateNow);
                }

                if (rate.isRamping())
                    sine.setFrequency (rate.getNextValue());

                phases[i] = sine.advance();
                depths[i] = depth.getNextValue();
            }
        };

        // The random rate moves only while the delay is wet; wet throughout, its oscillator
        // steps beside the glides.
        if (wetFrames == count && rateModulator.isSteady (WavetableLfo::randomSteps))
        {
            WavetableLfo::Stepper randomRate (rateModulator, WavetableLfo::randomSteps);
            stepGlides ([&randomRate] (int) { return randomRate.next(); });
            randomRate.finish();
        }
        else
        {
            for (int i = 0; i < count; ++i)
                if (amounts[i] > 0.0f)
                    rates[i] = rateModulator.tick (WavetableLfo::randomSteps);

            stepGlides ([&rates] (int i) { return rates[i]; });
        }

        rateRamp = rate;
        depthRamp = depth;
        sineLfo = sine;
        rateRequest = rateNow;
        depthRequest = depthNow;

        SineLfo::valuesAt (phases, phases, count);

        for (int i = 0; i < count; ++i)
            out[i] = { (float) maxModulation * (phases[i] * depths[i]) + baseDelaySamples, amounts[i] > 0.0f };

        lastLfoValue = phases[count - 1];
        lastDelay = out[count - 1].delay;
    }
}

void ModulatedDelay::processBlockWith (float* l, float* r, int numSamples, const Control* controls) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        delayFrame (l[i], r[i], controls[i]);
}

inline void ModulatedDelay::delayFrame (float& l, float& r, Control control) noexcept
{
    // Both rings are written together, so one read position serves the two channels.
    const auto size = (float) left.getSize();
    float position = (float) (left.getWriteIndex() - 1) - control.delay;

    while (position < 0.0f)
        position += size;
    while (position >= size)
        position -= size;

    const auto i = (int32_t) position;
    const double f = position - (float) i;
    const auto pairAt = [this] (int32_t index) { return SamplePair { left.at (index), right.at (index) }; };
    const SamplePair y0 = pairAt (i), y1 = pairAt (i + 1), y2 = pairAt (i + 2), y3 = pairAt (i + 3);
    left.push (l);
    right.push (r);

    if (control.wet)
    {
        const SamplePair wet = hermiteOf (y0, y1, y2, y3, SamplePair { f, f });
        l = (float) wet[0];
        r = (float) wet[1];
    }
}
