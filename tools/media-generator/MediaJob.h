#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace media
{
/** One output file: its name, a rough cost (larger runs first) and the function that writes it
    into the output folder. Every job draws its randomness from its own fixed seed, so jobs can
    run on any thread in any order and still produce the same bytes. */
struct MediaJob
{
    juce::String fileName;
    double cost = 1.0;
    std::function<void (const juce::File& target)> write;
};

using JobList = std::vector<MediaJob>;

void addImpulseResponseJobs (JobList& jobs);
void addNoiseRecordingJobs (JobList& jobs);
void addSlapSoundJobs (JobList& jobs);
void addAuxiliaryResponseJobs (JobList& jobs);
void addControlArtworkJobs (JobList& jobs);
void addButtonArtworkJobs (JobList& jobs);
void addPanelArtworkJobs (JobList& jobs);
void addModelPictureJobs (JobList& jobs);
void addVectorIconJobs (JobList& jobs);

/** A seed derived from a file name, so that each file has its own random stream. */
inline juce::int64 seedFor (const juce::String& name)
{
    return (juce::int64) name.hashCode64() & 0x7fffffffffffLL;
}
} // namespace media
