#pragma once

#include <cstddef>

namespace halvex::details
{
/** What the single-precision transform's loops need: its tables, shared by every transform of
    its length, and its work arrays, the transform object's own (see SinglePrecisionFFT). */
struct StockhamPlan
{
    size_t points = 0;         // complex points: half the real length
    const float* twiddleRe {}; // per pass, half its span of e^(-2 pi i p / span), pass after pass
    const float* twiddleIm {};
    const float* postRe {};    // W^k = e^(-pi i k / points) for k < points
    const float* postIm {};
    float* aRe {};
    float* aIm {};
    float* bRe {};
    float* bIm {};
    float inverseScale = 0.0f; // 1 / points
};

void realForwardBaseline (const StockhamPlan&, const float* data, float* re, float* im) noexcept;
void realInverseBaseline (const StockhamPlan&, float* data, const float* re, const float* im) noexcept;
void realForwardAvx (const StockhamPlan&, const float* data, float* re, float* im) noexcept;
void realInverseAvx (const StockhamPlan&, float* data, const float* re, const float* im) noexcept;
} // namespace halvex::details
