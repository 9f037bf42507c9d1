// Engines that load equal responses (instances on the same unit) hold one raw and one prepared
// response between them, which are never written: an edit, a new load or a clear in one engine
// leaves the other playing and showing what it did (run this under AddressSanitizer too). An
// edited response is the engine's own.

#include "ConvolutionTestSupport.h"
#include "EngineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using namespace tolvane::test;
using halvex::ConvolverEngine;

class EngineSharing : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    const std::vector<float> samples = decayingResponse (6000, 5);
};

TEST_F (EngineSharing, EnginesOnEqualResponsesHoldOneCopyAndPlayAlike)
{
    ConvolverEngine alone;
    load (alone, toBuffer ({ samples }));
    const auto expected = impulseResponseOf (alone, 1024);

    ConvolverEngine first, second;
    load (first, toBuffer ({ samples }));
    load (second, toBuffer ({ samples })); // equal samples in a buffer of their own

    EXPECT_EQ (&first.getRawImpulseResponse(), &second.getRawImpulseResponse());
    EXPECT_EQ (first.preparedImpulseResponse.getReadPointer (0), second.preparedImpulseResponse.getReadPointer (0));
    EXPECT_TRUE (sameSamples (impulseResponseOf (first, 1024), expected));
    EXPECT_TRUE (sameSamples (impulseResponseOf (second, 1024), expected));

    // The same edit in both: each prepares a response of its own, and they play alike.
    Edit edit;
    edit.end = 0.7f;
    edit.force = true;

    for (auto* engine : { &first, &second })
    {
        edit.applyTo (*engine);
        engine->applyParameters();
    }

    EXPECT_EQ (first.preparedImpulseResponse.getNumSamples(), 4200);
    EXPECT_TRUE (sameSamples (impulseResponseOf (first, 1024), impulseResponseOf (second, 1024)));

    // Resampled to another host rate, the raw and the prepared response are still held once.
    ConvolverEngine third, fourth;
    LoadSettings at44k;
    at44k.hostRate = 44100.0;
    load (third, toBuffer ({ samples }), at44k);
    load (fourth, toBuffer ({ samples }), at44k);
    EXPECT_EQ (&third.getRawImpulseResponse(), &fourth.getRawImpulseResponse());
    EXPECT_EQ (third.preparedImpulseResponse.getReadPointer (0), fourth.preparedImpulseResponse.getReadPointer (0));
    EXPECT_TRUE (sameSamples (impulseResponseOf (third, 1024), impulseResponseOf (fourth, 1024)));
}

TEST_F (EngineSharing, WhatOneEngineDoesLeavesTheOtherAsItWas)
{
    ConvolverEngine edited, other;
    load (edited, toBuffer ({ samples }));
    load (other, toBuffer ({ samples }));

    const juce::AudioBuffer<float> raw (other.getRawImpulseResponse());
    const auto prepared = copyOfPrepared (other);
    const auto playing = impulseResponseOf (other, 1024);

    const auto expectUntouched = [&] (const char* after)
    {
        EXPECT_TRUE (sameSamples (other.getRawImpulseResponse(), raw)) << after;
        EXPECT_TRUE (sameSamples (copyOfPrepared (other), prepared)) << after;
        EXPECT_TRUE (sameSamples (impulseResponseOf (other, 1024), playing)) << after;
    };

    // An edit prepares a response of the edited engine's own.
    Edit edit;
    edit.start = 0.2f;
    edit.gain = 0.5f;
    edit.force = true;
    edit.applyTo (edited);
    edited.applyParameters();
    EXPECT_EQ (edited.preparedImpulseResponse.getNumSamples(), 4800);
    EXPECT_EQ (&edited.getRawImpulseResponse(), &other.getRawImpulseResponse()) << "the raw response is unchanged by an edit";
    expectUntouched ("an edit");

    // A full load from its own raw response, with another gain stage.
    edited.setImpulseResponse (edited.getRawImpulseResponse(), 0, true, false, false, 48000.0, 48000.0, 512.0, 0.25f, 1.0f,
                               0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f, false, 0, 20000.0f, 0.707f, false, 100, 20000.0f);
    EXPECT_TRUE (edited.isActive.load());
    EXPECT_NE (&edited.getRawImpulseResponse(), &other.getRawImpulseResponse());
    EXPECT_FLOAT_EQ (edited.getRawImpulseResponse().getSample (0, 10), 0.25f * raw.getSample (0, 10));
    expectUntouched ("a full load");

    // A load of another response, then a clear.
    load (edited, toBuffer ({ decayingResponse (3000, 9) }));
    expectUntouched ("another load");
    edited.clearImpulseResponse();
    EXPECT_EQ (edited.getRawImpulseResponse().getNumSamples(), 0);
    expectUntouched ("a clear");
}
} // namespace
