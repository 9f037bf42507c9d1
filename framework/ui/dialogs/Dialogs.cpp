#include "framework/ui/dialogs/Dialogs.h"

#include <memory>

namespace halvex
{
namespace
{
/** Closes the box as cancelled when the component it asks for is deleted: a question about an
    editor that is gone has nothing left to act on. */
class CloseWithParent final : private juce::ComponentListener
{
public:
    CloseWithParent (juce::Component& parentToWatch, juce::Component& boxToClose)
        : parent (&parentToWatch), box (&boxToClose)
    {
        parentToWatch.addComponentListener (this);
    }

    ~CloseWithParent() override
    {
        if (parent != nullptr)
            parent->removeComponentListener (this);
    }

private:
    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);

        if (box != nullptr && box->isCurrentlyModal (false))
            box->exitModalState (0);
    }

    juce::Component::SafePointer<juce::Component> parent;
    juce::Component::SafePointer<juce::Component> box;
};
} // namespace

void Dialogs::confirm (juce::Component& parent, const juce::String& title, const juce::String& message,
                       std::function<void()> onConfirm)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int openBefore = modal.getNumModalComponents();
    auto watch = std::make_shared<std::unique_ptr<CloseWithParent>>();

    juce::NativeMessageBox::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, title, message, &parent,
        juce::ModalCallbackFunction::create (
            [alive = juce::Component::SafePointer<juce::Component> (&parent), watch, action = std::move (onConfirm)] (int result)
            {
                watch->reset();

                // The box may be answered after its editor was closed: then nothing is left to act on.
                if (result != 0 && alive != nullptr && action)
                    action();
            }));

    // The box has just become the topmost modal component; watch the parent for it.
    if (modal.getNumModalComponents() > openBefore)
        if (auto* box = modal.getModalComponent (0))
            *watch = std::make_unique<CloseWithParent> (parent, *box);
}
} // namespace halvex
