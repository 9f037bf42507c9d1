#include "framework/ui/presets/ComboboxSubmenu.h"

#include "framework/ui/HalvexFonts.h"
#include "framework/ui/MenuMetrics.h"
#include "framework/ui/presets/PresetFolderListing.h"

namespace halvex
{
namespace
{
constexpr const char* initPresetName = "Init";
constexpr const char* openFolderText = "Open presets folder";

// Links between sibling folders may unfold a small tree into a huge one; the build stops
// listing folders past this many.
constexpr int maximumFolders = 4096;

bool namesExistingFile (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}
} // namespace

ComboboxSubmenu::ComboboxSubmenu()
    : browserSettings (juce::String ("Tolvane").removeCharacters (" "), juce::String ("Marrowkind").removeCharacters (" "))
{
    addAndMakeVisible (nameLabel);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (HalvexFonts::regular (14.0f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (labelTextArgb));
    // Presses go through the label to the browser.
    nameLabel.setInterceptsMouseClicks (false, false);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetMenu.setLookAndFeel (&getLookAndFeel());
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    stopTimer();
    nameLabel.setLookAndFeel (nullptr);
    presetMenu.setLookAndFeel (nullptr);
}

void ComboboxSubmenu::mouseDown (const juce::MouseEvent& event)
{
    if (onClick)
    {
        onClick (event);
        return;
    }

    if (! menuBuilt)
        buildMenu();

    shownMenuPaths = presetPaths;

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (menuColumns)
                             .withStandardItemHeight (menuItemHeight);

    // Bound to the browser: an answer that arrives after it is gone finds a null browser.
    presetMenu.showMenuAsync (options, juce::ModalCallbackFunction::forComponent (menuResult, this));
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    presetMenu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    nameLabel.setBounds (getLocalBounds());
}

void ComboboxSubmenu::timerCallback()
{
    buildMenu();
}

//==============================================================================
void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    nameLabel.setLookAndFeel (newLookAndFeel);
    presetMenu.setLookAndFeel (newLookAndFeel != nullptr ? newLookAndFeel : &getLookAndFeel());
}

void ComboboxSubmenu::setLabelFont (const juce::Font& font)
{
    nameLabel.setFont (font);
    repaint();
}

void ComboboxSubmenu::setPresetFolder (const juce::String& path)
{
    presetFolder = path;
    buildMenu();
}

void ComboboxSubmenu::setExtraRoots (const juce::StringArray& paths)
{
    extraRoots = paths;
    buildMenu();
}

void ComboboxSubmenu::setExcludedFolders (const juce::StringArray& names)
{
    excludedFolders = names;
    buildMenu();
}

void ComboboxSubmenu::setHideEmptyFolders (bool shouldHide)
{
    hideEmptyFolders = shouldHide;
}

void ComboboxSubmenu::setDesktopActions (DesktopActions& actions)
{
    desktop = &actions;
}

juce::File ComboboxSubmenu::getRootFolder() const
{
    if (juce::File::isAbsolutePath (presetFolder))
        return juce::File (presetFolder);

    return browserSettings.getPresetsFolder();
}

//==============================================================================
void ComboboxSubmenu::rebuildMenu (bool deferred)
{
    if (! deferred)
    {
        buildMenu();
        return;
    }

    currentItemId = -1;
    refusedPresetPath.clear();
    updateTicks();
    startTimer (rebuildDelayMs);
}

void ComboboxSubmenu::buildMenu()
{
    stopTimer();

    presetMenu.clear();
    presetPaths.clear();
    nextItemId = 1;
    int foldersListed = 0;

    const auto addRoot = [this, &foldersListed] (const juce::File& root)
    {
        juce::StringArray branch { PresetFolderListing::canonicalPath (root) };
        addFolderSubMenus (presetMenu, root, branch, foldersListed);
        addPresetFiles (presetMenu, root);
    };

    if (extraRoots.isEmpty())
    {
        addRoot (getRootFolder());
    }
    else
    {
        for (const auto& root : extraRoots)
            if (juce::File::isAbsolutePath (root))
                addRoot (juce::File (root));
    }

    presetMenu.addSeparator();
    presetMenu.addItem (openFolderItemId, openFolderText, true, false);
    menuBuilt = true;
    updateTicks();
}

void ComboboxSubmenu::addFolderSubMenus (juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& branch,
                                         int& foldersListed)
{
    if (branch.size() > maximumFolderDepth)
        return;

    for (auto entry : PresetFolderListing::listFolders (folder))
    {
        if (entry.isSymbolicLink())
            if (const auto target = entry.getLinkedTarget(); target.isDirectory())
                entry = target;

        if (! entry.isDirectory())
            continue;

        if (! excludedFolders.isEmpty() && excludedFolders.contains (entry.getFileName()))
            continue;

        if (hideEmptyFolders && ! PresetFolderListing::holdsPresetEntries (entry))
            continue;

        // A folder already on this branch (a link back to an ancestor) would be listed
        // inside itself for ever.
        const auto canonical = PresetFolderListing::canonicalPath (entry);

        if (canonical.isEmpty() || branch.contains (canonical))
            continue;

        if (++foldersListed > maximumFolders)
            return;

        branch.add (canonical);
        juce::PopupMenu subMenu;
        addFolderSubMenus (subMenu, entry, branch, foldersListed);
        addPresetFiles (subMenu, entry);
        branch.remove (branch.size() - 1);

        menu.addSubMenu (entry.getFileName(), subMenu, true);
    }
}

void ComboboxSubmenu::addPresetFiles (juce::PopupMenu& menu, const juce::File& folder)
{
    for (const auto& file : PresetFolderListing::listPresetFiles (folder))
    {
        if (nextItemId > maximumPresetItems)
            return;

        menu.addItem (nextItemId, file.getFileNameWithoutExtension(), true, nextItemId == currentItemId);
        presetPaths.add (file.getFullPathName());
        ++nextItemId;
    }
}

void ComboboxSubmenu::updateTicks()
{
    for (juce::PopupMenu::MenuItemIterator it (presetMenu, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.subMenu == nullptr && ! item.isSeparator && item.itemID != openFolderItemId)
            item.isTicked = item.itemID > 0 && item.itemID == currentItemId;
    }
}

//==============================================================================
void ComboboxSubmenu::setCurrentPreset (const juce::String& text, bool showAsIs, bool rebuildFirst)
{
    refusedPresetPath.clear();

    if (rebuildFirst || ! menuBuilt)
        buildMenu();

    if (showAsIs)
    {
        nameLabel.setText (text, juce::dontSendNotification);
        return;
    }

    if (text == initPresetName)
    {
        // Only the root's own Init.mkp is the Init preset; an item that merely comes first
        // would make save and delete act on an unrelated file.
        nameLabel.setText (initPresetName, juce::dontSendNotification);
        currentItemId = itemIdOf (getRootFolder().getChildFile (juce::String (initPresetName) + ".mkp").getFullPathName());
        updateTicks();
        return;
    }

    const auto path = namesExistingFile (text) ? text : normaliseForeignPath (text);
    nameLabel.setText (juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension(),
                       juce::dontSendNotification);

    if (namesExistingFile (path))
    {
        currentItemId = itemIdOf (path);
        updateTicks();
    }
}

juce::String ComboboxSubmenu::normaliseForeignPath (juce::String path)
{
    path = path.replaceCharacter ('\\', '/');

    for (juce::juce_wchar drive = 'C'; drive <= 'Z'; ++drive)
        path = path.replace (juce::String::charToString (drive) + ":", {}, false);

    return path;
}

int ComboboxSubmenu::itemIdOf (const juce::String& path) const
{
    return path.isEmpty() ? 0 : presetPaths.indexOf (path) + 1;
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    if (currentItemId > 0 && currentItemId < nextItemId)
        return presetPaths[currentItemId - 1];

    return {};
}

//==============================================================================
void ComboboxSubmenu::selectMenuItem (int itemId)
{
    if (itemId == openFolderItemId)
        revealRootFolder();
    else
        selectPath (presetPaths[itemId - 1]);
}

void ComboboxSubmenu::menuResult (int result, ComboboxSubmenu* browser)
{
    if (browser != nullptr && result != 0)
        browser->chooseFromShownMenu (result);
}

void ComboboxSubmenu::chooseFromShownMenu (int itemId)
{
    if (itemId == openFolderItemId)
        revealRootFolder();
    else
        selectPath (shownMenuPaths[itemId - 1]);
}

void ComboboxSubmenu::selectNextPreset()
{
    step (1);
}

void ComboboxSubmenu::selectPreviousPreset()
{
    step (-1);
}

void ComboboxSubmenu::step (int direction)
{
    if (isTimerRunning())
        buildMenu();

    const int numPresets = getNumPresets();

    const int refusedItemId = itemIdOf (refusedPresetPath);
    const int originItemId = refusedItemId > 0 ? refusedItemId : currentItemId;

    // With no current item the step starts before the first preset: next gives the first,
    // previous wraps round to the last.
    int itemId = juce::jmax (originItemId, 0) + direction;

    if (itemId > numPresets)
        itemId = 1;
    else if (itemId < 1)
        itemId = numPresets;

    selectPath (presetPaths[itemId - 1]);
}

void ComboboxSubmenu::selectPath (juce::String path)
{
    setCurrentPreset (path, false, true);

    // The folder was read again: a chosen file that is gone by now has no item, and the item
    // now at its old position must not be loaded in its place.
    currentItemId = itemIdOf (path);
    updateTicks();
    sendChangeMessage();
}

void ComboboxSubmenu::revealRootFolder()
{
    desktop->revealFolder (getRootFolder());
}

//==============================================================================
void ComboboxSubmenu::setModifiedMark (bool modified)
{
    if (modified == isModified)
        return;

    isModified = modified;
    const auto text = nameLabel.getText();

    if (modified && ! text.containsChar ('*'))
        nameLabel.setText (text + " *", juce::dontSendNotification);
    else if (! modified && text.endsWith (" *"))
        nameLabel.setText (text.dropLastCharacters (2), juce::dontSendNotification);
}

void ComboboxSubmenu::returnToPresetInForce (const juce::String& presetInForce)
{
    const auto refused = getCurrentPresetPath();

    // A preset in force that the menu does not list leaves nothing current, not the refused one.
    currentItemId = 0;
    setCurrentPreset (presetInForce, false, false);
    updateTicks();
    refusedPresetPath = refused;
}

juce::Result ComboboxSubmenu::deleteCurrentPreset()
{
    const auto path = getCurrentPresetPath();

    if (path.isEmpty())
        return juce::Result::fail ("No preset is selected.");

    const auto result = desktop->moveToTrash (juce::File (path));

    if (result.wasOk())
    {
        // The sound stays, but no file holds it any more.
        nameLabel.setText ({}, juce::dontSendNotification);
        rebuildMenu (true);
    }

    return result;
}
} // namespace halvex
