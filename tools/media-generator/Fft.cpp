#include "Fft.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace media
{
size_t nextPowerOfTwo (size_t n)
{
    size_t size = 1;

    while (size < n)
        size <<= 1;

    return size;
}

Fft::Fft (size_t size) : twiddles (size / 2)
{
    assert (size >= 2 && (size & (size - 1)) == 0);

    for (size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = std::polar (1.0, -2.0 * M_PI * (double) k / (double) size);
}

void Fft::transform (std::vector<std::complex<double>>& data, bool inverse) const
{
    const auto n = size();
    assert (data.size() == n);

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j |= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto half = length / 2;
        const auto stride = n / length;

        for (size_t start = 0; start < n; start += length)
        {
            for (size_t k = 0; k < half; ++k)
            {
                auto w = twiddles[k * stride];

                if (inverse)
                    w = std::conj (w);

                // Written out: std::complex's operator* takes a slow path for infinities.
                const auto a = data[start + k];
                const auto& x = data[start + k + half];
                const std::complex<double> b (x.real() * w.real() - x.imag() * w.imag(),
                                              x.real() * w.imag() + x.imag() * w.real());
                data[start + k] = a + b;
                data[start + k + half] = a - b;
            }
        }
    }

    if (inverse)
        for (auto& x : data)
            x /= (double) n;
}
} // namespace media
