/*
 * Keeps one process-wide list of weakly held, type-erased data, each entry tagged with its type,
 * settings, content hash and a function that finds the content inside the data. Lookups run under
 * the mutex: they compare type, settings and hash first, then the content byte for byte through
 * the entry's own view, and accept a match only while its data is alive. keep removes expired
 * entries and looks again before appending, so threads that built at once all get the copy kept
 * first. shareSamples and findSamplesHolding let builders hold kept sample buffers as the content
 * they are compared by.
 */
#include "framework/convolution/SharedResponseStore.h"

#include <algorithm>
#include <cstring>

namespace halvex
{
SharedResponseStore& SharedResponseStore::getInstance()
{
    // A function-local static is constructed once, even when first called from several threads,
    // and lives until the process ends.
    static SharedResponseStore store;
    return store;
}

uint64_t SharedResponseStore::hashOf (const Content& content) noexcept
{
    // A multiply-shift mix over 8-byte words in four independent lanes, so that a long
    // response takes a fraction of a millisecond on a load's path. Good enough to narrow the
    // search: equal hashes are always compared in full.
    constexpr uint64_t multiplier = 0x9e3779b97f4a7c15ull;
    constexpr size_t laneCount = 4;
    constexpr size_t stride = laneCount * sizeof (uint64_t);
    // Lane 0 is seeded with the number of spans and takes each span's size, so the same bytes
    // split into runs differently generally hash differently.
    uint64_t lanes[laneCount] = { 0xcbf29ce484222325ull ^ content.size(), 1, 2, 3 };

    const auto mix = [] (uint64_t& lane, uint64_t word)
    {
        lane ^= word;
        lane *= multiplier;
        lane ^= lane >> 29;
    };

    for (const auto& span : content)
    {
        const auto* bytes = static_cast<const unsigned char*> (span.data);
        mix (lanes[0], span.size);
        size_t i = 0;

        // Each step takes 32 bytes, one word per lane; a 100-byte span takes three steps (96
        // bytes) and leaves 4 bytes for the tail loop.
        for (; i + stride <= span.size; i += stride)
        {
            uint64_t words[laneCount];
            std::memcpy (words, bytes + i, stride);

            for (size_t lane = 0; lane < laneCount; ++lane)
                mix (lanes[lane], words[lane]);
        }

        for (; i < span.size; i += sizeof (uint64_t))
        {
            uint64_t word = 0;
            // memcpy avoids unaligned reads; a short tail is copied into a zeroed word, so 4
            // left-over bytes fill its low half and the rest stays zero.
            std::memcpy (&word, bytes + i, std::min (sizeof (uint64_t), span.size - i));
            mix (lanes[0], word);
        }
    }

    uint64_t hash = lanes[0];

    // The other lanes are folded into lane 0's value, so every lane affects the result.
    for (size_t lane = 1; lane < laneCount; ++lane)
        mix (hash, lanes[lane]);

    return hash;
}

bool SharedResponseStore::sameContent (const Content& a, const Content& b) noexcept
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].size != b[i].size)
            return false;

        // Equal pointers need no comparison, and a zero-size span is never passed to memcmp, whose
        // pointer may then be null.
        if (a[i].size > 0 && a[i].data != b[i].data && std::memcmp (a[i].data, b[i].data, a[i].size) != 0)
            return false;
    }

    return true;
}

std::shared_ptr<const void> SharedResponseStore::findLocked (const Request& request) const
{
    for (const auto& entry : entries)
    {
        // The cheap fields are checked first; the content is only compared when these all match.
        if (entry.hash != request.hash || entry.type != request.type || entry.settings != request.settings)
            continue;

        // Locking the weak reference keeps the data, and so the content inside it, alive through
        // the comparison and for the caller; an expired entry is skipped here and removed only by
        // keep.
        if (auto data = entry.data.lock(); data != nullptr && sameContent (entry.contentInside (data.get()), request.content))
            return data;
    }

    return nullptr;
}

std::shared_ptr<const void> SharedResponseStore::find (const Request& request) const
{
    const std::lock_guard<std::mutex> hold (lock);
    return findLocked (request);
}

std::shared_ptr<const void> SharedResponseStore::keep (const Request& request, std::shared_ptr<const void> built, ContentView viewOf)
{
    std::shared_ptr<const void> existing;
    {
        const std::lock_guard<std::mutex> hold (lock);

        // Entries whose data has gone are dropped here, so the list never outgrows what is alive.
        entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.data.expired(); }),
                       entries.end());

        // Another thread may have kept equal data while this one built its own.
        existing = findLocked (request);

        if (existing == nullptr)
        {
            // The entry keeps only a weak reference made from built, so the store alone never
            // keeps data alive.
            entries.push_back ({ request.type, request.settings, request.hash, built, std::move (viewOf) });
            return built;
        }
    }

    // The copy just built goes outside the lock.
    built.reset();
    return existing;
}

std::shared_ptr<const void> SharedResponseStore::findSamplesHolding (const void* data, size_t size) const
{
    // Addresses are compared as integers so that a range in no channel can be tested without
    // pointer arithmetic across objects.
    const auto first = reinterpret_cast<uintptr_t> (data);
    // Only entries whose type is juce::AudioBuffer<float>, as shareSamples keeps, are searched.
    const std::type_index samplesType (typeid (juce::AudioBuffer<float>));
    const std::lock_guard<std::mutex> hold (lock);

    for (const auto& entry : entries)
    {
        if (entry.type != samplesType)
            continue;

        auto samples = entry.data.lock();

        if (samples == nullptr)
            continue;

        for (const auto& channel : entry.contentInside (samples.get()))
        {
            const auto start = reinterpret_cast<uintptr_t> (channel.data);

            // Written so nothing can wrap: a channel of 400 bytes holds data at start + 100 with
            // size 300 (300 <= 300) but not with size 301.
            if (first >= start && first - start <= channel.size && size <= channel.size - (first - start))
                return samples;
        }
    }

    return nullptr;
}

size_t SharedResponseStore::getNumLiveEntries() const
{
    const std::lock_guard<std::mutex> hold (lock);
    // Expired entries stay in the list until the next keep, so they are not counted here.
    return static_cast<size_t> (std::count_if (entries.begin(), entries.end(), [] (const Entry& e) { return ! e.data.expired(); }));
}

SharedResponseStore::Content SharedResponseStore::contentOf (const juce::AudioBuffer<float>& buffer)
{
    Content content;
    // Every channel's span has the same length: its sample count times the size of a float.
    const auto bytes = static_cast<size_t> (buffer.getNumSamples()) * sizeof (float);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        content.push_back ({ buffer.getReadPointer (channel), bytes });

    return content;
}

std::shared_ptr<const juce::AudioBuffer<float>> SharedResponseStore::shareSamples (SampleChannels&& samples)
{
    using Samples = juce::AudioBuffer<float>;
    const auto content = contentOf (samples.audio());

    // The channel and sample counts form the settings, so buffers of other shapes never match.
    return share<Samples> ({ samples.getNumChannels(), samples.getNumSamples() }, content,
                           [&samples]
                           {
                               // Runs only when no equal buffer is found, so samples is moved from
                               // only then; the aliasing constructor returns a pointer to the
                               // buffer that owns the whole SampleChannels, and the entry's
                               // content view reads that kept buffer itself.
                               auto owner = std::make_shared<const SampleChannels> (std::move (samples));
                               return std::shared_ptr<const Samples> (owner, &owner->audio());
                           },
                           [] (const Samples& kept) { return contentOf (kept); });
}
} // namespace halvex
