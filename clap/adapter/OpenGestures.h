#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace halvex::clap
{
/** The parameters whose change gestures the host has been told of and not yet told the end of.
    A host that records automation holds a parameter for as long as its gesture is open, so each
    gesture it sees begins once and ends once: a begin for a gesture already open and an end for
    one that is not are not passed on. Any thread. */
class OpenGestures
{
public:
    explicit OpenGestures (int numParameters)
        : open (std::make_unique<std::atomic<bool>[]> (static_cast<size_t> (numParameters))), size (numParameters)
    {
        for (int i = 0; i < size; ++i)
            open[static_cast<size_t> (i)].store (false);
    }

    /** True when the host is to hear of this begin. */
    bool begin (int index) noexcept { return isValid (index) && ! open[static_cast<size_t> (index)].exchange (true); }

    /** True when the host is to hear of this end. */
    bool end (int index) noexcept { return isValid (index) && open[static_cast<size_t> (index)].exchange (false); }

    bool anyOpen() const noexcept
    {
        for (int i = 0; i < size; ++i)
            if (open[static_cast<size_t> (i)].load())
                return true;

        return false;
    }

    /** Ends every open gesture, telling `ended` of each. */
    template <typename Callback>
    void endAll (Callback&& ended)
    {
        for (int i = 0; i < size; ++i)
            if (end (i))
                ended (i);
    }

private:
    bool isValid (int index) const noexcept { return index >= 0 && index < size; }

    std::unique_ptr<std::atomic<bool>[]> open;
    int size;
};

} // namespace halvex::clap
