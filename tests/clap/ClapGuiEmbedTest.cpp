// The editor inside a real host window. Needs an X display (for example under Xvfb with a window
// manager); without one the test is skipped.

#include "EmbeddedEditor.h"

namespace tolvane::test
{
TEST (ClapGuiEmbedding, TheEditorLivesInsideTheHostsWindowUntilDestroyed)
{
    if (! EmbeddedEditor::displayAvailable())
        GTEST_SKIP() << "no X display";

    EmbeddedEditor editor (everyHostLoop[0]);
    const auto descriptorsBefore = editor.instance->registeredFileDescriptors();

    ASSERT_TRUE (editor.open());
    auto& window = *editor.window;
    EXPECT_TRUE (editor.waitUntil ([&] { return window.embeddedWindowCount() == 1; }));
    EXPECT_GT (editor.instance->registeredFileDescriptors(), descriptorsBefore) << "JUCE's X connection is watched by the host";

    editor.close();
    EXPECT_TRUE (editor.waitUntil ([&] { return window.embeddedWindowCount() == 0; }));
}
} // namespace tolvane::test
