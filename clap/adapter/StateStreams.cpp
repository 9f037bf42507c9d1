#include "StateStreams.h"

#include <algorithm>

namespace halvex::clap
{
namespace
{
constexpr size_t readChunk = 65536;
} // namespace

bool writeWholeBlock (const clap_ostream& stream, const juce::MemoryBlock& block)
{
    if (stream.write == nullptr)
        return false;

    const auto* data = static_cast<const char*> (block.getData());
    size_t written = 0;

    while (written < block.getSize())
    {
        const auto result = stream.write (&stream, data + written, block.getSize() - written);

        if (result <= 0)
            return false;

        written += static_cast<size_t> (result);
    }

    return true;
}

bool readWholeStream (const clap_istream& stream, juce::MemoryBlock& block)
{
    if (stream.read == nullptr)
        return false;

    // One byte past the cap is enough to tell an oversized stream from one that fits exactly.
    constexpr size_t readLimit = maxStateStreamBytes + 1;
    size_t size = 0;

    for (;;)
    {
        if (size == readLimit)
            return false;

        const auto wanted = std::min (readChunk, readLimit - size);

        // Doubling keeps the copies a growing block makes linear in the state's size.
        if (block.getSize() < size + wanted)
            block.setSize (std::min (readLimit, std::max (size + wanted, block.getSize() * 2)));

        const auto result = stream.read (&stream, static_cast<char*> (block.getData()) + size, wanted);

        if (result < 0 || static_cast<uint64_t> (result) > wanted)
            return false;

        if (result == 0)
            break;

        size += static_cast<size_t> (result);
    }

    block.setSize (size);
    return true;
}
} // namespace halvex::clap
