#include "framework/playback/Playback.h"

#include "framework/convolution/SharedResponseStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** Random samples in -0.8..0.8. */
juce::AudioBuffer<float> randomSamples (int numChannels, int length, int seed)
{
    juce::AudioBuffer<float> source (numChannels, length);
    juce::Random random (seed);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < length; ++i)
            source.setSample (ch, i, random.nextFloat() * 1.6f - 0.8f);
    return source;
}

/** A recording written with JUCE's writer of a format (FLAC unless told), plus its samples as
    any reader of that format decodes them. */
struct Recording
{
    juce::MemoryBlock flac; // the encoded data, whatever the format
    juce::AudioBuffer<float> decoded;

    Recording (double sampleRate, int numChannels, int length, int seed)
        : Recording (juce::FlacAudioFormat(), sampleRate, randomSamples (numChannels, length, seed))
    {
    }

    Recording (juce::AudioFormat&& format, double sampleRate, const juce::AudioBuffer<float>& source)
    {
        const int numChannels = source.getNumChannels();
        const int length = source.getNumSamples();
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                new juce::MemoryOutputStream (flac, false), sampleRate, (unsigned int) numChannels,
                format.getPossibleBitDepths().contains (16) ? 16 : 32, {}, 0));
            writer->writeFromAudioSampleBuffer (source, 0, length);
        }

        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (flac, false), true));
        decoded.setSize (numChannels, (int) reader->lengthInSamples);
        reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, numChannels > 1);
    }

    float at (int channel, int index) const { return decoded.getSample (channel, index); }
    int length() const { return decoded.getNumSamples(); }
};

/** Steps the player's load state as the audio callback does until the decoded recording has
    taken over, without consuming a sample. */
void playUntilReady (halvex::Playback& player)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! player.isReady() && juce::Time::getMillisecondCounter() < deadline)
    {
        player.updateLoadState();
        juce::Thread::sleep (1);
    }
    ASSERT_TRUE (player.isReady());
}

/** A player prepared for a host rate and holding a recording, ready to play from sample 0. */
std::unique_ptr<halvex::Playback> loadedPlayer (const Recording& recording, double hostRate,
                                               double crossfadeMs = 0.0, double pitch = 1.0)
{
    auto player = std::make_unique<halvex::Playback>();
    player->setCrossfadeTime (crossfadeMs);
    player->setPitch (pitch);
    player->prepare (hostRate);
    player->loadFromMemory (recording.flac.getData(), recording.flac.getSize());
    player->restart();
    playUntilReady (*player);
    return player;
}
} // namespace

TEST (Playback, SilentBeforeAnyRecordingIsAssigned)
{
    halvex::Playback player;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (player.getNextSample(), 0.0f);
    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_EQ (player.getThreadName(), "FilePlaybackThread");
}

TEST (Playback, SilentUntilTheDecodedRecordingTakesOver)
{
    const Recording recording (44100.0, 1, 1 << 16, 16);
    halvex::Playback player;
    player.loadFromMemory (recording.flac.getData(), recording.flac.getSize());

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    int silentCalls = 0;
    for (;;)
    {
        const float sample = player.getNextSample();
        if (player.isReady())
        {
            EXPECT_FLOAT_EQ (sample, recording.at (0, 0)); // the hand-over call plays sample 0
            break;
        }

        ASSERT_EQ (sample, 0.0f);
        ASSERT_LT (juce::Time::getMillisecondCounter(), deadline);
        ++silentCalls;
    }
    EXPECT_GT (silentCalls, 0);
}

TEST (Playback, LoopsTheRecordingFromSampleZeroAtTheRecordingsRate)
{
    const Recording recording (44100.0, 1, 300, 1);
    auto player = loadedPlayer (recording, 44100.0);
    EXPECT_EQ (player->getIncrement(), 1.0);
    EXPECT_EQ (player->getLengthInSamples(), 300);

    // Three laps: the first load starts at 0 even though restart() was requested.
    for (int n = 0; n < 900; ++n)
        ASSERT_FLOAT_EQ (player->getNextSample(), recording.at (0, n % 300)) << n;
    EXPECT_FALSE (player->hasFinished());
}

TEST (Playback, InterpolatesAcrossTheLoopPoint)
{
    // Host at twice the recording's rate: half a sample per output, so every other output lies
    // midway; the one at L - 0.5 lies between the last sample and sample 0.
    const Recording recording (22050.0, 1, 200, 2);
    auto player = loadedPlayer (recording, 44100.0);
    EXPECT_EQ (player->getIncrement(), 0.5);

    for (int n = 0; n < 399; ++n)
        player->getNextSample();
    EXPECT_NEAR (player->getNextSample(), 0.5f * (recording.at (0, 199) + recording.at (0, 0)), 1e-6f);
    EXPECT_EQ (player->getPosition (0), 0.0); // (L - 0.5 + 0.5) - L
    EXPECT_FLOAT_EQ (player->getNextSample(), recording.at (0, 0));
}

TEST (Playback, IncrementMatchesTheRecordingToTheHostRate)
{
    const Recording recording (44100.0, 1, 400, 3);

    struct Case { double hostRate; double increment; };
    for (const auto& c : { Case { 48000.0, 0.91875 }, Case { 22050.0, 2.0 }, Case { 44100.0, 1.0 } })
    {
        auto player = loadedPlayer (recording, c.hostRate);
        EXPECT_DOUBLE_EQ (player->getIncrement(), c.increment) << c.hostRate;
    }

    auto player = loadedPlayer (recording, 22050.0);
    for (int n = 0; n < 150; ++n)
        ASSERT_FLOAT_EQ (player->getNextSample(), recording.at (0, 2 * n)) << n;
}

TEST (Playback, HostRateChangeReachesAPlayerThatHoldsItsRecording)
{
    const Recording recording (44100.0, 1, 400, 4);
    auto player = loadedPlayer (recording, 44100.0);
    player->getNextSample();

    player->prepare (48000.0);
    EXPECT_EQ (player->getIncrement(), 1.0); // takes effect on the audio thread's next sample
    const double before = player->getPosition (0);
    player->getNextSample();
    EXPECT_DOUBLE_EQ (player->getIncrement(), 0.91875);
    EXPECT_DOUBLE_EQ (player->getPosition (0), before + 0.91875);
}

TEST (Playback, NonLoopingPlayStopsOnTheFrameThatWouldReachTheEnd)
{
    const Recording recording (44100.0, 1, 10, 5);
    auto player = loadedPlayer (recording, 44100.0);
    player->setLooping (false);

    for (int n = 0; n < 9; ++n)
        ASSERT_FLOAT_EQ (player->getNextSample(), recording.at (0, n));
    EXPECT_FALSE (player->hasFinished());

    EXPECT_EQ (player->getNextSample(), 0.0f); // the last sample has no right neighbour
    EXPECT_TRUE (player->hasFinished());
    EXPECT_EQ (player->getNextSample(), 0.0f);

    // Two positions per sample: the read at 8 would move to the end, so it is already silent.
    auto fast = loadedPlayer (recording, 22050.0);
    fast->setLooping (false);
    for (int n = 0; n < 4; ++n)
        ASSERT_FLOAT_EQ (fast->getNextSample(), recording.at (0, 2 * n));
    EXPECT_EQ (fast->getNextSample(), 0.0f);
    EXPECT_TRUE (fast->hasFinished());
    EXPECT_EQ (fast->getPosition (0), 10.0);
}

TEST (Playback, BalanceAtCentrePassesAndAtThreeQuartersHalvesChannelZero)
{
    const Recording recording (44100.0, 1, 1000, 6);
    auto player = loadedPlayer (recording, 44100.0);

    EXPECT_FLOAT_EQ (player->getNextSample(), recording.at (0, 0));

    player->setBalance (0.75f);
    for (int n = 1; n < 442; ++n) // the balance glides over 10 ms
        player->getNextSample();
    EXPECT_FLOAT_EQ (player->getNextSample(), 0.5f * recording.at (0, 442));
}

// The chain reads the noise a block at a time; the block read must give what a call per frame
// gives, through glides, a fade to silence, loop points and the end of a one-shot recording.
TEST (Playback, BlockReadEqualsAReadPerFrame)
{
    struct Case
    {
        const char* name;
        double hostRate;
        bool looping;
        float balance;
        float gain;
        int settlingFrames = 0; // read frame by frame by both first, so the glides have ended
    };

    const Recording recording (44100.0, 1, 700, 9);
    const Case cases[] = {
        { "looping at the recording's rate", 44100.0, true, 0.5f, 1.0f },
        { "looping at 48 kHz, balance gliding", 48000.0, true, 0.8f, 1.0f },
        { "one-shot running out", 22050.0, false, 0.5f, 1.0f },
        { "gain gliding to silence", 48000.0, true, 0.5f, 0.0f },
        { "looping at 48 kHz, balance and gain settled", 48000.0, true, 0.8f, 0.7f, 48000 },
    };

    for (const auto& c : cases)
    {
        auto perFrame = loadedPlayer (recording, c.hostRate);
        auto perBlock = loadedPlayer (recording, c.hostRate);

        for (auto* player : { perFrame.get(), perBlock.get() })
        {
            player->setLooping (c.looping);
            player->setBalance (c.balance);
            player->setGain (c.gain);

            for (int i = 0; i < c.settlingFrames; ++i)
                player->getNextSample();
        }

        std::vector<float> block (1000);
        int frame = 0;

        for (const int size : { 1, 7, 64, 333, 595 })
        {
            perBlock->getNextSamples (block.data(), size);

            for (int i = 0; i < size; ++i, ++frame)
                ASSERT_EQ (block[(size_t) i], perFrame->getNextSample()) << c.name << ", frame " << frame;
        }

        EXPECT_EQ (perBlock->getPosition (0), perFrame->getPosition (0)) << c.name;
        EXPECT_EQ (perBlock->hasFinished(), perFrame->hasFinished()) << c.name;
    }
}

TEST (Playback, StereoFrameAddsBothChannelsAndMonoServesBoth)
{
    const Recording stereo (44100.0, 2, 500, 7);
    auto player = loadedPlayer (stereo, 44100.0);
    float left = 1.0f, right = -1.0f;
    player->addStereo (left, right);
    EXPECT_FLOAT_EQ (left, 1.0f + stereo.at (0, 0));
    EXPECT_FLOAT_EQ (right, -1.0f + stereo.at (1, 0));

    const Recording mono (44100.0, 1, 500, 8);
    auto monoPlayer = loadedPlayer (mono, 44100.0);
    const float first = monoPlayer->getChannelSample (0);
    EXPECT_FLOAT_EQ (first, mono.at (0, 0));
    EXPECT_FLOAT_EQ (monoPlayer->getChannelSample (1), mono.at (0, 0)); // its own position
    EXPECT_FLOAT_EQ (monoPlayer->getChannelSample (1), mono.at (0, 1));
}

TEST (Playback, RestartOfALoadedPlayerPicksAWholeStartAwayFromTheEnd)
{
    const Recording recording (44100.0, 1, 400, 9);
    auto player = loadedPlayer (recording, 44100.0);

    for (int attempt = 0; attempt < 20; ++attempt)
    {
        player->restart();
        const float value = player->getNextSample();
        const double start = player->getPosition (0) - 1.0;
        ASSERT_EQ (start, std::floor (start));
        ASSERT_GE (start, 1.0);
        ASSERT_LE (start, 400.0 - 101.0);
        ASSERT_FLOAT_EQ (value, recording.at (0, (int) start));
    }
}

TEST (Playback, UndecodableDataLeavesThePlayerSilent)
{
    const char garbage[] = "not a recording at all";
    halvex::Playback player;
    player.loadFromMemory (garbage, sizeof (garbage));

    for (int i = 0; i < 100; ++i) // long enough for the decoder to try and give up
    {
        ASSERT_EQ (player.getNextSample(), 0.0f);
        juce::Thread::sleep (1);
    }

    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_FALSE (player.isLoaded());
    EXPECT_FALSE (player.isReady());
}

// An offline render finishes the decoding before it plays: the first sample is the recording's,
// also when a newer recording arrives while the decoder still works on an older one.
TEST (Playback, FinishingThePendingLoadPlaysTheRecordingAtOnce)
{
    const Recording first (44100.0, 2, 1 << 18, 13);
    const Recording second (44100.0, 1, 4321, 14);

    halvex::Playback player;
    player.prepare (44100.0);
    player.loadFromMemory (first.flac.getData(), first.flac.getSize());
    player.restart();
    player.finishPendingLoad();
    EXPECT_TRUE (player.isReady());
    EXPECT_FLOAT_EQ (player.getNextSample(), first.at (0, 0));

    player.loadFromMemory (second.flac.getData(), second.flac.getSize());
    EXPECT_EQ (player.getNextSample(), 0.0f); // starts the decoder
    player.loadFromMemory (first.flac.getData(), first.flac.getSize());
    player.finishPendingLoad();
    EXPECT_EQ (player.getLengthInSamples(), 1 << 18);
    EXPECT_FLOAT_EQ (player.getNextSample(), first.at (0, 0));

    player.finishPendingLoad(); // nothing pending: the play goes on
    EXPECT_FLOAT_EQ (player.getNextSample(), first.at (0, 1));
}

TEST (Playback, NewRecordingAssignedWhileDecodingTakesOverSafely)
{
    // Long enough that the decoder is still busy when the next recording arrives.
    const Recording first (44100.0, 2, 1 << 18, 10);
    const Recording second (48000.0, 1, 1234, 11);
    const Recording third (32000.0, 2, 777, 12);

    halvex::Playback player;
    player.prepare (48000.0);
    player.loadFromMemory (first.flac.getData(), first.flac.getSize());
    EXPECT_EQ (player.getNextSample(), 0.0f); // starts the decoder

    player.loadFromMemory (second.flac.getData(), second.flac.getSize());
    player.loadFromMemory (third.flac.getData(), third.flac.getSize());
    player.loadFromMemory (second.flac.getData(), second.flac.getSize());
    playUntilReady (player);

    EXPECT_EQ (player.getLengthInSamples(), 1234);
    EXPECT_EQ (player.getNumChannels(), 1);
    EXPECT_EQ (player.getIncrement(), 1.0);
    for (int n = 0; n < 1234; ++n)
        ASSERT_FLOAT_EQ (player.getNextSample(), second.at (0, n)) << n;
}

TEST (Playback, AssigningFromAnotherThreadWhileAudioRuns)
{
    const Recording a (44100.0, 1, 5000, 13);
    const Recording b (44100.0, 1, 7000, 14);

    halvex::Playback player;
    player.prepare (44100.0);
    std::atomic<bool> stop { false };

    juce::Thread::launch ([&]
    {
        for (int round = 0; round < 40; ++round)
        {
            const auto& r = round % 2 == 0 ? a : b;
            player.loadFromMemory (r.flac.getData(), r.flac.getSize());
            player.restart();
            juce::Thread::sleep (1);
        }
        stop = true;
    });

    float sum = 0.0f;
    while (! stop)
        sum += std::abs (player.getNextSample());

    playUntilReady (player);
    EXPECT_EQ (player.getLengthInSamples(), 7000); // the last assignment wins
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (Playback, DestroyingAPlayerWhileItDecodesStopsTheThread)
{
    const Recording big (44100.0, 2, 1 << 18, 15);
    auto player = std::make_unique<halvex::Playback>();
    player->loadFromMemory (big.flac.getData(), big.flac.getSize());
    player->getNextSample();
    EXPECT_TRUE (player->isThreadRunning() || player->isLoaded());
    player.reset();
}

//==============================================================================
TEST (Playback, CrossfadeLengthAndLoopEndFollowTheRecordingTheRatesAndTheTime)
{
    struct Case { double fileRate, hostRate; int length; double ms, pitch; bool enabled; int fadeLength, loopEnd; double fadeSamples; };
    const Case cases[] = {
        { 44100.0, 44100.0, 44100, 10.0, 1.0, true, 441, 43659, 441.0 },
        { 44100.0, 48000.0, 44100, 10.0, 1.0, true, 480, 43620, 480.0 },      // slower than its rate: as given
        { 44100.0, 22050.0, 44100, 10.0, 1.0, true, 110, 43990, 110.25 },     // twice as fast: half the time
        { 44100.0, 44100.0, 44100, 10.0, 1.5, true, 294, 43806, 294.0 },      // the speed factor counts too
        { 44100.0, 44100.0, 1000, 100.0, 1.0, true, 498, 502, 498.0 },        // half the recording at most
        { 44100.0, 44100.0, 1000, 0.01, 1.0, true, 2, 998, 0.441 },           // two samples at least
        { 44100.0, 44100.0, 6, 10.0, 1.0, true, 2, 4, 2.0 },
        { 44100.0, 44100.0, 4, 10.0, 1.0, false, 0, 4, 0.0 },                 // too short to crossfade
        { 44100.0, 44100.0, 1000, 0.0, 1.0, false, 0, 1000, 0.0 },
    };

    for (const auto& c : cases)
    {
        const Recording recording (c.fileRate, 1, c.length, 20);
        auto player = loadedPlayer (recording, c.hostRate, c.ms, c.pitch);
        EXPECT_EQ (player->isCrossfadeEnabled(), c.enabled) << c.length << " " << c.ms;
        EXPECT_EQ (player->getCrossfadeLength(), c.fadeLength) << c.length << " " << c.ms;
        EXPECT_EQ (player->getLoopEnd(), c.loopEnd) << c.length << " " << c.ms;
        if (c.enabled)
        {
            EXPECT_FLOAT_EQ (player->getCrossfadeStep(), (float) (1.0 / c.fadeSamples)) << c.length << " " << c.ms;
        }
    }
}

TEST (Playback, PrepareRecomputesTheSpeedAndTheCrossfadeOfAPlayingPlayer)
{
    const Recording recording (44100.0, 1, 44100, 21);
    auto player = loadedPlayer (recording, 44100.0, 10.0);
    EXPECT_DOUBLE_EQ (player->getRateRatio(), 1.0);
    EXPECT_EQ (player->getCrossfadeLength(), 441);

    struct Case { double hostRate, pitch, increment; int fadeLength; };
    const Case cases[] = { { 48000.0, 1.0, 0.91875, 480 }, { 48000.0, 0.5, 0.459375, 480 },
                           { 44100.0, 4.0, 4.0, 110 },      { 44100.0, 0.0, 0.001, 441 },
                           { 44100.0, 1.0 / 3.0, (double) (float) (1.0 / 3.0), 441 } };

    for (const auto& c : cases)
    {
        player->setPitch (c.pitch);
        player->prepare (c.hostRate);
        player->getNextSample(); // the audio thread takes the new rate on
        EXPECT_DOUBLE_EQ (player->getRateRatio(), 44100.0 / c.hostRate);
        EXPECT_DOUBLE_EQ (player->getPitch(), (double) (float) c.pitch);
        EXPECT_DOUBLE_EQ (player->getIncrement(), c.increment) << c.pitch;
        EXPECT_EQ (player->getCrossfadeLength(), c.fadeLength) << c.pitch;
        EXPECT_TRUE (player->isReady());
        EXPECT_TRUE (player->isLoaded());
    }

    player->setCrossfadeTime (0.0);
    player->prepare (44100.0);
    player->getNextSample();
    EXPECT_FALSE (player->isCrossfadeEnabled());
    EXPECT_EQ (player->getLoopEnd(), 44100);
}

TEST (Playback, CrossfadedLoopFadesTheEndIntoTheStartOnEachChannel)
{
    // 100 samples of crossfade: the loop plays 0 .. 899, then the end (900 ..) fades out over the
    // start (0 ..), whose gains rise by a hundredth per sample.
    const Recording recording (44100.0, 2, 1000, 22);
    auto player = loadedPlayer (recording, 44100.0, 100.0 / 44.1);
    ASSERT_EQ (player->getCrossfadeLength(), 100);
    ASSERT_EQ (player->getLoopEnd(), 900);

    for (int lap = 0; lap < 3; ++lap)
        for (int n = 0; n < 900; ++n)
            for (int channel = 0; channel < 2; ++channel)
            {
                const float out = player->getChannelSampleWithCrossfade (channel);
                float expected = recording.at (channel, n);

                if (lap > 0 && n < 100)
                {
                    const float rising = (float) n / 100.0f;
                    expected = expected * rising + recording.at (channel, 900 + n) * (1.0f - rising);
                }

                ASSERT_NEAR (out, expected, 2e-5f) << "lap " << lap << " n " << n << " ch " << channel;
            }

    // The fourth lap begins: its start fades in while the end plays on from the loop end.
    EXPECT_EQ (player->getPosition (0), 0.0);
    EXPECT_EQ (player->getTailPosition (1), 900.0);
}

TEST (Playback, CrossfadedLoopAtAnotherRateStaysContinuous)
{
    // The loop point falls between samples: no output may jump further than the recording does.
    juce::AudioBuffer<float> ramp (1, 3000);
    for (int i = 0; i < 3000; ++i)
        ramp.setSample (0, i, std::sin ((float) i * 0.01f) * 0.5f);
    const Recording recording (juce::WavAudioFormat(), 44100.0, ramp);

    auto player = loadedPlayer (recording, 48000.0, 5.0);
    float previous = player->getChannelSampleWithCrossfade (0);
    for (int n = 0; n < 20000; ++n)
    {
        const float out = player->getChannelSampleWithCrossfade (0);
        ASSERT_LT (std::abs (out - previous), 0.02f) << n;
        previous = out;
    }
}

TEST (Playback, WithoutACrossfadeTheCrossfadedReadIsThePlainOne)
{
    const Recording recording (44100.0, 2, 300, 23);
    auto plain = loadedPlayer (recording, 48000.0);
    auto crossfaded = loadedPlayer (recording, 48000.0);

    for (int n = 0; n < 1000; ++n)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (crossfaded->getChannelSampleWithCrossfade (channel), plain->getChannelSample (channel)) << n;
}

TEST (Playback, ARequestedRandomStartAppliesWhenTheLoadCompletes)
{
    const Recording recording (44100.0, 1, 400, 24);

    for (int attempt = 0; attempt < 10; ++attempt)
    {
        halvex::Playback player;
        player.prepare (44100.0);
        player.loadFromMemory (recording.flac.getData(), recording.flac.getSize());
        player.requestRandomStart();
        playUntilReady (player);

        const double start = player.getPosition (0);
        ASSERT_EQ (start, std::floor (start));
        ASSERT_GE (start, 1.0);
        ASSERT_LE (start, 400.0 - 101.0);
        EXPECT_EQ (player.getPosition (1), start);
        EXPECT_FLOAT_EQ (player.getNextSample(), recording.at (0, (int) start));
    }

    // A restart cancels the request: the first load then starts at sample 0.
    halvex::Playback player;
    player.loadFromMemory (recording.flac.getData(), recording.flac.getSize());
    player.requestRandomStart();
    player.restart();
    playUntilReady (player);
    EXPECT_EQ (player.getPosition (0), 0.0);

    // A short recording has no room for a random start.
    const Recording shortOne (44100.0, 1, 100, 25);
    halvex::Playback shortPlayer;
    shortPlayer.loadFromMemory (shortOne.flac.getData(), shortOne.flac.getSize());
    shortPlayer.requestRandomStart();
    playUntilReady (shortPlayer);
    EXPECT_EQ (shortPlayer.getPosition (0), 0.0);
}

TEST (Playback, PlaysRecordingsOfEachFormatFromMemory)
{
    const auto source = randomSamples (2, 2000, 26);
    const Recording recordings[] = { Recording (juce::WavAudioFormat(), 44100.0, source),
                                     Recording (juce::AiffAudioFormat(), 44100.0, source),
                                     Recording (juce::OggVorbisAudioFormat(), 44100.0, source),
                                     Recording (juce::FlacAudioFormat(), 44100.0, source) };

    for (const auto& recording : recordings)
    {
        auto player = loadedPlayer (recording, 44100.0);
        EXPECT_EQ (player->getNumChannels(), 2);
        for (int n = 0; n < 1500; ++n)
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_FLOAT_EQ (player->getChannelSample (channel), recording.at (channel, n)) << n;
    }
}

TEST (Playback, LoadsAFileByPathAndStaysSilentForAMissingOrUnreadableOne)
{
    const juce::TemporaryFile wav (".wav"), garbage (".wav");
    const Recording recording (juce::WavAudioFormat(), 48000.0, randomSamples (1, 1500, 27));
    ASSERT_TRUE (wav.getFile().replaceWithData (recording.flac.getData(), recording.flac.getSize()));
    ASSERT_TRUE (garbage.getFile().replaceWithText ("RIFF but nothing more"));

    halvex::Playback player;
    player.prepare (48000.0);
    player.setLooping (true);
    player.loadFromFile (wav.getFile());
    playUntilReady (player);
    EXPECT_EQ (player.getLengthInSamples(), 1500);
    for (int n = 0; n < 3000; ++n)
        ASSERT_FLOAT_EQ (player.getNextSample(), recording.at (0, n % 1500)) << n;

    for (const auto& unplayable : { garbage.getFile(), wav.getFile().getSiblingFile ("missing.wav") })
    {
        player.loadFromFile (unplayable);
        for (int i = 0; i < 100; ++i) // long enough for the decoder to try and give up
        {
            ASSERT_EQ (player.getNextSample(), 0.0f);
            juce::Thread::sleep (1);
        }
        EXPECT_FALSE (player.isLoaded()) << unplayable.getFullPathName();
    }
}

// Instances on the same unit give their players equal recordings: the process decodes each once
// and the players share it, each with its own read position.
TEST (Playback, PlayersGivenEqualDataShareOneDecodedRecording)
{
    const Recording recording (44100.0, 2, 5000, 30);
    const juce::MemoryBlock copy (recording.flac); // equal data at another address
    const auto& store = halvex::SharedResponseStore::getInstance();
    const auto before = store.getNumLiveEntries();

    auto first = loadedPlayer (recording, 44100.0);
    EXPECT_EQ (store.getNumLiveEntries(), before + 1);

    halvex::Playback second;
    second.prepare (44100.0);
    second.loadFromMemory (copy.getData(), copy.getSize());
    second.restart();
    playUntilReady (second);
    EXPECT_EQ (store.getNumLiveEntries(), before + 1) << "the second player decodes nothing of its own";

    for (int n = 0; n < 100; ++n)
        ASSERT_FLOAT_EQ (first->getChannelSample (0), recording.at (0, n));

    // The first going leaves the recording with the second, which plays from its own start.
    first.reset();
    for (int n = 0; n < 5000; ++n)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_FLOAT_EQ (second.getChannelSample (channel), recording.at (channel, n)) << n;

    const Recording other (44100.0, 2, 5000, 31);
    auto third = loadedPlayer (other, 44100.0);
    EXPECT_EQ (store.getNumLiveEntries(), before + 2);
    EXPECT_FLOAT_EQ (third->getChannelSample (1), other.at (1, 0));
}

// A recording without a single sample has nothing to loop over: reading it would read outside it.
TEST (Playback, AnEmptyRecordingLeavesThePlayerSilent)
{
    const Recording empty (juce::WavAudioFormat(), 44100.0, juce::AudioBuffer<float> (1, 0));
    halvex::Playback player;
    player.prepare (44100.0);
    player.loadFromMemory (empty.flac.getData(), empty.flac.getSize());
    player.finishPendingLoad();

    EXPECT_FALSE (player.isLoaded());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (player.getNextSample(), 0.0f);
}
