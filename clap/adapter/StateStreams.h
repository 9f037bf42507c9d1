#pragma once

#include "../abi/ClapCore.h"

#include <juce_core/juce_core.h>

namespace halvex::clap
{
/** The largest state a host may hand over. Far above any state a processor here writes, and low
    enough that a hostile or broken stream cannot make the host's thread buffer gigabytes. */
constexpr size_t maxStateStreamBytes = size_t { 64 } << 20;

/** Writes the whole block, however few bytes the host takes per call. */
bool writeWholeBlock (const clap_ostream& stream, const juce::MemoryBlock& block);

/** Reads until the host's stream ends, however few bytes it gives per call. False on a read
    error or a stream larger than any state we would write. */
bool readWholeStream (const clap_istream& stream, juce::MemoryBlock& block);
} // namespace halvex::clap
