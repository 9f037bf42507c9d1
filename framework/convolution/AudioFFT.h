#pragma once

#include "framework/convolution/Buffer.h"
#include "framework/convolution/StockhamPlan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace halvex
{
namespace details
{
/** A real-input FFT of one power-of-two length. Samples and spectra are floats; the
    spectrum is split into re and im arrays of size / 2 + 1 bins, unscaled forward, with the
    negative-exponent sign, im[0] and im[size / 2] exactly 0, and an inverse scaled by 1 / size.
    The samples and the spectrum arrays never overlap: a transform may use the arrays it writes
    as work space before it writes its result there. */
class AudioFFTImpl
{
public:
    virtual ~AudioFFTImpl() = default;

    virtual void init (uint64_t size) = 0;
    virtual void fft (const float* data, float* re, float* im) = 0;
    virtual void ifft (float* data, const float* re, const float* im) = 0;
};

/** Ooura's radix-4 real DFT (rdft of the fft4g package), computed in double precision.
    Tables are built by init only; the transforms allocate nothing. Lengths other than powers
    of two from 2 up leave the transform inert: it then writes nothing. */
class OouraFFT final : public AudioFFTImpl
{
public:
    void init (uint64_t newSize) override;
    void fft (const float* data, float* re, float* im) override;
    void ifft (float* data, const float* re, const float* im) override;

private:
    void forwardTransform (double* a);
    void inverseTransform (double* a);

    void makeTwiddleTable (int nw);
    void makeCosineTable (int nc);
    static void bitReverse (int n, int* ip, double* a);
    static void complexForward (int n, double* a, const double* w);
    static void complexBackward (int n, double* a, const double* w);
    static void firstRadix4Stage (int n, double* a, const double* w);
    static void middleRadix4Stage (int n, int l, double* a, const double* w);
    static void realForwardPostProcess (int n, double* a, int nc, const double* c);
    static void realBackwardPreProcess (int n, double* a, int nc, const double* c);

    uint64_t size = 0;
    std::vector<int> bitReversalWork;
    std::vector<double> cosSinTable;
    std::vector<double> workBuffer;
};
/** The same transform contract in single precision: a self-sorting radix-4 complex transform of
    half the length over split real and imaginary arrays, wrapped for real data. Its loops are
    vector code (AVX where the CPU has it, chosen at run time, otherwise SSE) and give the same
    numbers on either. Within float rounding of the double-precision transform, at a fraction of
    its cost: every convolver stage transforms each block twice. Tables and work arrays are
    built by init only (the tables once per length in the process); the only work arrays of its own
    are one pair of half the length, the caller's output arrays being the other. Lengths other
    than powers of two from 2 up leave it inert. */
class SinglePrecisionFFT final : public AudioFFTImpl
{
public:
    void init (uint64_t newSize) override;
    void fft (const float* data, float* re, float* im) override;
    void ifft (float* data, const float* re, const float* im) override;

    /** The transform runs the widest vector code the CPU has; a test asks for the baseline code
        to show that both give the same numbers. Holds across init. */
    void allowAvx (bool allowed) noexcept;
    bool isUsingAvx() const noexcept { return useAvx; }

    /** The tables of one length: never written after they are built, so every transform of
        that length in the process reads the same ones. */
    struct Tables
    {
        Buffer<float> twiddles;  // re then im, points entries each (up to points - 1 used)
        Buffer<float> postTable; // re then im, points / 2 + 1 entries each
    };

private:
    static std::shared_ptr<const Tables> tablesFor (size_t points, size_t stride);

    uint64_t size = 0;
    std::shared_ptr<const Tables> tables;
    Buffer<float> work; // two arrays of points floats
    StockhamPlan plan;
    bool avxAllowed = true;
    bool useAvx = false;
};
} // namespace details

/** The transform each convolver stage owns (the single-precision one); one front end serves one
    thread at a time. */
class FftFrontEnd
{
public:
    FftFrontEnd();
    ~FftFrontEnd();

    FftFrontEnd (const FftFrontEnd&) = delete;
    FftFrontEnd& operator= (const FftFrontEnd&) = delete;

    void init (uint64_t size) { impl->init (size); }
    void fft (const float* data, float* re, float* im) { impl->fft (data, re, im); }
    void ifft (float* data, const float* re, const float* im) { impl->ifft (data, re, im); }

    static uint64_t complexSize (uint64_t size) noexcept { return size / 2 + 1; }

private:
    std::unique_ptr<details::AudioFFTImpl> impl;
};
} // namespace halvex
