#pragma once

#include "PacedRun.h"
#include "StereoNoise.h"

#include <memory>
#include <vector>

class Convproc;

namespace tolvane::bench
{
/** A bare zita-convolver (GPL-3; a benchmark peer only, never linked into the plug-in) for a
    stereo stream: each channel convolved with its own response, or both with a mono one (from
    one copy of its data), set up with the block as its quantum and smallest partition, with its
    SSE multiply-accumulate and measured FFTW plans. */
class ZitaPeer
{
public:
    /** Its partition threads run at SCHED_FIFO (below the audio thread) when realTime is set,
        otherwise as ordinary threads. */
    ZitaPeer (const std::vector<std::vector<float>>& responsePerChannel, int blockSize, bool realTime);
    ~ZitaPeer();

    ZitaPeer (const ZitaPeer&) = delete;
    ZitaPeer& operator= (const ZitaPeer&) = delete;

    bool isRunning() const noexcept { return running; }

    /** One block of at most the block size. With waitForAll, every partition level is awaited
        (for a stream run faster than real time); otherwise a level that is late is counted and
        its output missed, as in a host. */
    void process (const float* const* input, float* const* output, int numSamples, bool waitForAll);

    /** Callbacks in which some partition level was late. */
    int lateCallbacks() const noexcept { return late; }

private:
    std::unique_ptr<Convproc> convproc;
    int channels = 0;
    int blockSize = 0;
    bool running = false;
    int late = 0;
};

/** A peer on the response as a contender with the noise as its input, in real-time mode (late
    partition levels are counted, not awaited). zita-convolver sets up no partitions below its
    smallest block (it says so): at such a block no row is added. */
void addZitaContender (std::vector<Contender>& contenders, const std::vector<std::vector<float>>& responsePerChannel,
                       int blockSize, bool realTime, StereoNoise& noise);
} // namespace tolvane::bench
