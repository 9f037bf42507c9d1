#pragma once

#include "framework/parameters/ParameterFunctions.h"
#include "framework/parameters/ValueTextReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace halvex
{
/** A host-automatable parameter over a list of texts. The value is a whole-number index stored
    in an atomic float; hosts see index / (number of choices - 1). The text of a value is its
    choice, and a text selects the first choice equal to it (case-sensitive) or the choice of a
    former name, or choice 0 when none is; only a text that selects a choice names a value (see
    readValueForText). setValue may be called from any thread and calls the on-change function
    on it; a non-finite value is ignored. Give it at least two choices. */
class HalvexParameterChoice : public juce::RangedAudioParameter,
                              public ValueTextReader
{
public:
    HalvexParameterChoice (const juce::ParameterID& identifier, float normalisedDefault,
                           ValueChangeFunction onChange, const juce::StringArray& choiceTexts,
                           bool isAutomatableParameter);

    ~HalvexParameterChoice() override;

    /** The current index. Safe on any thread. */
    int getIndex() const noexcept { return (int) value.load(); }

    /** Stores an index (limited to the list) without telling the host or calling the on-change
        function, then calls valueChanged with it. Meant for the editor's own changes, such as
        its randomiser. */
    void storeIndexSilently (int index);

    /** Lets a name that an earlier version gave the choice at index select it too, compared
        ignoring case, so texts written back then keep meaning the same choice. Call it while
        building the parameter, before any other thread can see it. */
    void addFormerName (const juce::String& formerName, int index);

    /** Hook for subclasses, called by storeIndexSilently; does nothing here. */
    virtual void valueChanged (int newIndex);

    float getValue() const override;
    void setValue (float newNormalisedValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    std::optional<float> readValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    const juce::StringArray choices;
    const juce::NormalisableRange<float> range;

    /** The choice text of an index, or an empty text outside the list; the length limit is not
        applied, so choice texts are always shown whole. */
    const IndexToTextFunction indexToText;

    /** The index of the first choice equal to a text (case-sensitive), else of the former name
        equal to it ignoring case, or -1. */
    const TextToIndexFunction textToIndex;

private:
    struct FormerName
    {
        juce::String name;
        int index = 0;
    };

    std::vector<FormerName> formerNames;
    std::atomic<float> value { 0.0f };
    float defaultValue = 0.0f;
    ValueChangeFunction onValueChange;
    bool automatable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvexParameterChoice)
};
} // namespace halvex
