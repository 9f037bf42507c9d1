#include "framework/convolution/SharedResponseStore.h"

#include <algorithm>
#include <cstring>

namespace halvex
{
SharedResponseStore& SharedResponseStore::getInstance()
{
    static SharedResponseStore store;
    return store;
}

uint64_t SharedResponseStore::hashOf (const Content& content) noexcept
{
    // A multiply-rotate mix over 8-byte words: a few hundred microseconds for a long response,
    // and good enough to narrow the search, since equal hashes are always compared in full.
    constexpr uint64_t multiplier = 0x9e3779b97f4a7c15ull;
    uint64_t hash = 0xcbf29ce484222325ull ^ content.size();

    const auto mix = [&hash] (uint64_t word)
    {
        hash ^= word;
        hash *= multiplier;
        hash ^= hash >> 29;
    };

    for (const auto& span : content)
    {
        const auto* bytes = static_cast<const unsigned char*> (span.data);
        mix (span.size);
        size_t i = 0;

        for (; i + sizeof (uint64_t) <= span.size; i += sizeof (uint64_t))
        {
            uint64_t word;
            std::memcpy (&word, bytes + i, sizeof (word));
            mix (word);
        }

        if (i < span.size)
        {
            uint64_t rest = 0;
            std::memcpy (&rest, bytes + i, span.size - i);
            mix (rest);
        }
    }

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

        if (a[i].size > 0 && a[i].data != b[i].data && std::memcmp (a[i].data, b[i].data, a[i].size) != 0)
            return false;
    }

    return true;
}

std::shared_ptr<const void> SharedResponseStore::findLocked (const Request& request) const
{
    for (const auto& entry : entries)
    {
        if (entry.hash != request.hash || entry.type != request.type || entry.settings != request.settings)
            continue;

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
            entries.push_back ({ request.type, request.settings, request.hash, built, std::move (viewOf) });
            return built;
        }
    }

    // The copy just built goes outside the lock.
    built.reset();
    return existing;
}

size_t SharedResponseStore::getNumLiveEntries() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return static_cast<size_t> (std::count_if (entries.begin(), entries.end(), [] (const Entry& e) { return ! e.data.expired(); }));
}

SharedResponseStore::Content SharedResponseStore::contentOf (const juce::AudioBuffer<float>& buffer)
{
    Content content;
    const auto bytes = static_cast<size_t> (buffer.getNumSamples()) * sizeof (float);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        content.push_back ({ buffer.getReadPointer (channel), bytes });

    return content;
}

std::shared_ptr<const juce::AudioBuffer<float>> SharedResponseStore::shareSamples (juce::AudioBuffer<float>&& samples)
{
    using Samples = juce::AudioBuffer<float>;
    const auto content = contentOf (samples);

    return share<Samples> ({ samples.getNumChannels(), samples.getNumSamples() }, content,
                           [&samples] { return std::make_shared<const Samples> (std::move (samples)); },
                           [] (const Samples& kept) { return contentOf (kept); });
}
} // namespace halvex
