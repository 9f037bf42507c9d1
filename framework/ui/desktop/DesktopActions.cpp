#include "framework/ui/desktop/DesktopActions.h"

#include "framework/ui/desktop/DetachedLauncher.h"
#include "framework/ui/desktop/FreedesktopTrash.h"

namespace halvex
{
namespace
{
class SystemDesktopActions final : public DesktopActions
{
public:
    juce::Result moveToTrash (const juce::File& file) override
    {
        return FreedesktopTrash::forCurrentUser().moveToTrash (file);
    }

    bool revealFolder (const juce::File& folder) override
    {
        // An absolute path cannot be mistaken for one of xdg-open's options.
        if (! juce::File::isAbsolutePath (folder.getFullPathName()) || ! folder.isDirectory())
            return false;

        return launchDetached ({ "xdg-open", folder.getFullPathName() });
    }
};
} // namespace

DesktopActions& DesktopActions::system()
{
    static SystemDesktopActions instance;
    return instance;
}
} // namespace halvex
