#pragma once

#include <array>
#include <cmath>

/** One channel of the analog tone circuit: resistors, three 100 kOhm potentiometers and four
    capacitors. The controls move the wipers and scale the capacitors; the circuit's fourth-order
    transfer function becomes a digital filter through the bilinear transform and runs as a
    transposed direct form II in double precision. With every wiper centred the filter is an
    exact identity. */
class ToneCircuitModel
{
public:
    /** b0..b4 then a0..a4. */
    using Coefficients = std::array<double, 10>;

    ToneCircuitModel();

    void setSampleRate (double sampleRate) noexcept;

    // Control laws: they set components only; updateCoefficients() makes them audible.
    void setBassGain (double dB) noexcept;
    void setBassFrequency (double hz) noexcept;
    void setTrebleGain (double dB) noexcept;
    void setTrebleFrequency (double hz) noexcept;
    void setMidGain (double dB) noexcept;
    void setMidFrequency (double hz) noexcept;
    void setMidQ (double q) noexcept;

    void updateCoefficients() noexcept;

    /** Filters one sample. The memory never stores a non-finite value: a non-finite input is
        taken as silence, and a filter that ran away starts again from silence. */
    double processSample (double x) noexcept;

    void reset() noexcept;

    /** True while processSample would return every finite sample exactly as it came and keep
        the memory at zero: centred wipers give a numerator equal to the denominator, and a
        memory at zero then stays at zero (each term cancels its twin exactly). */
    bool passesUnchanged() const noexcept
    {
        return b0 == 1.0 && b1 == a1 && b2 == a2 && b3 == a3 && b4 == a4 && s1 == 0.0 && s2 == 0.0 && s3 == 0.0
               && s4 == 0.0;
    }

    Coefficients getCoefficients() const noexcept;

private:
    void updateMidCapacitors() noexcept;

    double C1 = 4.7e-8, R1 = 11000.0, P1a = 50000.0, P1b = 50000.0, R2 = 11000.0;
    double C2 = 4.7e-9, R3 = 1800.0, P2a = 250000.0, P2b = 250000.0;
    double C3 = 4.7e-8, C4 = 2.2e-8, R4 = 3600.0, P3a = 50000.0, P3b = 50000.0;
    double K = 88200.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    float q = 1.0f;
    float lambda = 1.0f;
};

// Inline: the equaliser runs it for every sample of both channels.
inline double ToneCircuitModel::processSample (double x) noexcept
{
    if (! std::isfinite (x))
        x = 0.0;

    const double y = b0 * x + s1;
    const double n1 = b1 * x - a1 * y + s2;
    const double n2 = b2 * x - a2 * y + s3;
    const double n3 = b3 * x - a3 * y + s4;
    const double n4 = b4 * x - a4 * y;

    if (! (std::isfinite (y) && std::isfinite (n1) && std::isfinite (n2) && std::isfinite (n3) && std::isfinite (n4)))
    {
        reset();
        return 0.0;
    }

    s1 = n1, s2 = n2, s3 = n3, s4 = n4;
    return y;
}
