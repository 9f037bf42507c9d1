#include "framework/ui/dialogs/FileDialogs.h"

namespace halvex
{
namespace
{
class SystemFileDialogs final : public FileDialogs
{
public:
    std::unique_ptr<juce::FileChooser> chooseFileToSave (const juce::String& title, const juce::File& startFile,
                                                         const juce::String& filePatterns,
                                                         std::function<void (const juce::File&)> onChosen) override
    {
        auto chooser = std::make_unique<juce::FileChooser> (title, startFile, filePatterns, true, false, nullptr);

        // No overwrite warning here: the name the user types may still get its extension, and
        // only the caller can ask about the file that will really be replaced.
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
                              {
                                  if (onChosen)
                                      onChosen (finished.getResult());
                              });
        return chooser;
    }
};
} // namespace

FileDialogs& FileDialogs::system()
{
    static SystemFileDialogs instance;
    return instance;
}
} // namespace halvex
