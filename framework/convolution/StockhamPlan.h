#pragma once

#include <cstddef>

namespace halvex::details
{
/** What the single-precision transform's loops need: its tables, shared by every transform of
    its length, and its work arrays, the transform object's own (see SinglePrecisionFFT). */
struct StockhamPlan
{
    size_t points = 0;         // complex points: half the real length
    size_t passCount = 0;      // radix-4 passes, and one radix-2 pass for an odd power of two
    bool endsWithRadix2 = false;
    const float* twiddleRe {}; // per radix-4 pass of span 4q: w^p, then w^2p, then w^3p for p < q,
    const float* twiddleIm {}; // with w = e^(-2 pi i / span), pass after pass
    const float* postRe {};    // W^k = e^(-pi i k / points) for k <= points / 2
    const float* postIm {};
    float* aRe {};             // the work arrays, where the complex transform ends
    float* aIm {};
    float inverseScale = 0.0f; // 1 / points
};

void realForwardBaseline (const StockhamPlan&, const float* data, float* re, float* im) noexcept;
void realInverseBaseline (const StockhamPlan&, float* data, const float* re, const float* im) noexcept;
void realForwardAvx (const StockhamPlan&, const float* data, float* re, float* im) noexcept;
void realInverseAvx (const StockhamPlan&, float* data, const float* re, const float* im) noexcept;
} // namespace halvex::details
