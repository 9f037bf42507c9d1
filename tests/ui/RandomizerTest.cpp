#include "ui/WindowTestSupport.h"

#include <cmath>
#include <map>
#include <set>

namespace
{
/** Counts, per parameter, its change gestures and the values the host is told of, and which of
    those arrive outside a gesture. */
class GestureRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    struct Record
    {
        int begins = 0;
        int ends = 0;
        int writes = 0;
        int writesOutsideGesture = 0;
        bool inGesture = false;
    };

    void parameterValueChanged (int index, float) override
    {
        auto& record = records[index];
        ++record.writes;

        if (! record.inGesture)
            ++record.writesOutsideGesture;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& record = records[index];
        (starting ? record.begins : record.ends) += 1;
        record.inGesture = starting;
    }

    std::map<int, Record> records;
};

bool isOnHundredthGrid (double value)
{
    return std::abs (value * 100.0 - std::round (value * 100.0)) < 1.0e-4;
}

class RandomizerTest : public tolvane::test::OpenEditorTest
{
protected:
    void SetUp() override
    {
        // The main panel's controls, as the user has them: the impulse-response knobs start
        // random-locked.
        ASSERT_EQ (window.knobList.size(), 25);
        ASSERT_EQ (window.switchList.size(), 8);
        ASSERT_EQ (window.boxList.size(), 2);
        window.random.setSeed (20240503);

        for (auto* parameter : processor.getParameters())
            parameter->addListener (&recorder);
    }

    void TearDown() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (&recorder);

        OpenEditorTest::TearDown();
    }

    int modelCount() const { return processor.sharedData->springModels.size(); }

    const GestureRecorder::Record* recordOf (const juce::AudioProcessorParameter* parameter) const
    {
        const auto found = recorder.records.find (parameter->getParameterIndex());
        return found == recorder.records.end() ? nullptr : &found->second;
    }

    halvex::HalvexKnob& knobOf (const juce::RangedAudioParameter* parameter)
    {
        for (auto* knob : window.knobList)
            if (knob->parameter == parameter)
                return *knob;

        throw std::logic_error ("no knob for the parameter");
    }

    GestureRecorder recorder;
};

TEST_F (RandomizerTest, KnobsStayOnTheirGridAndWithinTheirLimits)
{
    struct Limit
    {
        const juce::RangedAudioParameter* parameter;
        double factor; // the grid is multiples of 0.01 times this; 0: not quantised
        double ceiling;
    };

    const Limit scaled[] = {
        { processor.input, 0.55, 0.5445 },     { processor.drive, 0.55, 0.5445 },      { processor.bassGain, 0.65, 0.6435 },
        { processor.midGain, 0.65, 0.6435 },   { processor.trebleGain, 0.65, 0.6435 }, { processor.noise, 0.0, 0.45 },
    };

    std::map<const juce::RangedAudioParameter*, std::set<double>> seen;
    bool noiseLeftTheGrid = false;

    for (int click = 0; click < 300; ++click)
    {
        window.randomizeParameters();

        for (auto* knob : window.knobList)
        {
            if (knob->randomLocked)
                continue;

            const double value = knob->getValue();
            seen[knob->parameter].insert (value);
            SCOPED_TRACE (knob->parameter->getName (50) + " " + juce::String (value));

            EXPECT_NEAR (knob->parameter->getValue(), value, 1.0e-3) << "the host got the knob's value";

            if (! knob->captionShowsName)
            {
                EXPECT_EQ (knob->caption.getText(), knob->getTextFromValue (value));
            }

            const auto* limit = std::find_if (std::begin (scaled), std::end (scaled),
                                              [knob] (const Limit& l) { return l.parameter == knob->parameter; });

            if (limit == std::end (scaled))
            {
                EXPECT_TRUE (isOnHundredthGrid (value));
                EXPECT_LE (value, 0.99 + 1.0e-6) << "single precision";
            }
            else if (limit->factor > 0.0)
            {
                EXPECT_TRUE (isOnHundredthGrid (value / limit->factor));
                EXPECT_LE (value, limit->ceiling + 1.0e-6);
            }
            else
            {
                EXPECT_LT (value, limit->ceiling);
                noiseLeftTheGrid = noiseLeftTheGrid || ! isOnHundredthGrid (value);
            }

            EXPECT_GE (value, 0.0);
        }
    }

    EXPECT_TRUE (noiseLeftTheGrid) << "the noise level is not quantised";

    for (const auto& [parameter, values] : seen)
        EXPECT_GT (values.size(), 20u) << parameter->getName (50);
}

TEST_F (RandomizerTest, LockedControlsThePowerSwitchAndTheEditorsKeepTheirValues)
{
    auto& decaySwitch = window.buttons[1];
    decaySwitch.setToggleState (true, juce::dontSendNotification);
    processor.decay->setValueNotifyingHost (1.0f);
    decaySwitch.locked = true;
    knobOf (processor.noise).randomLocked = true;
    recorder.records.clear();

    std::map<const juce::AudioProcessorParameter*, float> before;

    for (auto* parameter : processor.getParameters())
        before[parameter] = parameter->getValue();

    const double meterBefore = window.knobs[25].getValue();
    std::set<const juce::AudioProcessorParameter*> changed;

    for (int click = 0; click < 50; ++click)
    {
        window.randomizeParameters();

        for (auto* parameter : processor.getParameters())
            if (parameter->getValue() != before[parameter])
                changed.insert (parameter);
    }

    const juce::AudioProcessorParameter* untouched[] = {
        processor.decay,   processor.noise,      processor.bypass,        processor.irEditorEnable,
        processor.irPitch, processor.irStart,    processor.irEnd,         processor.irFadeIn,
        processor.irFadeInCurve, processor.irFadeOut, processor.irFadeOutCurve,
    };

    for (const auto* parameter : untouched)
    {
        EXPECT_EQ (changed.count (parameter), 0u) << parameter->getName (50);
        EXPECT_EQ (recordOf (parameter), nullptr) << parameter->getName (50) << ": the host hears nothing of it";
    }

    EXPECT_TRUE (decaySwitch.getToggleState());
    EXPECT_EQ (window.knobs[25].getValue(), meterBefore) << "the output meter is no control";

    const juce::AudioProcessorParameter* moving[] = { processor.hq, processor.phaseInvert, processor.noiseEnvelopeSwitch,
                                                      processor.eqMode, processor.eqEnable, processor.softClip,
                                                      processor.wet, processor.springType };

    for (const auto* parameter : moving)
        EXPECT_EQ (changed.count (parameter), 1u) << parameter->getName (50);
}

TEST_F (RandomizerTest, EachChangedParameterReachesTheHostOnceInsideItsOwnGesture)
{
    for (int click = 0; click < 20; ++click)
    {
        SCOPED_TRACE (click);
        recorder.records.clear();

        std::map<const halvex::HalvexButton*, bool> statesBefore;

        for (auto* button : window.switchList)
            statesBefore[button] = button->getToggleState();

        window.randomizeParameters();

        for (const auto& [index, record] : recorder.records)
        {
            SCOPED_TRACE (processor.getParameters()[index]->getName (50));
            EXPECT_EQ (record.begins, 1);
            EXPECT_EQ (record.ends, 1);
            EXPECT_EQ (record.writes, 1);
            EXPECT_EQ (record.writesOutsideGesture, 0);
        }

        for (auto* knob : window.knobList)
            EXPECT_EQ (recordOf (knob->parameter) != nullptr, ! knob->randomLocked);

        for (auto* button : window.switchList)
        {
            const bool flipped = button->getToggleState() != statesBefore[button];
            EXPECT_EQ (recordOf (button->parameter) != nullptr, flipped) << "an unchanged switch writes nothing";
            EXPECT_EQ (button->parameter->getValue() >= 0.5f, button->getToggleState());
        }

        EXPECT_NE (recordOf (processor.springType), nullptr) << "the host is told of the new model";
    }
}

TEST_F (RandomizerTest, TheSpringModelIsAlwaysARealModelUnlessItsBoxIsLocked)
{
    struct Case
    {
        const char* name;
        bool lockEnabled, locked, randomLocked;
        bool changes;
    };

    const Case cases[] = {
        { "unlocked", true, false, false, true },
        { "locked", true, true, false, false },
        { "random-locked", true, false, true, false },
        { "lock flag without the lock offer", false, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.pictureBox.lockEnabled = c.lockEnabled;
        window.pictureBox.locked = c.locked;
        window.pictureBox.randomLocked = c.randomLocked;

        processor.springType->setValueNotifyingHost (processor.springType->getNormalisableRange().convertTo0to1 (29.0f));
        recorder.records.clear();
        std::set<int> models;

        for (int click = 0; click < 40; ++click)
        {
            window.randomizeParameters();
            const int index = processor.springType->getIndex();
            models.insert (index);

            for (auto* box : window.boxList)
                EXPECT_TRUE (! c.changes || box->getSelectedId() == index + 1) << "the boxes show the new model at once";
        }

        if (c.changes)
        {
            EXPECT_GT (models.size(), 10u);
            EXPECT_LT (*models.rbegin(), modelCount()) << "never off";
            ASSERT_NE (recordOf (processor.springType), nullptr);
            EXPECT_EQ (recordOf (processor.springType)->begins, 40);
        }
        else
        {
            EXPECT_EQ (models, std::set<int> { 29 });
            EXPECT_EQ (recordOf (processor.springType), nullptr);
        }
    }
}
} // namespace
