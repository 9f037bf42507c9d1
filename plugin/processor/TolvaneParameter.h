#pragma once

#include <atomic>

/** A parameter whose default can be replaced by its current value: the Init preset's values
    become the defaults that a reset (a double click in the editor, a host's reset) returns to. */
class TolvaneAdoptableDefault
{
public:
    virtual ~TolvaneAdoptableDefault() = default;
    virtual void adoptCurrentValueAsDefault() noexcept = 0;
};

/** One of the framework's parameter classes with an adoptable default. */
template <typename Parameter>
class TolvaneParameter final : public Parameter,
                               public TolvaneAdoptableDefault
{
public:
    using Parameter::Parameter;

    float getDefaultValue() const override
    {
        const float adopted = adoptedDefault.load();
        return adopted >= 0.0f ? adopted : Parameter::getDefaultValue();
    }

    void adoptCurrentValueAsDefault() noexcept override { adoptedDefault.store (this->getValue()); }

private:
    // The normalised default taken from the current value; negative while none was adopted.
    std::atomic<float> adoptedDefault { -1.0f };
};
