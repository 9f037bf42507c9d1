// The editor copies an engine's prepared response on its own thread while loads, preparations
// and clears replace it on others: every copy must be one whole response, never a mix and
// never memory that a replacement has freed (run this under AddressSanitizer too).

#include "ConvolutionTestSupport.h"
#include "EngineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{
using namespace tolvane::test;
using halvex::ConvolverEngine;

/** Stereo responses of different lengths, each channel its own decaying noise. */
std::vector<juce::AudioBuffer<float>> responsesOfManyLengths()
{
    std::vector<juce::AudioBuffer<float>> responses;

    for (size_t length : { 700u, 2300u, 4100u, 9000u, 15000u })
        responses.push_back (toBuffer ({ decayingResponse (length, (unsigned) length), decayingResponse (length, (unsigned) length + 1) }));

    return responses;
}

TEST (EnginePreparedCopy, CopyIsTheWholePreparedResponse)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ConvolverEngine engine;
    const auto response = responsesOfManyLengths()[1];
    load (engine, response);
    ASSERT_TRUE (engine.isActive.load());

    // A destination of another shape, holding stale samples, takes the response's shape.
    juce::AudioBuffer<float> copy (1, 30000);
    copy.applyGain (0.0f);
    copy.setSample (0, 10, 5.0f);
    engine.copyPreparedImpulseResponse (copy);
    EXPECT_TRUE (sameSamples (copy, engine.preparedImpulseResponse));
    EXPECT_FALSE (copy.hasBeenCleared());

    // A cleared engine's silent response copies as a silent buffer marked clear.
    engine.clearImpulseResponse();
    engine.copyPreparedImpulseResponse (copy);
    EXPECT_EQ (copy.getNumChannels(), 2);
    EXPECT_EQ (copy.getNumSamples(), 1);
    EXPECT_EQ (copy.getMagnitude (0, 1), 0.0f);
    EXPECT_TRUE (copy.hasBeenCleared());
}

TEST (EnginePreparedCopy, CopiesDuringReplacementsAreAlwaysOneWholeResponse)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto responses = responsesOfManyLengths();

    // What the engine prepares from each response, keyed by its prepared length.
    std::map<int, juce::AudioBuffer<float>> expected;
    {
        ConvolverEngine reference;

        for (const auto& response : responses)
        {
            load (reference, response);
            ASSERT_TRUE (reference.isActive.load());
            const auto& prepared = reference.preparedImpulseResponse;
            ASSERT_EQ (expected.count (prepared.getNumSamples()), 0u);
            expected[prepared.getNumSamples()] = prepared;
        }

        reference.clearImpulseResponse();
        expected[reference.preparedImpulseResponse.getNumSamples()] = reference.preparedImpulseResponse;
    }

    ConvolverEngine engine;
    load (engine, responses[0]);

    constexpr int replacements = 200;
    std::atomic<bool> replacing { true };
    std::thread replacer ([&]
                          {
                              for (int i = 0; i < replacements; ++i)
                              {
                                  if (i % 7 == 6)
                                      engine.clearImpulseResponse();
                                  else
                                      load (engine, responses[(size_t) i % responses.size()]);
                              }

                              replacing = false;
                          });

    int copies = 0, mismatches = 0;
    juce::AudioBuffer<float> copy;

    while (replacing.load() || copies < 100)
    {
        engine.copyPreparedImpulseResponse (copy);
        ++copies;

        const auto match = expected.find (copy.getNumSamples());

        if (match == expected.end() || ! sameSamples (copy, match->second))
            ++mismatches;
    }

    replacer.join();

    EXPECT_EQ (mismatches, 0) << "of " << copies << " copies";
}
} // namespace
