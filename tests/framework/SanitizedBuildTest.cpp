// What the sanitized build checks on JUCE's side: our code hands JUCE's vector operations the
// pointers and counts of every block, and a count past the end of a buffer must be caught where
// it is used, inside JUCE's loops, not only in our own.

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
TEST (SanitizedBuild, ACountPastTheEndOfABufferIsCaughtInsideJucesVectorOperations)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Read only, so that an unchecked library cannot fail in some other way instead.
    const std::vector<float> samples (64, 0.5f);
    const auto readPastTheEnd = [&samples] { return juce::FloatVectorOperations::findMaximum (samples.data(), 64 + 32); };

    EXPECT_DEATH (readPastTheEnd(), "heap-buffer-overflow");
}
#endif
} // namespace
