#include "plugin/dsp/ToneCircuitEq.h"

#include "plugin/dsp/SwitchCrossfade.h"

#include <cmath>
#include <initializer_list>

ToneCircuitEq::ToneCircuitEq()
{
    response.frequencies.ensureStorageAllocated (EqResponseCurve::numPoints);
    response.curve.ensureStorageAllocated (EqResponseCurve::numPoints);

    for (int i = 0; i < EqResponseCurve::numPoints; ++i)
        response.frequencies.add (std::pow (1000.0f, (float) i / (float) (EqResponseCurve::numPoints - 1)) * 20.0f);

    trebleFrequency.threshold = 1.0f;
    bassFrequency.threshold = 1.0f;
    midFrequency.threshold = 1.0f;
}

void ToneCircuitEq::prepare (double sampleRate) noexcept
{
    leftModel.setSampleRate (sampleRate);
    rightModel.setSampleRate (sampleRate);
    displayModel.setSampleRate (sampleRate);
    response.sampleRate = (float) sampleRate;
}

void ToneCircuitEq::reset() noexcept
{
    leftModel.reset();
    rightModel.reset();
}

void ToneCircuitEq::setTarget (ControlSmoother& smoother, float value) noexcept
{
    // A broken control value must not send the circuit's components into NaN for good.
    if (std::isfinite (value))
        smoother.target = value;
}

void ToneCircuitEq::glide (ControlSmoother& smoother, Law law) noexcept
{
    if (smoother.isSettled())
        return;

    const double value = smoother.step();
    (leftModel.*law) (value);
    leftModel.updateCoefficients();
    (rightModel.*law) (value);
    rightModel.updateCoefficients();
}

void ToneCircuitEq::processSample (float& left, float& right) noexcept
{
    glide (trebleGain, &ToneCircuitModel::setTrebleGain);
    glide (trebleFrequency, &ToneCircuitModel::setTrebleFrequency);
    glide (bassGain, &ToneCircuitModel::setBassGain);
    glide (bassFrequency, &ToneCircuitModel::setBassFrequency);
    glide (midGain, &ToneCircuitModel::setMidGain);
    glide (midFrequency, &ToneCircuitModel::setMidFrequency);
    glide (midQ, &ToneCircuitModel::setMidQ);

    left = (float) leftModel.processSample (left);
    right = (float) rightModel.processSample (right);
}

bool ToneCircuitEq::controlsSettled() const noexcept
{
    for (const auto* control : { &trebleGain, &trebleFrequency, &bassGain, &bassFrequency, &midGain, &midFrequency, &midQ })
        if (! control->isSettled())
            return false;

    return true;
}

void ToneCircuitEq::processBlock (float* left, float* right, int numSamples, halvex::RampedFloat& enableSmoother) noexcept
{
    // Settled controls stay settled for the block (only a setter moves a target), so the
    // glides that processSample would try first can be left out.
    if (controlsSettled() && leftModel.passesUnchanged() && rightModel.passesUnchanged())
    {
        // The circuit at rest with centred controls: only its refusal of non-finite input acts.
        processWithSwitchCrossfade (left, right, numSamples, enableSmoother, [] (float& l, float& r)
        {
            l = std::isfinite (l) ? l : 0.0f;
            r = std::isfinite (r) ? r : 0.0f;
        });
        return;
    }

    if (controlsSettled())
    {
        processWithSwitchCrossfade (left, right, numSamples, enableSmoother, [this] (float& l, float& r)
        {
            l = (float) leftModel.processSample (l);
            r = (float) rightModel.processSample (r);
        });
        return;
    }

    processWithSwitchCrossfade (left, right, numSamples, enableSmoother,
                                [this] (float& l, float& r) { processSample (l, r); });
}

void ToneCircuitEq::setDisplayControl (bool recompute, Law law, float value)
{
    (displayModel.*law) (value);

    if (recompute)
        displayModel.updateCoefficients();

    response.current = displayModel.getCoefficients();
}

void ToneCircuitEq::setDisplayBassGain (bool recompute, float dB) { setDisplayControl (recompute, &ToneCircuitModel::setBassGain, dB); }
void ToneCircuitEq::setDisplayBassFrequency (bool recompute, float hz) { setDisplayControl (recompute, &ToneCircuitModel::setBassFrequency, hz); }
void ToneCircuitEq::setDisplayMidGain (bool recompute, float dB) { setDisplayControl (recompute, &ToneCircuitModel::setMidGain, dB); }
void ToneCircuitEq::setDisplayMidFrequency (bool recompute, float hz) { setDisplayControl (recompute, &ToneCircuitModel::setMidFrequency, hz); }
void ToneCircuitEq::setDisplayMidQ (bool recompute, float q) { setDisplayControl (recompute, &ToneCircuitModel::setMidQ, q); }
void ToneCircuitEq::setDisplayTrebleGain (bool recompute, float dB) { setDisplayControl (recompute, &ToneCircuitModel::setTrebleGain, dB); }
void ToneCircuitEq::setDisplayTrebleFrequency (bool recompute, float hz) { setDisplayControl (recompute, &ToneCircuitModel::setTrebleFrequency, hz); }

bool ToneCircuitEq::displayChanged()
{
    bool changed = false;

    for (size_t i = 0; i < response.current.size(); ++i)
        if (! (response.current[i] == response.lastDrawn[i])) // NaN counts as a change
            changed = true;

    if (changed)
        response.lastDrawn = response.current;

    return changed;
}

juce::Array<float> ToneCircuitEq::computeResponseCurve()
{
    const auto& c = response.current;
    response.curve.clearQuick();

    for (auto frequency : response.frequencies)
    {
        const float omega = (2.0f * frequency * response.pi) / response.sampleRate;
        double numRe = c[0], numIm = 0.0, denRe = c[5], denIm = 0.0;

        for (int k = 1; k <= 4; ++k)
        {
            const double cosine = std::cos ((double) k * omega);
            const double sine = std::sin ((double) k * omega);
            numRe += c[(size_t) k] * cosine;
            numIm -= c[(size_t) k] * sine;
            denRe += c[(size_t) k + 5] * cosine;
            denIm -= c[(size_t) k + 5] * sine;
        }

        const double magnitude = std::sqrt ((numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm));
        response.curve.add (20.0f * std::log10 ((float) magnitude));
    }

    return response.curve;
}
