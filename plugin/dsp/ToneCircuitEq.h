#pragma once

#include "framework/parameters/RampedValue.h"
#include "plugin/dsp/ToneCircuitModel.h"

#include <juce_core/juce_core.h>

/** The editor's record of the display copy: coefficients to draw and the response over a fixed
    logarithmic grid. */
struct EqResponseCurve
{
    static constexpr int numPoints = 270;

    juce::Array<float> curve;
    juce::Array<float> frequencies;
    float pi = 3.1415927f;
    float sampleRate = 44100.0f;
    ToneCircuitModel::Coefficients current { 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    ToneCircuitModel::Coefficients lastDrawn { 1.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001 };
};

/** One-pole glide of a control towards its target. It never lands on the target: it stops once
    it is closer than its threshold, so a settled control costs nothing per sample. */
struct ControlSmoother
{
    float coefficient = 0.01f;
    float threshold = 0.01f;
    float target = 0.0f;
    float state = 0.0f;
    float output = 0.0f;

    bool isSettled() const noexcept { return threshold > std::abs (output - target); }

    float step() noexcept
    {
        output = state = coefficient * target + (1.0f - coefficient) * state;
        return output;
    }
};

/** Three-band equaliser modelled on an analog tone circuit: one circuit per channel, plus a
    display copy for the editor's response graph that never touches the audio. */
class ToneCircuitEq
{
public:
    ToneCircuitEq();

    void prepare (double sampleRate) noexcept;

    /** Clears the filter memory of both channels; the controls keep their settings. */
    void reset() noexcept;

    // Audio side: targets only (a non-finite value is ignored); processSample glides to them.
    void setBassGain (float dB) noexcept { setTarget (bassGain, dB); }
    void setBassFrequency (float hz) noexcept { setTarget (bassFrequency, hz); }
    void setMidGain (float dB) noexcept { setTarget (midGain, dB); }
    void setMidFrequency (float hz) noexcept { setTarget (midFrequency, hz); }
    void setMidQ (float q) noexcept { setTarget (midQ, q); }
    void setTrebleGain (float dB) noexcept { setTarget (trebleGain, dB); }
    void setTrebleFrequency (float hz) noexcept { setTarget (trebleFrequency, hz); }

    void processSample (float& left, float& right) noexcept;

    /** Runs the equaliser over a block behind the "EQ Enable" switch, given as that parameter's
        smoother: crossfaded while it moves, skipped (state frozen) while it rests off. */
    void processBlock (float* left, float* right, int numSamples, halvex::RampedFloat& enableSmoother) noexcept;

    // Display side (message thread). Pass recompute on the last of several changes only.
    void setDisplayBassGain (bool recompute, float dB);
    void setDisplayBassFrequency (bool recompute, float hz);
    void setDisplayMidGain (bool recompute, float dB);
    void setDisplayMidFrequency (bool recompute, float hz);
    void setDisplayMidQ (bool recompute, float q);
    void setDisplayTrebleGain (bool recompute, float dB);
    void setDisplayTrebleFrequency (bool recompute, float hz);

    /** True once after the display coefficients changed since the last call. */
    bool displayChanged();

    /** Magnitude in dB of the display copy at each grid frequency, in grid order. */
    juce::Array<float> computeResponseCurve();

    const juce::Array<float>& getFrequencyGrid() const noexcept { return response.frequencies; }
    const ToneCircuitModel& getLeftModel() const noexcept { return leftModel; }

private:
    bool controlsSettled() const noexcept;
    using Law = void (ToneCircuitModel::*) (double) noexcept;

    static void setTarget (ControlSmoother& smoother, float value) noexcept;
    void glide (ControlSmoother& smoother, Law law) noexcept;
    void setDisplayControl (bool recompute, Law law, float value);

    EqResponseCurve response;
    ToneCircuitModel leftModel, rightModel, displayModel;
    ControlSmoother trebleGain, trebleFrequency, bassGain, bassFrequency, midGain, midFrequency, midQ;
};
