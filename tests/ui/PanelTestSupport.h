#pragma once

#include "plugin/editor/TolvaneProcessorEditor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tolvane::test
{
/** Records what the host hears of the parameters: gestures and writes, in order, as
    "begin Name", "set Name 0.25", "end Name". */
class HostRecorder : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float value) override
    {
        events.add ("set " + nameOf (processor, index) + " " + juce::String (value, 4));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int index) override
    {
        events.add ("begin " + nameOf (processor, index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int index) override
    {
        events.add ("end " + nameOf (processor, index));
    }

    /** The events as one text, for comparing sequences. */
    juce::String text() const { return events.joinIntoString (", "); }

    int count (const juce::String& prefix) const
    {
        int n = 0;

        for (const auto& event : events)
            if (event.startsWith (prefix))
                ++n;

        return n;
    }

    juce::StringArray events;

private:
    static juce::String nameOf (juce::AudioProcessor* processor, int index)
    {
        return processor->getParameters()[index]->getName (50);
    }
};

/** An open editor on its processor, with the window's timers held: the tests drive them by
    calling timerCallback. */
class PanelTest : public ::testing::Test
{
protected:
    PanelTest()
    {
        editor = std::make_unique<TolvaneProcessorEditor> (processor);
        holdTimers();
        static_cast<juce::AudioProcessor&> (processor).addListener (&host);
    }

    ~PanelTest() override
    {
        static_cast<juce::AudioProcessor&> (processor).removeListener (&host);
        editor.reset();
    }

    TolvanePluginWindow& window() { return *editor->getMainWindow(); }

    void holdTimers()
    {
        for (int id = 0; id < 4; ++id)
            window().stopTimer (id);
    }

    /** Timers work only while the window shows: puts the editor on the desktop. */
    bool showOnDesktop()
    {
        const char* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == '\0')
            return false;

        editor->addToDesktop (0);
        editor->setVisible (true);
        return window().isShowing();
    }

    void tick (int timerId) { window().timerCallback (timerId); }

    /** Sets a parameter as a host's automation does: no gesture from the editor involved. */
    void automate (juce::RangedAudioParameter* parameter, float normalised)
    {
        parameter->setValueNotifyingHost (normalised);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TolvaneAudioProcessor processor;
    HostRecorder host;
    std::unique_ptr<TolvaneProcessorEditor> editor;
};
} // namespace tolvane::test
