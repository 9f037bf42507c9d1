// The process-wide store of immutable response data: equal content and settings give one copy,
// any difference gives its own, data goes with its last holder, and loaders on several threads
// may ask at once (run this under the sanitizers too). Convolvers on equal responses find their
// spectra there and play exactly as a convolver alone.

#include "ConvolutionTestSupport.h"

#include "framework/convolution/Convolver.h"
#include "framework/convolution/SharedResponseStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
using namespace tolvane::test;
using halvex::SharedResponseStore;

struct Numbers
{
    std::vector<int> values;
};

struct OtherNumbers
{
    std::vector<int> values;
};

template <typename Value>
SharedResponseStore::Content contentInside (const Value& value)
{
    return { { value.values.data(), value.values.size() * sizeof (int) } };
}

class SharedStore : public ::testing::Test
{
protected:
    template <typename Value = Numbers>
    std::shared_ptr<const Value> share (const std::vector<int>& values, std::vector<int64_t> settings = { 1 })
    {
        return store.share<Value> (settings, { { values.data(), values.size() * sizeof (int) } },
                                   [this, values]
                                   {
                                       ++builds;
                                       return std::make_shared<const Value> (Value { values });
                                   },
                                   contentInside<Value>);
    }

    SharedResponseStore store;
    std::atomic<int> builds { 0 };
};

TEST_F (SharedStore, EqualContentAndSettingsGiveOneCopy)
{
    const std::vector<int> values { 1, 2, 3, 4, 5 };
    const auto first = share (values);
    const auto second = share (std::vector<int> (values)); // equal content at another address

    EXPECT_EQ (first, second);
    EXPECT_EQ (builds.load(), 1);
    EXPECT_EQ (store.getNumLiveEntries(), 1u);
    EXPECT_EQ (second->values, values);
}

TEST_F (SharedStore, AnyDifferenceGivesACopyOfItsOwn)
{
    const auto original = share ({ 1, 2, 3, 4, 5 });

    struct Case
    {
        const char* what;
        std::function<std::shared_ptr<const void>()> request;
    };

    const Case cases[] = {
        { "one value", [this] { return share ({ 1, 2, 3, 4, 6 }); } },
        { "one value more", [this] { return share ({ 1, 2, 3, 4, 5, 0 }); } },
        { "one value less", [this] { return share ({ 1, 2, 3, 4 }); } },
        { "the settings (a block size)", [this] { return share ({ 1, 2, 3, 4, 5 }, { 2 }); } },
        { "more settings", [this] { return share ({ 1, 2, 3, 4, 5 }, { 1, 0 }); } },
        { "the type of data", [this] { return share<OtherNumbers> ({ 1, 2, 3, 4, 5 }); } },
    };

    std::vector<std::shared_ptr<const void>> held;

    for (const auto& c : cases)
    {
        const int buildsBefore = builds.load();
        held.push_back (c.request());
        EXPECT_NE (held.back().get(), static_cast<const void*> (original.get())) << c.what;
        EXPECT_EQ (builds.load(), buildsBefore + 1) << c.what;
    }

    EXPECT_EQ (store.getNumLiveEntries(), 1u + std::size (cases));
}

TEST_F (SharedStore, SamplesAreComparedBitForBit)
{
    // Equal as numbers, different in their bits: a copy each, since output must not change by a bit.
    halvex::SampleChannels positive (1, 4), negative (1, 4), same (1, 4);
    negative.audio().setSample (0, 2, -0.0f);

    const auto a = store.shareSamples (std::move (positive));
    const auto b = store.shareSamples (std::move (negative));
    const auto c = store.shareSamples (std::move (same));

    EXPECT_NE (a, b);
    EXPECT_EQ (a, c);
    EXPECT_EQ (store.getNumLiveEntries(), 2u);

    // A second channel makes it another response.
    halvex::SampleChannels twoChannels (2, 4);
    EXPECT_NE (store.shareSamples (std::move (twoChannels)), a);
}

TEST_F (SharedStore, DataGoesWithItsLastHolder)
{
    const std::vector<int> values { 7, 8, 9 };
    auto first = share (values);
    auto second = share (values);
    const std::weak_ptr<const Numbers> watch = first;

    first.reset();
    EXPECT_FALSE (watch.expired()) << "the second holder keeps it";
    EXPECT_EQ (store.getNumLiveEntries(), 1u);

    second.reset();
    EXPECT_TRUE (watch.expired()) << "the store itself holds no reference";
    EXPECT_EQ (store.getNumLiveEntries(), 0u);

    // Asked again, it is built again.
    const auto again = share (values);
    EXPECT_EQ (again->values, values);
    EXPECT_EQ (builds.load(), 2);
}

TEST_F (SharedStore, LoadersOnSeveralThreadsAskAtOnce)
{
    constexpr int threads = 8;
    constexpr int rounds = 300;
    constexpr int contents = 4;

    // Every result is held to the end, so each content must have come back as one copy.
    std::vector<std::vector<std::shared_ptr<const Numbers>>> results (threads);
    std::atomic<bool> go { false };
    std::vector<std::thread> loaders;

    for (int t = 0; t < threads; ++t)
    {
        loaders.emplace_back ([&, t]
                              {
                                  while (! go.load())
                                      std::this_thread::yield();

                                  for (int r = 0; r < rounds; ++r)
                                  {
                                      const int k = (t + r) % contents;
                                      results[(size_t) t].push_back (share ({ k, k + 1, k + 2 }));

                                      // Data that comes and goes meanwhile, so entries are dropped
                                      // while others are looked up.
                                      share ({ 100 + t, r });
                                  }
                              });
    }

    go = true;

    for (auto& loader : loaders)
        loader.join();

    std::vector<const Numbers*> copyOf (contents, nullptr);

    for (const auto& perThread : results)
    {
        for (const auto& result : perThread)
        {
            const int k = result->values[0];
            ASSERT_GE (k, 0);
            ASSERT_LT (k, contents);
            EXPECT_EQ (result->values, (std::vector<int> { k, k + 1, k + 2 }));

            if (copyOf[(size_t) k] == nullptr)
                copyOf[(size_t) k] = result.get();

            EXPECT_EQ (result.get(), copyOf[(size_t) k]) << "content " << k;
        }
    }

    EXPECT_EQ (store.getNumLiveEntries(), (size_t) contents);
}

TEST_F (SharedStore, FindsTheSharedSamplesThatHoldARange)
{
    halvex::SampleChannels samples (2, 100);
    auto shared = store.shareSamples (std::move (samples));
    const float* right = shared->getReadPointer (1);
    constexpr auto floats = sizeof (float);

    EXPECT_EQ (store.findSamplesHolding (right + 10, 90 * floats), shared);
    EXPECT_EQ (store.findSamplesHolding (right, 100 * floats), shared);
    EXPECT_EQ (store.findSamplesHolding (right + 10, 91 * floats), nullptr) << "past the channel's end";

    const std::vector<float> elsewhere (100, 0.0f);
    EXPECT_EQ (store.findSamplesHolding (elsewhere.data(), 10 * floats), nullptr);

    // Once gone, the samples hold nothing.
    const auto* left = shared->getReadPointer (0);
    shared.reset();
    EXPECT_EQ (store.findSamplesHolding (left, floats), nullptr);
}

//==============================================================================
std::vector<float> convolve (halvex::DoubleConvolver& convolver, const std::vector<float>& input)
{
    return runInBlocks (convolver, input, blockPattern ({ 64 }));
}

size_t liveEntries()
{
    return SharedResponseStore::getInstance().getNumLiveEntries();
}

std::shared_ptr<const juce::AudioBuffer<float>> sharedSamples (const std::vector<float>& samples)
{
    halvex::SampleChannels buffer (1, (int) samples.size());
    buffer.audio().copyFrom (0, 0, samples.data(), (int) samples.size());
    return SharedResponseStore::getInstance().shareSamples (std::move (buffer));
}

TEST (ConvolverSpectra, ConvolversOnEqualResponsesShareThemAndPlayAsOneAlone)
{
    const auto response = decayingResponse (6000, 3);
    const auto input = noise (20000, 4, 0.5f);
    const auto before = liveEntries();

    // A response held nowhere else gives spectra of the convolver's own: nothing to compare
    // them by would outlive it.
    std::vector<float> alone;
    {
        halvex::DoubleConvolver convolver;
        convolver.init (64, 1024, response.data(), (int) response.size());
        EXPECT_EQ (liveEntries(), before);
        alone = convolve (convolver, input);
    }

    // In shared samples (as an engine holds a loaded response), they are kept for others.
    const auto samples = sharedSamples (response);
    auto first = std::make_unique<halvex::DoubleConvolver>();
    first->init (64, 1024, samples->getReadPointer (0), samples->getNumSamples());
    const auto withOne = liveEntries();
    EXPECT_GT (withOne, before + 1);

    const auto copy = response; // equal samples at another address find them by comparison
    halvex::DoubleConvolver second;
    second.init (64, 1024, copy.data(), (int) copy.size());
    EXPECT_EQ (liveEntries(), withOne) << "the second convolver builds no spectra of its own";

    // Another block size or one sample changed: spectra of their own.
    auto changed = response;
    changed[4000] = std::nextafter (changed[4000], 1.0f);
    const auto changedSamples = sharedSamples (changed);
    halvex::DoubleConvolver otherBlock, otherSamples;
    otherBlock.init (128, 1024, samples->getReadPointer (0), samples->getNumSamples());
    const auto withOtherBlock = liveEntries();
    EXPECT_GT (withOtherBlock, withOne);
    otherSamples.init (64, 1024, changedSamples->getReadPointer (0), changedSamples->getNumSamples());
    EXPECT_GT (liveEntries(), withOtherBlock) << "at least the stage the changed sample is in";

    EXPECT_EQ (convolve (*first, input), alone);

    // The spectra stay for the one still holding them.
    first.reset();
    EXPECT_EQ (convolve (second, input), alone);
    EXPECT_NE (convolve (otherSamples, input), alone);
}
} // namespace
