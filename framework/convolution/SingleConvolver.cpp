/*
 * Sets up and runs the convolver. init, prepareToShare and initSharingResponse size the buffers
 * through setShape and prepareSignalBuffers and take the response spectra from the process store,
 * from a fresh build or from another stage; each first waits on busy, and release undoes them.
 * process feeds samples either a whole block at a time through processWholeBlock or in pieces
 * collected in inputBuffer; both paths end a block in endBlock, which pushes the block's spectrum
 * into the input ring and keeps its overlap. The older blocks' sum in historySum grows in slices
 * tracked by historyPairsDone, so prepareHistory, prepareHistoryTogether and process can split
 * that work and still form the same sum.
 */
#include "framework/convolution/SingleConvolver.h"

#include "framework/convolution/BusyWait.h"
#include "framework/convolution/ConvolutionKernels.h"
#include "framework/convolution/RunBoth.h"
#include "framework/convolution/SharedResponseStore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halvex
{
bool SingleConvolver::init (int newBlockSize, const float* ir, int irLength, bool trimAndRound)
{
    // reset holds busy while it clears the buffers; waiting here keeps the sizes from changing
    // under it.
    waitWhileBusy (busy);

    // Initialising twice would append a second set of spectra; start from scratch instead.
    if (blockSize > 0)
        release();

    int B = newBlockSize;

    if (trimAndRound)
    {
        // Trailing samples below 0.000001 in magnitude are dropped; an all-quiet response leaves
        // the stage released and not ready, yet true is still returned.
        while (irLength > 0 && std::abs (ir[irLength - 1]) < 0.000001f)
            --irLength;

        if (irLength <= 0)
            return true;

        // A block size of 48 becomes 64; any size of 1 or less becomes 1.
        B = newBlockSize <= 1 ? 1 : juce::nextPowerOfTwo (newBlockSize);
    }

    // A non-positive block size, empty response or null pointer leaves the stage released and not
    // ready.
    if (B <= 0 || irLength <= 0 || ir == nullptr)
        return true;

    setShape (B, irLength);

    // The ring is the stage's largest buffer: when it is large, it is cleared (its first touch)
    // on a thread of its own while the spectra are built, which need only the other buffers.
    // It is taken here, so the memory comes from where this thread's allocations always come.
    const bool ringAside = ringFloats() * sizeof (float) >= bytesWorthAHelperThread;
    // The build writes only the spectra and the scratch buffers fftBuffer and newestSpectrum,
    // never the ring, so it can run beside the ring's clearing.
    const auto buildResponse = [this, ir, irLength] { response = findOrBuildSpectra (ir, irLength); };
    prepareSignalBuffers (! ringAside);

    if (ringAside)
        runBoth ([this] { inputRing.clear(); }, buildResponse);
    else
        buildResponse();

    // ready is set only after response is assigned, since process reads response once it sees
    // ready.
    ready = true;
    return true;
}

void SingleConvolver::prepareToShare (int newBlockSize, int irLength)
{
    waitWhileBusy (busy);

    if (blockSize > 0)
        release();

    // With a non-positive size or length the stage stays released.
    if (newBlockSize > 0 && irLength > 0)
    {
        setShape (newBlockSize, irLength);
        prepareSignalBuffers (false);
    }
}

void SingleConvolver::setShape (int B, int irLength)
{
    blockSize = B;
    // Segments are twice the block so a block times a segment, up to 2B - 1 samples long, fits
    // without wrapping round.
    segmentSize = 2 * B;
    // Integer ceiling: a float quotient can round up past the last segment for very long responses.
    segmentCount = (irLength + B - 1) / B;
    binCount = static_cast<int64_t> (FftFrontEnd::complexSize (static_cast<uint64_t> (segmentSize)));
    // Ceiling division, so bins past the last whole run still get a run of their own.
    runCount = (static_cast<size_t> (binCount) + spectrumChunk - 1) / spectrumChunk;
}

size_t SingleConvolver::ringFloats() const noexcept
{
    // The ring holds one interleaved spectrum for each of the segmentCount most recent blocks.
    return InterleavedSpectra::floatsPerRun (static_cast<size_t> (segmentCount)) * runCount;
}

std::shared_ptr<const SingleConvolver::ResponseSpectra> SingleConvolver::findOrBuildSpectra (const float* ir, int irLength)
{
    const SharedResponseStore::Content content { { ir, static_cast<size_t> (irLength) * sizeof (float) } };

    // The block size and length form the settings because equal samples give different spectra at
    // another block size. The build captures this stage, whose scratch buffers it uses. Spectra
    // with no shared source are returned but not kept, as there would be no content to compare.
    return SharedResponseStore::getInstance().share<ResponseSpectra> (
        { blockSize, irLength }, content, [this, ir, irLength] { return buildSpectra (ir, irLength); },
        [] (const ResponseSpectra& kept) -> SharedResponseStore::Content
        { return { { kept.source, kept.sourceLength * sizeof (float) } }; },
        [] (const ResponseSpectra& built) { return built.sourceHolder != nullptr; });
}

std::shared_ptr<const SingleConvolver::ResponseSpectra> SingleConvolver::buildSpectra (const float* ir, int irLength)
{
    const int B = blockSize;
    auto spectra = std::make_shared<ResponseSpectra>();
    // The first segment's spectrum is held plain in first; later holds only the remaining
    // segmentCount - 1.
    const auto laterSegments = static_cast<size_t> (segmentCount - 1);
    spectra->later.resize (InterleavedSpectra::floatsPerRun (laterSegments) * runCount);
    spectra->first.resize (runCount * spectrumChunk);
    spectra->sourceLength = static_cast<size_t> (irLength);
    // The source is recorded only when its bytes lie in shared samples, which the spectra then
    // hold, so the bytes compared by the store live as long as the spectra.
    spectra->sourceHolder = SharedResponseStore::getInstance().findSamplesHolding (ir, spectra->sourceLength * sizeof (float));
    spectra->source = spectra->sourceHolder != nullptr ? ir : nullptr;

    for (int i = 0; i < segmentCount; ++i)
    {
        // The last segment may be short: 1000 samples at B = 256 give k = 232 for i = 3, and the
        // rest of the 2B buffer is zero.
        const int k = std::min (B, irLength - i * B);
        float* buffer = fftBuffer.get();
        std::memcpy (buffer, ir + static_cast<size_t> (i) * static_cast<size_t> (B), static_cast<size_t> (k) * sizeof (float));
        std::fill (buffer + k, buffer + segmentSize, 0.0f);

        // Segment 0 goes straight into first; the others pass through newestSpectrum and are
        // interleaved into later at slot i - 1.
        auto& spectrum = i == 0 ? spectra->first : newestSpectrum;
        fft.fft (buffer, spectrum.re.get(), spectrum.im.get());

        if (i > 0)
            storeInterleaved (spectra->later.get(), laterSegments, static_cast<size_t> (i - 1),
                              spectrum.re.get(), spectrum.im.get(), runCount);
    }

    // The scratch buffers are cleared so the audio path starts from zeros.
    newestSpectrum.clear();
    fftBuffer.clear();
    return spectra;
}

void SingleConvolver::initSharingResponse (const SingleConvolver& other)
{
    waitWhileBusy (busy);

    // A source stage without spectra leaves this stage released.
    if (other.response == nullptr)
    {
        release();
        return;
    }

    // Buffers already of the right sizes (taken by prepareToShare) are only cleared.
    ready = false;
    response.reset();
    blockSize = other.blockSize;
    segmentSize = other.segmentSize;
    segmentCount = other.segmentCount;
    binCount = other.binCount;
    runCount = other.runCount;
    // The default clears the ring, which prepareToShare left uncleared.
    prepareSignalBuffers();
    // Both stages hold the same spectra, which live while either holds them.
    response = other.response;
    ready = true;
}

void SingleConvolver::prepareSignalBuffers (bool clearRing)
{
    // Every spectrum array covers whole runs; the bins past binCount stay zero.
    const auto paddedBins = runCount * spectrumChunk;
    fft.init (static_cast<uint64_t> (segmentSize));
    fftBuffer.resize (static_cast<size_t> (segmentSize));

    if (clearRing)
        inputRing.resize (ringFloats());
    else
        inputRing.resizeUncleared (ringFloats());

    newestSpectrum.resize (paddedBins);
    historySum.resize (paddedBins);
    overlap.resize (static_cast<size_t> (blockSize));

    // Without the piece buffers, process returns early once a call does not pass whole blocks.
    if (wholeBlocksOnly)
    {
        blockSpectrum.release();
        inputBuffer.release();
    }
    else
    {
        blockSpectrum.resize (paddedBins);
        inputBuffer.resize (static_cast<size_t> (blockSize));
    }

    // The new block lands in slot 0, nothing is collected yet, and the history is not begun.
    currentSegment = 0;
    inputFill = 0;
    historyPairsDone = -1;
}

void SingleConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // A stage that is not ready, or has no segments, leaves the output untouched.
    if (segmentCount == 0 || ! ready.load (std::memory_order_relaxed) || numSamples <= 0)
        return;

    const int B = blockSize;
    float* fftData = fftBuffer.get();
    int done = 0;

    while (done < numSamples)
    {
        const int pos = inputFill;

        // The fast path needs the block boundary and a whole block: with B = 64 and 100 samples
        // from the boundary, 64 go through it and the other 36 are collected as pieces.
        if (pos == 0 && numSamples - done >= B)
        {
            processWholeBlock (input + done, output + done);
            done += B;
            continue;
        }

        // Without the buffers for pieces (a broken promise), the output stays untouched.
        if (wholeBlocksOnly)
            return;

        // A piece never runs past the end of the current block.
        const int piece = std::min (numSamples - done, B - pos);

        std::memcpy (inputBuffer.get() + pos, input + done, static_cast<size_t> (piece) * sizeof (float));
        // The whole collected prefix is transformed each call; the unfilled tail is zero because
        // inputBuffer is cleared at each block's end.
        std::memcpy (fftData, inputBuffer.get(), static_cast<size_t> (B) * sizeof (float));
        std::fill (fftData + B, fftData + segmentSize, 0.0f);
        fft.fft (fftData, newestSpectrum.re.get(), newestSpectrum.im.get());

        // The older blocks' sum is finished once, at the block's first piece; later pieces reuse
        // it as it stands.
        if (pos == 0)
            accumulateHistoryUpTo (segmentCount - 1);

        // Working in a copy keeps historySum intact for the block's later pieces.
        blockSpectrum.copyFrom (historySum);
        complexMultiplyAccumulate (blockSpectrum, newestSpectrum, response->first);
        fft.ifft (fftData, blockSpectrum.re.get(), blockSpectrum.im.get());

        // Only samples pos onward are new: earlier ones of this block were already returned, each
        // with its share of the previous block's tail.
        sumBuffers (output + done, fftData + pos, overlap.get() + pos, static_cast<size_t> (piece));

        inputFill += piece;

        if (inputFill == B)
        {
            // Clearing restores the zeros that the next block's partial transforms rely on.
            inputBuffer.clear();
            inputFill = 0;
            endBlock();
        }

        done += piece;
    }
}

void SingleConvolver::processWholeBlock (const float* input, float* output) noexcept
{
    // As a block in pieces would end, without the copies that let a block end later: the
    // history sum is not needed after this block, so the newest block's share goes into it.
    const int B = blockSize;
    float* fftData = fftBuffer.get();
    std::memcpy (fftData, input, static_cast<size_t> (B) * sizeof (float));
    std::fill (fftData + B, fftData + segmentSize, 0.0f);
    fft.fft (fftData, newestSpectrum.re.get(), newestSpectrum.im.get());

    accumulateHistoryUpTo (segmentCount - 1);
    // historySum is overwritten in place, as nothing reads it again in this block.
    complexMultiplyAccumulate (historySum, newestSpectrum, response->first);
    fft.ifft (fftData, historySum.re.get(), historySum.im.get());
    sumBuffers (output, fftData, overlap.get(), static_cast<size_t> (B));
    endBlock();
}

void SingleConvolver::endBlock() noexcept
{
    // The block is complete: its spectrum joins the history, and the transform's second half
    // is what it adds to the next block.
    storeInterleaved (inputRing.get(), static_cast<size_t> (segmentCount), static_cast<size_t> (currentSegment),
                      newestSpectrum.re.get(), newestSpectrum.im.get(), runCount);
    // fftBuffer still holds the inverse transform of the complete block, whose second half spills
    // into the next block.
    std::memcpy (overlap.get(), fftBuffer.get() + blockSize, static_cast<size_t> (blockSize) * sizeof (float));
    // The ring slot moves backwards, so the older blocks lie at currentSegment + 1, + 2 and on, as
    // historyRingSlot reads them.
    currentSegment = currentSegment > 0 ? currentSegment - 1 : segmentCount - 1;
    // The next block's history sum is built from scratch.
    historyPairsDone = -1;
}

void SingleConvolver::prepareHistory (int filled, int blockLength) noexcept
{
    // Only at a block boundary, where the collected input is empty.
    if (segmentCount == 0 || inputFill != 0 || blockLength <= 0 || ! ready.load (std::memory_order_relaxed))
        return;

    const auto olderPairs = static_cast<int64_t> (segmentCount - 1);
    // Rounded up: 15 older pairs with 3 of 8 samples filled give (45 + 7) / 8 = 6 pairs.
    const auto share = (olderPairs * std::clamp (filled, 0, blockLength) + blockLength - 1) / blockLength;
    accumulateHistoryUpTo (static_cast<int> (share));
}

void SingleConvolver::accumulateHistoryUpTo (int pairs) noexcept
{
    // The older blocks, newest first, meet the response's second segment onwards; in slices,
    // each going on where the last ended, so the sum is the same whatever the slices.
    beginHistory();

    // Pairs already summed are not added again; with a single segment nothing is ever added.
    if (pairs <= historyPairsDone)
        return;

    const auto segments = static_cast<size_t> (segmentCount);
    // Adds the pairs from historyPairsDone onward: response segment historyPairsDone + 1 meets
    // ring slot historyRingSlot, for pairs - historyPairsDone pairs.
    complexMultiplyAccumulateInterleaved (historySum.re.get(), historySum.im.get(), runCount,
                                          { response->later.get(), segments - 1 }, static_cast<size_t> (historyPairsDone),
                                          { inputRing.get(), segments }, historyRingSlot(),
                                          static_cast<size_t> (pairs - historyPairsDone));
    historyPairsDone = pairs;
}

void SingleConvolver::beginHistory() noexcept
{
    if (historyPairsDone < 0)
    {
        historySum.clear();
        historyPairsDone = 0;
    }
}

size_t SingleConvolver::historyRingSlot() const noexcept
{
    // The older block that meets the response's segment historyPairsDone + 1.
    return (static_cast<size_t> (currentSegment) + 1 + static_cast<size_t> (historyPairsDone)) % static_cast<size_t> (segmentCount);
}

void SingleConvolver::prepareHistoryTogether (SingleConvolver& one, SingleConvolver& two) noexcept
{
    const auto atBoundary = [] (const SingleConvolver& stage)
    { return stage.segmentCount > 0 && stage.inputFill == 0 && stage.ready.load (std::memory_order_relaxed); };

    // Sharing one response also means equal block size and segment count, since
    // initSharingResponse copies the sizes with it.
    if (! atBoundary (one) || ! atBoundary (two) || one.response == nullptr || one.response != two.response)
        return;

    one.beginHistory();
    two.beginHistory();
    const int pairs = one.segmentCount - 1;

    // Both must have summed the same number of pairs; otherwise each finishes its own share in
    // process.
    if (one.historyPairsDone != two.historyPairsDone || pairs <= one.historyPairsDone)
        return;

    const auto segments = static_cast<size_t> (one.segmentCount);
    complexMultiplyAccumulateInterleavedTwice (
        { one.historySum.re.get(), one.historySum.im.get(), { one.inputRing.get(), segments }, one.historyRingSlot() },
        { two.historySum.re.get(), two.historySum.im.get(), { two.inputRing.get(), segments }, two.historyRingSlot() },
        one.runCount, { one.response->later.get(), segments - 1 }, static_cast<size_t> (one.historyPairsDone),
        static_cast<size_t> (pairs - one.historyPairsDone));
    one.historyPairsDone = two.historyPairsDone = pairs;
}

void SingleConvolver::reset() noexcept
{
    // Not ready while clearing, so process skips; busy makes init and its kind wait.
    const bool wasReady = ready.exchange (false);
    busy = true;

    inputRing.clear();
    newestSpectrum.clear();
    fftBuffer.clear();
    overlap.clear();
    inputBuffer.clear();
    historySum.clear();
    blockSpectrum.clear();

    ready = wasReady;
    // With the ring all zeros, the slot order restarts from 0 without changing the result.
    currentSegment = 0;
    historyPairsDone = -1;
    busy = false;
}

void SingleConvolver::release()
{
    // Not ready first, so process returns before reading the sizes being zeroed.
    ready = false;
    blockSize = segmentSize = segmentCount = 0;
    binCount = 0;
    currentSegment = inputFill = 0;
    historyPairsDone = -1;
    runCount = 0;
    response.reset();
    inputRing.release();
    newestSpectrum.release();
    fftBuffer.release();
    historySum.release();
    blockSpectrum.release();
    overlap.release();
    inputBuffer.release();
}
} // namespace halvex
