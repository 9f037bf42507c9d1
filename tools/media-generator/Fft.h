#pragma once

#include <complex>
#include <vector>

namespace media
{
/** In-place radix-2 complex FFT in double precision (size a power of two). The inverse
    transform is scaled by 1/N. */
class Fft
{
public:
    explicit Fft (size_t size);

    size_t size() const noexcept { return twiddles.size() * 2; }
    void forward (std::vector<std::complex<double>>& data) const { transform (data, false); }
    void inverse (std::vector<std::complex<double>>& data) const { transform (data, true); }

private:
    void transform (std::vector<std::complex<double>>& data, bool inverse) const;

    std::vector<std::complex<double>> twiddles;
};

/** The smallest power of two that is at least n. */
size_t nextPowerOfTwo (size_t n);
} // namespace media
