#include "ZitaPeer.h"

#include "PacedRun.h"

#include <zita-convolver.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace tolvane::bench
{
ZitaPeer::ZitaPeer (const std::vector<std::vector<float>>& responsePerChannel, int block, bool realTime)
    : convproc (std::make_unique<Convproc>()),
      channels (2),
      blockSize (block)
{
    size_t longest = 0;

    for (const auto& response : responsePerChannel)
        longest = std::max (longest, response.size());

    const auto quantum = static_cast<uint32_t> (blockSize);

    // Late levels are counted and the convolver goes on; by default it would stop itself after
    // five late callbacks in a row and then cost nothing. The peer gets its fastest setup, as a
    // host that cares would give it: its SSE multiply-accumulate (ignored by a library built
    // without it; a quarter less CPU here) and measured FFTW plans rather than estimated ones.
    convproc->set_options (Convproc::OPT_LATE_CONTIN | Convproc::OPT_VECTOR_MODE | Convproc::OPT_FFTW_MEASURE);

    if (longest == 0
        || convproc->configure (static_cast<uint32_t> (channels), static_cast<uint32_t> (channels), static_cast<uint32_t> (longest),
                                quantum, quantum, Convproc::MAXPART, 0.0f) != 0)
    {
        std::fprintf (stderr, "zita-convolver: configure failed for block %d\n", blockSize);
        return;
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto channel = static_cast<uint32_t> (ch);
        const auto& response = responsePerChannel[std::min (static_cast<size_t> (ch), responsePerChannel.size() - 1)];

        // impdata_create copies the samples into its partitions; it never writes to them.
        if (ch > 0 && response == responsePerChannel.front())
            convproc->impdata_link (0, 0, channel, channel);
        else
            convproc->impdata_create (channel, channel, 1, const_cast<float*> (response.data()), 0,
                                      static_cast<int32_t> (response.size()));
    }

    running = realTime ? convproc->start_process (audioThreadPriority - 1, SCHED_FIFO) == 0
                       : convproc->start_process (0, SCHED_OTHER) == 0;
}

ZitaPeer::~ZitaPeer()
{
    if (running)
    {
        convproc->stop_process();

        while (! convproc->check_stop())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    convproc->cleanup();
}

void ZitaPeer::process (const float* const* input, float* const* output, int numSamples, bool waitForAll)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        float* in = convproc->inpdata (static_cast<uint32_t> (ch));
        std::copy (input[ch], input[ch] + numSamples, in);
        std::fill (in + numSamples, in + blockSize, 0.0f);
    }

    if ((convproc->process (waitForAll) & Convproc::FL_LATE) != 0)
        ++late;

    for (int ch = 0; ch < channels; ++ch)
    {
        const float* out = convproc->outdata (static_cast<uint32_t> (ch));
        std::copy (out, out + numSamples, output[ch]);
    }
}

void addZitaContender (std::vector<Contender>& contenders, const std::vector<std::vector<float>>& responsePerChannel,
                       int blockSize, bool realTime, StereoNoise& noise)
{
    auto peer = std::make_shared<ZitaPeer> (responsePerChannel, blockSize, realTime);

    if (! peer->isRunning())
        return;

    auto input = std::make_shared<StereoBlock> (blockSize);
    auto output = std::make_shared<StereoBlock> (blockSize);

    contenders.push_back ({ "zita-convolver",
                            [peer, input, output, blockSize, &noise] (int)
                            {
                                noise.next (input->pointers(), blockSize);
                                peer->process (input->pointers(), output->pointers(), blockSize, false);
                                return true;
                            },
                            {},
                            [peer] { return peer->lateCallbacks() > 0 ? "(" + std::to_string (peer->lateCallbacks()) + " late callbacks)" : std::string(); },
                            {} });
}
} // namespace tolvane::bench
