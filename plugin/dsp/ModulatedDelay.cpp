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

double ModulatedDelay::hermite (double y0, double y1, double y2, double y3, double f) noexcept
{
    const double c0 = y1;
    const double c1 = 0.5 * (y2 - y0);
    const double c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    const double c3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + c0;
}

void ModulatedDelay::process (float& l, float& r) noexcept
{
    delayFrame (l, r, nextControl());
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
    const auto wetLeft = (float) hermite (left.at (i), left.at (i + 1), left.at (i + 2), left.at (i + 3), f);
    const auto wetRight = (float) hermite (right.at (i), right.at (i + 1), right.at (i + 2), right.at (i + 3), f);
    left.push (l);
    right.push (r);

    if (control.wet)
    {
        l = wetLeft;
        r = wetRight;
    }
}
