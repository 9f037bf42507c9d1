#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace tolvane::test
{
inline std::vector<float> noise (size_t n, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> x (n);

    for (auto& v : x)
        v = dist (rng);

    return x;
}

/** A decaying noise response, like a short reverb tail. */
inline std::vector<float> decayingResponse (size_t n, unsigned seed)
{
    auto h = noise (n, seed);

    for (size_t i = 0; i < n; ++i)
        h[i] *= std::exp (-3.0f * static_cast<float> (i) / static_cast<float> (n));

    return h;
}

/** The reference: direct convolution in double precision, as long as the input. */
inline std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);

    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        const size_t taps = std::min (h.size(), n + 1);

        for (size_t k = 0; k < taps; ++k)
            sum += static_cast<double> (h[k]) * static_cast<double> (x[n - k]);

        y[n] = sum;
    }

    return y;
}

inline double sumOfMagnitudes (const std::vector<float>& h)
{
    double sum = 0.0;

    for (auto v : h)
        sum += std::abs (v);

    return sum;
}

/** Block sizes that cycle through a pattern; a pattern of {0} means random sizes 1..1200. */
inline std::function<int()> blockPattern (std::vector<int> sizes, unsigned seed = 99)
{
    if (sizes == std::vector<int> { 0 })
    {
        auto rng = std::make_shared<std::mt19937> (seed);
        return [rng] { return std::uniform_int_distribution<int> (1, 1200) (*rng); };
    }

    auto index = std::make_shared<size_t> (0);
    return [sizes, index] { return sizes[(*index)++ % sizes.size()]; };
}

/** Runs the whole input through process (input, output, n) in blocks of the pattern. */
template <typename Processor>
std::vector<float> runInBlocks (Processor& processor, const std::vector<float>& x, const std::function<int()>& nextBlock)
{
    std::vector<float> y (x.size(), 0.0f);
    size_t done = 0;

    while (done < x.size())
    {
        const auto n = std::min (x.size() - done, static_cast<size_t> (nextBlock()));
        processor.process (x.data() + done, y.data() + done, static_cast<int> (n));
        done += n;
    }

    return y;
}

inline double maxError (const std::vector<float>& actual, const std::vector<double>& expected)
{
    double worst = 0.0;

    for (size_t i = 0; i < actual.size(); ++i)
        worst = std::max (worst, std::abs (static_cast<double> (actual[i]) - expected[i]));

    return worst;
}
} // namespace tolvane::test
