#pragma once

#include "framework/settings/GlobalSettings.h"
#include "framework/ui/desktop/DesktopActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace halvex
{
/** The preset browser of the editor's top bar: a label with the current preset's name that,
    when pressed, opens a menu mirroring the presets folder as a tree of sub-menus, one item per
    ".mkp" file, and last "Open presets folder".

    Item ids run depth first: within any folder the presets of its sub-folders come before its
    own files, so the root's own files get the highest ids. Folders and files are sorted in
    natural order ignoring case. A folder already on the current branch (a link back to an
    ancestor) is never entered again, and the tree stops at `maximumFolderDepth` levels and a
    few thousand folders, so no folder layout can make a build run away.

    Choosing an item, selectMenuItem and the previous/next steps re-read the folder, show the
    chosen preset and send a change message; the listener then loads getCurrentPresetPath. When
    the chosen file is gone by then, nothing is current, so that path is empty and nothing gets
    loaded or ticked. The browser never reads a preset's contents.

    The menu's ticks always follow the current item. Message thread only. */
class ComboboxSubmenu : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Timer
{
public:
    static constexpr int openFolderItemId = 99999;
    static constexpr int rebuildDelayMs = 1000;
    static constexpr int maximumFolderDepth = 16;
    /** Preset items stop here, below the id of "Open presets folder". */
    static constexpr int maximumPresetItems = openFolderItemId - 1;

    static constexpr juce::uint32 labelTextArgb = 0xffd2d2d2;
    static constexpr int menuColumns = 2;

    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    /** Gives the label and the menu this look-and-feel (not owned; null for the browser's own). */
    void setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel);
    void setLabelFont (const juce::Font& font);

    /** A custom root folder (empty: the user's presets folder); builds at once. */
    void setPresetFolder (const juce::String& path);
    /** When not empty, these folders are the roots of the menu instead; builds at once. */
    void setExtraRoots (const juce::StringArray& paths);
    /** Folder names left out of the tree (exact, case-sensitive); builds at once. */
    void setExcludedFolders (const juce::StringArray& names);
    /** Leaves out folders that hold no ".mkp" entry directly, from the next build on. */
    void setHideEmptyFolders (bool shouldHide);

    /** Where the desktop actions go (not owned; it must outlive the browser). Default: the
        real desktop. */
    void setDesktopActions (DesktopActions& actions);

    //==============================================================================
    /** Builds the menu from the folder now, or (deferred) clears the current item at once and
        builds 1000 ms after the last deferred call. A build that runs meanwhile for another
        reason makes the pending one unnecessary. */
    void rebuildMenu (bool deferred);

    /** Shows a preset without announcing it.
        - showAsIs: the label shows the text; the current item stays.
        - "Init": the label shows "Init"; the current item is Init.mkp of the root folder when
          the menu lists it, else nothing.
        - otherwise the text is a path: the label shows its file name without extension, and
          when that file exists it becomes the current item (nothing when the menu does not
          list it). A path that names no file here is read as one saved on another system
          (backslashes become "/", drive prefixes "C:" to "Z:" are dropped) before the look-up.
        With rebuildFirst, and whenever the menu has never been built, the menu is built first. */
    void setCurrentPreset (const juce::String& text, bool showAsIs, bool rebuildFirst);

    /** The current item's file; empty when nothing is current. */
    juce::String getCurrentPresetPath() const;

    /** Handles an item id as a menu choice does: "Open presets folder" reveals the root folder
        and sends nothing; a preset id selects that preset and sends the change message. */
    void selectMenuItem (int itemId);

    /** Receives the shown menu's answer (0: dismissed, nothing happens). The browser may be gone. */
    static void menuResult (int result, ComboboxSubmenu* browser);

    /** Step to the neighbouring preset with wrap-around and send the change message. With no
        current item (none yet, or after a delete), next gives the first preset and previous
        the last. A pending deferred rebuild runs first, so the step goes through the fresh list. */
    void selectNextPreset();
    void selectPreviousPreset();

    /** Shows or removes the modified mark " *" after the name. */
    void setModifiedMark (bool modified);

    /** For the listener that could not load the preset just announced: the browser goes back to
        the preset whose values are still in force (a name or path as setCurrentPreset takes it;
        nothing is current when the menu does not list it). The next step still goes on from
        the refused preset, so that stepping gets past it. */
    void returnToPresetInForce (const juce::String& presetInForce);

    /** Moves the current preset file to the trash, names no preset any more and schedules the
        deferred rebuild. When no preset is current or the file cannot be moved, the file and
        the browser stay as they are and the failure is returned for the caller to show. */
    juce::Result deleteCurrentPreset();

    //==============================================================================
    /** The folder the menu mirrors and "Open presets folder" opens. */
    juce::File getRootFolder() const;

    const juce::PopupMenu& getPresetMenu() const noexcept { return presetMenu; }
    const juce::StringArray& getPresetPaths() const noexcept { return presetPaths; }
    /** 0: nothing current; -1: a deferred rebuild is pending; else 1 .. number of presets. */
    int getCurrentItemId() const noexcept { return currentItemId; }
    int getNumPresets() const noexcept { return nextItemId - 1; }
    bool isMenuBuilt() const noexcept { return menuBuilt; }
    bool isModifiedMarkShown() const noexcept { return isModified; }
    juce::String getShownName() const { return nameLabel.getText(); }

    /** When set, a press calls it instead of opening the menu. */
    std::function<void (const juce::MouseEvent&)> onClick;

private:
    void buildMenu();
    void addFolderSubMenus (juce::PopupMenu& menu, const juce::File& folder, juce::StringArray& branch, int& foldersListed);
    void addPresetFiles (juce::PopupMenu& menu, const juce::File& folder);
    void updateTicks();
    void step (int direction);
    /** Takes the path by value: the build it runs replaces the list it may come from. */
    void selectPath (juce::String path);
    void revealRootFolder();
    void chooseFromShownMenu (int itemId);
    int itemIdOf (const juce::String& path) const;
    static juce::String normaliseForeignPath (juce::String path);

    bool menuBuilt = false;
    bool isModified = false;
    juce::Label nameLabel;
    juce::PopupMenu presetMenu;
    juce::StringArray presetPaths;
    /** The paths as they were when the menu was shown: an answer names an item of that menu,
        even when a rebuild has renumbered the items meanwhile. */
    juce::StringArray shownMenuPaths;
    juce::String presetFolder;
    juce::StringArray excludedFolders;
    bool hideEmptyFolders = false;
    juce::StringArray extraRoots;
    /** A preset the listener refused: the next step starts from it rather than from the
        current one. Empty when the steps follow the current item. */
    juce::String refusedPresetPath;
    int nextItemId = 1;
    int currentItemId = 0;
    GlobalSettings browserSettings;
    DesktopActions* desktop = &DesktopActions::system();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace halvex
