#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace halvex
{
/** The engine's polling wait for a busy flag: 110 ms at a time, at most 15 times (about
    1.65 s). Returns true when the flag was found clear. Never for the audio thread. */
inline bool waitWhileBusy (const std::atomic<bool>& flag)
{
    for (int attempt = 0; attempt < 15 && flag.load(); ++attempt)
        juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + 110);

    return ! flag.load();
}
} // namespace halvex
