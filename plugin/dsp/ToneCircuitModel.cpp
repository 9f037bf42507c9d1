/*
 * Turns the tone circuit's component values into a fourth-order transfer function, held as
 * polynomials in s, and then into z-domain coefficients through the bilinear transform. The gain
 * and frequency setters only move pot halves and capacitors, and the mid setters also recompute C3
 * and C4. The filter changes only when updateCoefficients runs, which the constructor and
 * setSampleRate do themselves. Numerator and denominator come from the same sidePolynomial, so
 * equal pot halves give identical polynomials.
 */
#include "plugin/dsp/ToneCircuitModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double potentiometerOhms = 100000.0;
constexpr double midCapacitorScale = 4.7e-8;

/** Polynomial in s, lowest power first. */
using Poly = std::array<double, 5>;

// Product truncated at s^4; every product taken in this file stays within degree 4, so no term is
// dropped.
Poly multiply (const Poly& x, const Poly& y) noexcept
{
    Poly result {};
    for (size_t i = 0; i < result.size(); ++i)
        for (size_t j = 0; i + j < result.size(); ++j)
            result[i + j] += x[i] * y[j];
    return result;
}

Poly add (const Poly& x, const Poly& y) noexcept
{
    Poly result {};
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = x[i] + y[i];
    return result;
}

Poly scale (const Poly& x, double factor) noexcept
{
    Poly result {};
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = x[i] * factor;
    return result;
}

/** Wiper position 0..1 of a linear pot, kept on its track whatever gain arrives. */
double wiper (double position) noexcept { return std::clamp (position, 0.0, 1.0); }

// 0 dB gives 0.5; +20 dB gives 0.5 + 0.5 tanh(1.998), about 0.98.
double taperedWiper (double dB) noexcept { return wiper (0.5 + 0.5 * std::tanh (dB * 3.996 / 40.0)); }

/** Numerator or denominator of the circuit: they differ only in taking the boost or the cut
    side of each potentiometer. */
Poly sidePolynomial (double beta, double beta1, double beta2, double beta3, const Poly& midM, const Poly& trebleT,
                     double muSide, double mu3, double tauSide) noexcept
{
    const Poly bass { beta, beta1, 0.0, 0.0, 0.0 };
    const Poly feedback { 0.0, beta2, beta3, 0.0, 0.0 }; // s (beta2 + beta3 s)
    const Poly midSide { muSide, mu3, 0.0, 0.0, 0.0 };

    // Degrees 1 + 2 + 1 and 2 + 2 both reach 4, so the result fills all five slots.
    const Poly direct = multiply (bass, multiply (midM, trebleT));
    const Poly bridged = add (multiply (midSide, trebleT), scale (midM, tauSide));
    return add (direct, multiply (feedback, bridged));
}

std::array<double, 5> bilinear (const Poly& p, double K, double norm) noexcept
{
    // Substitutes s = K (1 - z^-1) / (1 + z^-1) and clears (1 + z^-1)^4: p[m] s^m contributes p[m]
    // K^m (1 - z^-1)^m (1 + z^-1)^(4 - m), whose binomial coefficients form each row, e.g. 4, 2,
    // 0, -2, -4 for z^-1.
    const double x0 = p[0], x1 = p[1] * K, x2 = p[2] * K * K, x3 = p[3] * K * K * K, x4 = p[4] * K * K * K * K;
    return { (x0 + x1 + x2 + x3 + x4) / norm,
             (4.0 * x0 + 2.0 * x1 - 2.0 * x3 - 4.0 * x4) / norm,
             (6.0 * x0 - 2.0 * x2 + 6.0 * x4) / norm,
             (4.0 * x0 - 2.0 * x1 + 2.0 * x3 - 4.0 * x4) / norm,
             (x0 - x1 + x2 - x3 + x4) / norm };
}
} // namespace

ToneCircuitModel::ToneCircuitModel()
{
    updateCoefficients();
}

void ToneCircuitModel::setSampleRate (double sampleRate) noexcept
{
    K = 2.0 * sampleRate;
    updateCoefficients();
}

void ToneCircuitModel::setBassGain (double dB) noexcept
{
    // 0 dB centres the wiper at 50 kOhm a side, +20 dB gives 0.9995, and beyond about ±20.02 dB
    // the clamp holds it at an end.
    const double x = wiper (dB * 0.999 / 40.0 + 0.5);
    P1b = potentiometerOhms * x;
    P1a = potentiometerOhms * (1.0 - x);
}

void ToneCircuitModel::setBassFrequency (double hz) noexcept { C1 = 1.0 / (hz * 1.0e6); }

void ToneCircuitModel::setTrebleGain (double dB) noexcept
{
    const double x = taperedWiper (dB);
    P2b = potentiometerOhms * x;
    P2a = potentiometerOhms * (1.0 - x);
}

void ToneCircuitModel::setTrebleFrequency (double hz) noexcept { C2 = 1.0 / (hz * 1.0e5); }

void ToneCircuitModel::setMidGain (double dB) noexcept
{
    const double x = taperedWiper (dB);
    P3b = potentiometerOhms * x;
    P3a = potentiometerOhms * (1.0 - x);
}

void ToneCircuitModel::setMidFrequency (double hz) noexcept
{
    // 1000 Hz gives lambda 0.2; with q 0.3 (setMidQ(1)) updateMidCapacitors makes C3 about 2.8e-9
    // and C4 about 3.1e-8.
    lambda = (float) (1.0 / (0.005 * hz));
    updateMidCapacitors();
}

void ToneCircuitModel::setMidQ (double newQ) noexcept
{
    q = (float) (0.3 * newQ);
    updateMidCapacitors();
}

void ToneCircuitModel::updateMidCapacitors() noexcept
{
    // C3 * C4 follows 1 / f^2 and C3 / C4 equals q^2.
    C3 = (double) (lambda * q) * midCapacitorScale;
    C4 = (double) lambda * midCapacitorScale / (double) q;
}

void ToneCircuitModel::updateCoefficients() noexcept
{
    const double beta1 = C1 * R1 * (P1a + P1b);
    const double beta2 = (R1 + P1a) * (R1 + P1b) + R2 * (P1a + P1b + 2.0 * R1);
    const double beta3 = C1 * R1 * (2.0 * R2 * (P1a + P1b) + 2.0 * P1a * P1b + R1 * (P1a + P1b));

    const double mu0 = P3a + P3b + 2.0 * R4;
    const double mu1 = C4 * (R4 + P3a) * (R4 + P3b) + 2.0 * C3 * R4 * (P3a + P3b);
    const double mu2 = C3 * C4 * R4 * (R4 * (P3a + P3b) + 2.0 * P3a * P3b);
    const double mu3 = C3 * C4 * R4 * (P3a + P3b);

    const double tau0 = P2a + P2b + 2.0 * R3;
    const double tau1 = C2 * (P2a + R3) * (P2b + R3);

    const Poly midM { mu0, mu1, mu2, 0.0, 0.0 };
    const Poly trebleT { tau0, tau1, 0.0, 0.0, 0.0 };

    // Only the first, seventh and last arguments differ between the two calls; the beta, mu and
    // tau terms are symmetric in each pot's two halves and so are shared.
    const Poly numerator = sidePolynomial (R1 + P1b, beta1, beta2, beta3, midM, trebleT,
                                           C4 * (R4 + P3b), mu3, C2 * (P2b + R3));
    const Poly denominator = sidePolynomial (R1 + P1a, beta1, beta2, beta3, midM, trebleT,
                                             C4 * (R4 + P3a), mu3, C2 * (P2a + R3));

    // The denominator evaluated at s = K, the same sum that bilinear forms for its z^0 term, so a0
    // comes out exactly 1 and processSample can leave it out.
    const double norm = denominator[0] + denominator[1] * K + denominator[2] * K * K
                        + denominator[3] * K * K * K + denominator[4] * K * K * K * K;

    const auto b = bilinear (numerator, K, norm);
    const auto a = bilinear (denominator, K, norm);
    b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4];
    a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4];
}

void ToneCircuitModel::reset() noexcept
{
    s1 = s2 = s3 = s4 = 0.0;
}

ToneCircuitModel::Coefficients ToneCircuitModel::getCoefficients() const noexcept
{
    return { b0, b1, b2, b3, b4, a0, a1, a2, a3, a4 };
}
