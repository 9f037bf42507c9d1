#pragma once

#include <array>
#include <atomic>

/** The values of the impulse-response editor that a spring slot's response is prepared with. */
struct TolvaneImpulseEdits
{
    float pitch = 0.5f;
    float start = 0.0f;
    float end = 1.0f;
    float fadeIn = 0.0f;
    float fadeInCurve = 0.5f;
    float fadeOut = 1.0f;
    float fadeOutCurve = 0.5f;

    /** The values that leave a response as it was recorded. */
    static TolvaneImpulseEdits neutral() noexcept { return {}; }

    bool operator== (const TolvaneImpulseEdits& other) const noexcept
    {
        return pitch == other.pitch && start == other.start && end == other.end && fadeIn == other.fadeIn
               && fadeInCurve == other.fadeInCurve && fadeOut == other.fadeOut && fadeOutCurve == other.fadeOutCurve;
    }

    bool operator!= (const TolvaneImpulseEdits& other) const noexcept { return ! operator== (other); }
};

/** Which edit values a slot holds, readable and writable from the threads that load and edit. */
class TolvaneAppliedImpulseEdits
{
public:
    TolvaneAppliedImpulseEdits() { store (TolvaneImpulseEdits::neutral()); }

    void store (const TolvaneImpulseEdits& edits) noexcept
    {
        const std::array<float, 7> values { edits.pitch, edits.start, edits.end, edits.fadeIn,
                                            edits.fadeInCurve, edits.fadeOut, edits.fadeOutCurve };
        for (size_t i = 0; i < values.size(); ++i)
            fields[i].store (values[i]);
    }

    TolvaneImpulseEdits load() const noexcept
    {
        return { fields[0].load(), fields[1].load(), fields[2].load(), fields[3].load(),
                 fields[4].load(), fields[5].load(), fields[6].load() };
    }

private:
    std::array<std::atomic<float>, 7> fields;
};
