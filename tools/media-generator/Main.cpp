// Writes every embedded media file into one folder:
//     tolvane_media_generator <output folder> <OpenSans-Regular.ttf>
// Files are independent, so they are written in parallel, largest first.

#include "ArtworkStyle.h"
#include "MediaJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

namespace
{
media::JobList collectJobs()
{
    media::JobList jobs;
    media::addImpulseResponseJobs (jobs);
    media::addNoiseRecordingJobs (jobs);
    media::addSlapSoundJobs (jobs);
    media::addAuxiliaryResponseJobs (jobs);
    media::addControlArtworkJobs (jobs);
    media::addButtonArtworkJobs (jobs);
    media::addPanelArtworkJobs (jobs);
    media::addModelPictureJobs (jobs);
    media::addVectorIconJobs (jobs);

    std::stable_sort (jobs.begin(), jobs.end(), [] (const auto& a, const auto& b) { return a.cost > b.cost; });
    return jobs;
}

bool runJobs (const media::JobList& jobs, const juce::File& folder)
{
    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };

    auto worker = [&]
    {
        for (auto index = next++; index < jobs.size() && ! failed; index = next++)
        {
            const auto& job = jobs[index];
            const auto target = folder.getChildFile (job.fileName);

            try
            {
                job.write (target);
            }
            catch (const std::exception& e)
            {
                std::cerr << "media generator: " << job.fileName << ": " << e.what() << "\n";
                failed = true;
            }
        }
    };

    const auto threadCount = (size_t) juce::jlimit (1, 8, (int) std::thread::hardware_concurrency());
    std::vector<std::thread> threads;

    for (size_t i = 0; i < threadCount; ++i)
        threads.emplace_back (worker);

    for (auto& t : threads)
        t.join();

    return ! failed;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tolvane_media_generator <output folder> <OpenSans-Regular.ttf>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory() || ! media::loadArtworkTypeface (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])))
    {
        std::cerr << "media generator: cannot prepare " << argv[1] << " or read " << argv[2] << "\n";
        return 1;
    }

    const auto ok = runJobs (collectJobs(), folder);
    media::releaseArtworkTypeface();
    return ok ? 0 : 1;
}
