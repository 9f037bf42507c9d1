#pragma once

#include <cstdint>
#include <cstring>

/** Sine of single-precision values, computed in double precision two at a time with no library
    call: the HQ stage's pitch wobble takes one for every frame. The double result is within a
    few units in its own last place, so rounded to single it is the correctly rounded sine but
    for the rarest ties. Meant for phases of an oscillator: accurate while |x| stays below 2^20. */
namespace vector_sine
{
using Doubles = double __attribute__ ((vector_size (16)));
using Floats = float __attribute__ ((vector_size (8)));
using Bits = uint64_t __attribute__ ((vector_size (16)));

inline Doubles sin (Doubles x) noexcept
{
    // x = k pi/2 + r, |r| <= pi/4. Adding 1.5 * 2^52 rounds x 2/pi to an integer in the low bits
    // of the sum, which also give the quadrant. The first part of pi/2 has 33 bits, so k times
    // it is exact for any k this oscillator meets.
    constexpr double roundingShift = 6755399441055744.0;
    const Doubles shifted = x * 0.636619772367581343076 + roundingShift;
    const Doubles k = shifted - roundingShift;
    const Bits quadrant = (Bits) shifted & 3;
    const Doubles r = (x - k * 1.57079632673412561417) - k * 6.07710050650619224932e-11;
    const Doubles z = r * r;

    // Minimax polynomials for sin and cos on [-pi/4, pi/4], good to about 2^-58.
    const Doubles sine = r + r * z * (-1.66666666666666324348e-01 + z * (8.33333333332248946124e-03 + z * (-1.98412698298579493134e-04
                                       + z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const Doubles cosine = 1.0 - 0.5 * z
                           + z * z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03 + z * (2.48015872894767294178e-05
                                       + z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));

    // Quadrants 1 and 3 take the cosine; 2 and 3 change the sign.
    const Bits takeCosine = -(quadrant & 1);
    const Bits negate = (quadrant & 2) << 62;
    const Bits chosen = (takeCosine & (Bits) cosine) | (~takeCosine & (Bits) sine);
    return (Doubles) (chosen ^ negate);
}

/** One value, as sinBlock gives it. */
inline float sin (float x) noexcept
{
    return (float) sin (Doubles { (double) x, 0.0 })[0];
}

/** out[i] = sin (in[i]) rounded to single; in and out may be the same array. */
inline void sinBlock (const float* in, float* out, int numSamples) noexcept
{
    int i = 0;

    for (; i + 2 <= numSamples; i += 2)
    {
        Floats x;
        std::memcpy (&x, in + i, sizeof (x));
        const Floats y = __builtin_convertvector (sin (__builtin_convertvector (x, Doubles)), Floats);
        std::memcpy (out + i, &y, sizeof (y));
    }

    if (i < numSamples)
        out[i] = sin (in[i]);
}
} // namespace vector_sine
