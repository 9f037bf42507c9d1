#include "StateStreams.h"

#include <limits>

namespace halvex::clap
{
namespace
{
constexpr size_t maxStateBytes = static_cast<size_t> (std::numeric_limits<int>::max());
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

    size_t size = 0;

    for (;;)
    {
        if (size + readChunk > maxStateBytes)
            return false;

        block.ensureSize (size + readChunk);
        const auto result = stream.read (&stream, static_cast<char*> (block.getData()) + size, readChunk);

        if (result < 0 || static_cast<uint64_t> (result) > readChunk)
            return false;

        if (result == 0)
            break;

        size += static_cast<size_t> (result);
    }

    block.setSize (size);
    return true;
}
} // namespace halvex::clap
