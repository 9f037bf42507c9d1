// Paints the impulse-response waveform view (1030 x 500, an 8 s stereo response, both fade
// curves) at zoom 1, 100 and 2000 with JUCE's software renderer and reports the time per paint:
// "still" repaints the same view (the thumbnail's column cache is warm, as after a fade-knob
// change), "scrolling" moves the view by 37 px before each paint (the visible columns are
// computed afresh, as while the scroll bar is dragged). The goal is under 5 ms for every paint.
//
// "--help" prints the usage.

#include "BenchCommandLine.h"
#include "framework/ui/waveform/FadeAudioThumbnailComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int viewWidth = 1030;
constexpr int viewHeight = 500;
constexpr double sampleRate = 48000.0;
constexpr double goalMs = 5.0;
constexpr int mostPaints = 100000;

juce::AudioBuffer<float> makeResponse (double seconds)
{
    const int length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> response (2, length);
    juce::Random random (42);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            response.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-5.0f * (float) i / (float) length));

    return response;
}

/** A control-wheel turn at the middle of the view, as the desktop hands it to the waveform. */
void turnWheel (halvex::FadeAudioThumbnailComponent& view, float deltaY)
{
    auto& waveform = view.getInner();
    const auto position = waveform.getLocalPoint (&view, juce::Point<float> (viewWidth / 2.0f, viewHeight / 2.0f));
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::ctrlModifier,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &waveform, &waveform, now,
                                  position, now, 1, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    waveform.mouseWheelMove (event, wheel);
}

void printUsage (std::FILE* to)
{
    std::fprintf (to, "usage: waveform_view_bench [PAINTS]\n"
                      "Paints the impulse-response waveform view (%d x %d, an 8 s stereo response) at zoom 1, 100 and\n"
                      "2000, still and while scrolling, PAINTS times each (default 60, at most %d), and reports the\n"
                      "median and worst time per paint. It exits with failure when a median paint takes %.0f ms or more.\n",
                  viewWidth, viewHeight, mostPaints, goalMs);
}

struct Timing
{
    double medianMs, worstMs;
};

Timing timePaints (halvex::FadeAudioThumbnailComponent& view, int paints, int scrollStep)
{
    juce::Image canvas (juce::Image::ARGB, viewWidth, viewHeight, true);
    std::vector<double> times;
    auto& viewport = view.getViewport();

    for (int i = 0; i < paints; ++i)
    {
        if (scrollStep != 0)
        {
            const int maxX = std::max (0, view.getInner().getWidth() - viewport.getViewWidth());
            int x = viewport.getViewPositionX() + scrollStep;

            if (x > maxX)
                x = 0;

            viewport.setViewPosition (x, 0);
        }

        const auto start = std::chrono::steady_clock::now();
        {
            juce::Graphics g (canvas);
            g.fillAll (juce::Colours::black);
            view.paintEntireComponent (g, false);
        }
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (times.begin(), times.end());
    return { times[times.size() / 2], times.back() };
}
} // namespace

int main (int argc, char** argv)
{
    if (tolvane::bench::asksForHelp (argc, argv))
    {
        printUsage (stdout);
        return 0;
    }

    const auto asked = argc > 1 ? tolvane::bench::wholeNumberIn (argv[1], 1, mostPaints) : 60;

    if (argc > 2 || ! asked)
    {
        std::fprintf (stderr, "waveform_view_bench: cannot use %s\n", argv[asked ? 2 : 1]);
        printUsage (stderr);
        return 2;
    }

    const int paints = *asked;

    juce::ScopedJuceInitialiser_GUI gui;
    halvex::FadeAudioThumbnailComponent view (10);
    view.setSize (viewWidth, viewHeight);
    view.setBuffer (makeResponse (8.0), false, sampleRate, 12.0f);
    view.setFades (0.15f, 0.3f, 0.6f, 0.7f, 80.0f);

    std::printf ("waveform view %d x %d, 8 s stereo response at 48 kHz, %d paints each\n", viewWidth, viewHeight, paints);
    std::printf ("%8s %12s %22s %22s\n", "zoom", "inner px", "still median/worst", "scrolling median/worst");

    bool withinGoal = true;

    // Wheel turns from zoom 1 at the middle of the view: 10^(0.1 x 20) = 100, and 40 reaches the cap.
    for (const float turn : { 0.0f, 20.0f, 40.0f })
    {
        turnWheel (view, -100.0f);
        turnWheel (view, turn);

        timePaints (view, 3, 0); // warm-up
        const auto still = timePaints (view, paints, 0);
        const auto scrolling = timePaints (view, paints, 37);

        std::printf ("%8.0f %12d %10.2f / %6.2f ms %10.2f / %6.2f ms\n", (double) view.getZoom(), view.getInner().getWidth(),
                     still.medianMs, still.worstMs, scrolling.medianMs, scrolling.worstMs);

        withinGoal = withinGoal && still.medianMs < goalMs && scrolling.medianMs < goalMs;
    }

    std::printf ("goal (median under %.0f ms at every zoom): %s\n", goalMs, withinGoal ? "met" : "NOT met");
    return withinGoal ? 0 : 1;
}
