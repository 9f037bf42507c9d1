#include "framework/convolution/AudioFFT.h"
#include "framework/convolution/StockhamPasses.h"

#include <cmath>
#include <map>
#include <mutex>

namespace halvex
{
namespace details
{
namespace
{
#if defined(__x86_64__) || defined(__i386__)
const bool cpuHasAvx = __builtin_cpu_supports ("avx");
#else
constexpr bool cpuHasAvx = false;
#endif

size_t paddedToVectors (size_t count) noexcept
{
    return (count + 15) / 16 * 16;
}

size_t log2Of (size_t powerOfTwo) noexcept
{
    size_t bits = 0;

    while ((size_t (1) << bits) < powerOfTwo)
        ++bits;

    return bits;
}
} // namespace

void realForwardBaseline (const StockhamPlan& p, const float* data, float* re, float* im) noexcept
{
    realForward (p, data, re, im);
}

void realInverseBaseline (const StockhamPlan& p, float* data, const float* re, const float* im) noexcept
{
    realInverse (p, data, re, im);
}

std::shared_ptr<const SinglePrecisionFFT::Tables> SinglePrecisionFFT::tablesFor (size_t points, size_t stride)
{
    // Every convolver stage owns a transform, and the long ones are the same few lengths in every
    // instance: held weakly, so a length goes with its last transform.
    static std::mutex lock;
    static std::map<size_t, std::weak_ptr<const Tables>> built;
    const std::lock_guard<std::mutex> guard (lock);

    if (auto existing = built[points].lock())
        return existing;

    auto made = std::make_shared<Tables>();
    made->twiddles.resize (2 * stride);
    const size_t postStride = paddedToVectors (points / 2 + 1);
    made->postTable.resize (2 * postStride);

    // Tables in double, rounded once to float.
    const double pi = 3.14159265358979323846;
    float* twRe = made->twiddles.get();
    float* twIm = twRe + stride;

    for (size_t span = points; span >= 4; span /= 4)
    {
        const size_t quarter = span / 4;

        for (size_t power = 1; power <= 3; ++power)
        {
            for (size_t p = 0; p < quarter; ++p)
            {
                const double angle = -2.0 * pi * static_cast<double> (power * p) / static_cast<double> (span);
                *twRe++ = static_cast<float> (std::cos (angle));
                *twIm++ = static_cast<float> (std::sin (angle));
            }
        }
    }

    float* postRe = made->postTable.get();
    float* postIm = postRe + postStride;

    for (size_t k = 0; k <= points / 2; ++k)
    {
        const double angle = -pi * static_cast<double> (k) / static_cast<double> (points);
        postRe[k] = static_cast<float> (std::cos (angle));
        postIm[k] = static_cast<float> (std::sin (angle));
    }

    built[points] = made;
    return made;
}

void SinglePrecisionFFT::init (uint64_t newSize)
{
    if (newSize == size)
        return;

    size = 0;
    plan = {};
    tables.reset();

    if (newSize < 2 || (newSize & (newSize - 1)) != 0 || newSize > (uint64_t (1) << 30))
    {
        work.release();
        return;
    }

    const auto points = static_cast<size_t> (newSize / 2);
    const size_t stride = paddedToVectors (points);
    tables = tablesFor (points, stride);
    work.resize (2 * stride);

    plan.points = points;
    plan.passCount = (log2Of (points) + 1) / 2;
    plan.endsWithRadix2 = log2Of (points) % 2 != 0;
    plan.twiddleRe = tables->twiddles.get();
    plan.twiddleIm = tables->twiddles.get() + stride;
    plan.postRe = tables->postTable.get();
    plan.postIm = tables->postTable.get() + paddedToVectors (points / 2 + 1);
    plan.aRe = work.get();
    plan.aIm = work.get() + stride;
    plan.inverseScale = static_cast<float> (1.0 / static_cast<double> (points));
    useAvx = cpuHasAvx && avxAllowed;
    size = newSize;
}

void SinglePrecisionFFT::allowAvx (bool allowed) noexcept
{
    avxAllowed = allowed;
    useAvx = cpuHasAvx && avxAllowed;
}

void SinglePrecisionFFT::fft (const float* data, float* re, float* im)
{
    if (size < 2)
        return;

    if (useAvx)
        realForwardAvx (plan, data, re, im);
    else
        realForwardBaseline (plan, data, re, im);
}

void SinglePrecisionFFT::ifft (float* data, const float* re, const float* im)
{
    if (size < 2)
        return;

    if (useAvx)
        realInverseAvx (plan, data, re, im);
    else
        realInverseBaseline (plan, data, re, im);
}
} // namespace details
} // namespace halvex
