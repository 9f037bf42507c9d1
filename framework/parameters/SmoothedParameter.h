#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace halvex
{
/** The parameters' shared identity rule: hosts know a parameter by its identifier's text with
    every space removed (keeping the version hint); the display name keeps the spaces. */
inline juce::ParameterID makeHostParameterID (const juce::ParameterID& identifier)
{
    return { identifier.getParamID().removeCharacters (" "), identifier.getVersionHint() };
}

/** A parameter whose value the audio thread draws through per-sample smoothers.

    Hosts, the editor and the state code call setValue from their own threads while the audio
    thread advances the smoothers, so setValue never touches a smoother: it only publishes the new
    targets atomically. The owner of the audio thread hands them over with syncSmoothers (at the
    start of a block in which a parameter changed, or while no audio runs) and prepares them with
    prepareSmoothers between blocks. */
class SmoothedParameter
{
public:
    /** Ramp time of every parameter smoother. */
    static constexpr double smoothingSeconds = 0.01;

    virtual ~SmoothedParameter() = default;

    /** Gives the smoothers the targets published by the latest setValue. Call it on the thread
        that draws the smoothers. A ramp already heading for an unchanged target runs on. */
    virtual void syncSmoothers() noexcept = 0;

    /** Syncs, then sets the ramp length for the sample rate (smoothingSeconds) and settles every
        smoother on its target. Call it between blocks. */
    virtual void prepareSmoothers (double sampleRate) noexcept = 0;
};
} // namespace halvex
