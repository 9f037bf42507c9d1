// Compiled with AVX enabled (and never with FMA, so results match the baseline build bit for
// bit); only called after a run-time check of the CPU.

#include "framework/convolution/StockhamPasses.h"

namespace halvex::details
{
void realForwardAvx (const StockhamPlan& p, const float* data, float* re, float* im) noexcept
{
    realForward (p, data, re, im);
}

void realInverseAvx (const StockhamPlan& p, float* data, const float* re, const float* im) noexcept
{
    realInverse (p, data, re, im);
}
} // namespace halvex::details
