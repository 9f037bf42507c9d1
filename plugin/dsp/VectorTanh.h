#pragma once

#include <cstdint>
#include <cstring>

/** Hyperbolic tangent in single precision, four values at a time and with no library call: the
    HQ saturation runs it on every sample of both channels. It stays within a few units in the
    last place of the exact value over the whole float range; a NaN stays a NaN. */
namespace vector_tanh
{
using Floats = float __attribute__ ((vector_size (16)));
using Ints = int32_t __attribute__ ((vector_size (16)));

inline Floats select (Ints mask, Floats whenSet, Floats otherwise) noexcept
{
    return (Floats) ((mask & (Ints) whenSet) | (~mask & (Ints) otherwise));
}

/** e^x for 0 <= x <= 20: x = n ln 2 + r with |r| <= ln 2 / 2, a polynomial for e^r, and 2^n
    built in the exponent bits. */
inline Floats expOfSmallPositive (Floats x) noexcept
{
    const Ints n = __builtin_convertvector (x * 1.44269504088896341f + 0.5f, Ints); // rounds, since x >= 0
    const Floats whole = __builtin_convertvector (n, Floats);
    Floats r = x - whole * 0.693359375f; // ln 2 split in two, so the reduction stays exact
    r = r - whole * -2.12194440e-4f;

    const Floats p = ((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                      + 1.6666665459e-1f) * r
                     + 5.0000001201e-1f;
    const Floats er = p * (r * r) + r + 1.0f;
    return er * (Floats) ((n + 127) << 23);
}

inline Floats tanh (Floats x) noexcept
{
    const Ints signBit = (Ints) x & (int32_t) 0x80000000;
    const Floats absolute = (Floats) ((Ints) x & 0x7fffffff);

    // Beyond 10 tanh rounds to 1 in single precision; the bound also keeps e^(2|x|) finite.
    // The comparison is false for a NaN, which thus passes on.
    const Floats magnitude = select (absolute > 10.0f, Floats {} + 10.0f, absolute);

    // Near 0 an odd polynomial; 1 - 2 / (e^(2|x|) + 1) would lose digits to the subtraction there.
    const Floats z = magnitude * magnitude;
    const Floats nearZero = ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z
                              + 1.33314422036e-1f) * z
                             - 3.33332819422e-1f) * z * magnitude
                            + magnitude;
    const Floats farOut = 1.0f - 2.0f / (expOfSmallPositive (2.0f * magnitude) + 1.0f);

    const Floats result = select (magnitude < 0.625f, nearZero, farOut);
    return (Floats) ((Ints) result | signBit);
}

/** out[i] = tanh (in[i]); in and out may be the same array. */
inline void tanhBlock (const float* in, float* out, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        Floats x;
        std::memcpy (&x, in + i, sizeof (x));
        const Floats y = tanh (x);
        std::memcpy (out + i, &y, sizeof (y));
    }

    if (i < numSamples)
    {
        Floats x {};
        std::memcpy (&x, in + i, sizeof (float) * (size_t) (numSamples - i));
        const Floats y = tanh (x);
        std::memcpy (out + i, &y, sizeof (float) * (size_t) (numSamples - i));
    }
}

inline float tanh (float x) noexcept
{
    return tanh (Floats { x, 0.0f, 0.0f, 0.0f })[0];
}
} // namespace vector_tanh
