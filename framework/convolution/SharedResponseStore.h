#pragma once

#include "framework/convolution/SampleChannels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace halvex
{
/** One copy per process of the immutable data that plug-in instances build from the same
    content: a unit's response, the spectra its convolvers run, its decoded noise recording.
    Several instances on one unit then hold one copy between them instead of one each.

    Entries are found by content: a request meets an entry only when both are of the same type,
    their settings (everything besides the content that changes what is built, such as a block
    size) are equal and their content is equal byte for byte. The hash only narrows the search;
    the content an entry was built from stays inside its data or is held by it, so that the
    comparison never reads memory that has gone.

    The store holds weak references: data goes with its last holder. Thread-safe (loaders of
    several instances run at once), but it takes a lock: never for the audio thread. */
class SharedResponseStore
{
public:
    /** A run of bytes the data is built from. */
    struct Span
    {
        const void* data = nullptr;
        size_t size = 0;
    };

    /** The content, possibly in several runs (one per channel, say). */
    using Content = std::vector<Span>;

    /** The process's store. */
    static SharedResponseStore& getInstance();

    SharedResponseStore() = default;
    SharedResponseStore (const SharedResponseStore&) = delete;
    SharedResponseStore& operator= (const SharedResponseStore&) = delete;

    /** The live Value built from `content` with `settings`, or else what build() returns, kept
        for later requests. contentInside names the content inside a Value; build runs without the
        lock, so two threads may build the same data at once: the first to finish is kept and
        returned to both. A null build result is returned and not kept, and so is one for which
        mayKeep, when given, is false (data that holds no content of its own to compare). */
    template <typename Value>
    std::shared_ptr<const Value> share (const std::vector<int64_t>& settings, const Content& content,
                                        const std::function<std::shared_ptr<const Value>()>& build,
                                        Content (*contentInside) (const Value&), bool (*mayKeep) (const Value&) = nullptr)
    {
        Request request { std::type_index (typeid (Value)), settings, content, hashOf (content) };
        const auto viewOf = [contentInside] (const void* value) { return contentInside (*static_cast<const Value*> (value)); };

        if (auto found = find (request))
            return std::static_pointer_cast<const Value> (found);

        auto built = build();

        if (built == nullptr || (mayKeep != nullptr && ! mayKeep (*built)))
            return built;

        return std::static_pointer_cast<const Value> (keep (request, built, viewOf));
    }

    /** A buffer equal to `samples` (same channels, length and every sample's bits), shared: the
        one already kept when there is one (and `samples` is dropped), else the view of `samples`
        itself, which it then keeps alive. */
    std::shared_ptr<const juce::AudioBuffer<float>> shareSamples (SampleChannels&& samples);

    /** The samples kept by shareSamples that hold the bytes [data, data + size) in one of their
        channels, now held by the caller too; null when none do. What lies there never changes
        while they are held, so whoever must keep the content of that range for comparing can
        hold them instead of a copy. */
    std::shared_ptr<const void> findSamplesHolding (const void* data, size_t size) const;

    /** The entries whose data some holder still keeps. */
    size_t getNumLiveEntries() const;

    /** The runs of a buffer's channels. */
    static Content contentOf (const juce::AudioBuffer<float>& buffer);

private:
    using ContentView = std::function<Content (const void*)>;

    struct Request
    {
        std::type_index type;
        const std::vector<int64_t>& settings;
        const Content& content;
        uint64_t hash;
    };

    struct Entry
    {
        std::type_index type;
        std::vector<int64_t> settings;
        uint64_t hash;
        std::weak_ptr<const void> data;
        ContentView contentInside;
    };

    static uint64_t hashOf (const Content& content) noexcept;
    static bool sameContent (const Content& a, const Content& b) noexcept;

    std::shared_ptr<const void> find (const Request& request) const;
    std::shared_ptr<const void> keep (const Request& request, std::shared_ptr<const void> built, ContentView viewOf);
    /** The live entry the request matches; null when there is none. The caller holds the lock. */
    std::shared_ptr<const void> findLocked (const Request& request) const;

    mutable std::mutex lock;
    std::vector<Entry> entries;
};
} // namespace halvex
