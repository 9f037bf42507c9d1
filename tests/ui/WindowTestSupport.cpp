#include "ui/WindowTestSupport.h"

#include "support/MessagePump.h"

namespace tolvane::test
{
void OpenEditorTest::closeOpenBoxes()
{
    auto& modal = *juce::ModalComponentManager::getInstance();

    while (modal.getNumModalComponents() > 0)
        modal.getModalComponent (0)->exitModalState (0);

    // A closed box is deleted, and its answer delivered, by a later message.
    pumpMessagesFor (50);
}
} // namespace tolvane::test
