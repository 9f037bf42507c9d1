/*
 * Converts the last transport the host sent into JUCE's PositionInfo. It fills only the fields
 * whose CLAP flag says the host supplied them; the play, record and loop states are set whenever a
 * transport exists.
 */
#include "HostPlayHead.h"

namespace halvex::clap
{
namespace
{
double beats (clap_beattime value) { return static_cast<double> (value) / static_cast<double> (CLAP_BEATTIME_FACTOR); }
double seconds (clap_sectime value) { return static_cast<double> (value) / static_cast<double> (CLAP_SECTIME_FACTOR); }
} // namespace

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    // With no transport for the current block, the empty optional tells the processor that no
    // position is known at all.
    if (! hasTransport)
        return {};

    PositionInfo info;
    const auto flags = current.flags;

    if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
        info.setBpm (current.tempo);

    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        info.setTimeSignature (TimeSignature { current.tsig_num, current.tsig_denom });

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        info.setPpqPosition (beats (current.song_pos_beats));
        info.setPpqPositionOfLastBarStart (beats (current.bar_start));
        info.setBarCount (current.bar_number);
        info.setLoopPoints (LoopPoints { beats (current.loop_start_beats), beats (current.loop_end_beats) });
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const auto time = seconds (current.song_pos_seconds);
        info.setTimeInSeconds (time);
        // The sample position is derived from seconds, not counted: at a rate of 48000, 2.5 s
        // gives 120000, truncated toward zero.
        info.setTimeInSamples (static_cast<int64_t> (time * sampleRate));
    }

    info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
    return info;
}
} // namespace halvex::clap
