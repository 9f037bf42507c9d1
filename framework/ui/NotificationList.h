#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvex
{
/** The rows of the notification panel, one below the other, in the order they were added. It
    draws nothing itself. Message thread only. */
class NotificationList : public juce::Component
{
public:
    static constexpr int rowHeight = 64;

    /** One notification: an icon chosen by its type, a bold title over its text, and a link
        that a click opens in the desktop's browser (plain web links only, openWebLink). */
    class NotificationEntry : public juce::Component
    {
    public:
        NotificationEntry();
        ~NotificationEntry() override;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

        /** Fills the row: its text, its link (empty or "#" for none), and the icon that the
            type asks for. */
        void setContent (const juce::String& title, const juce::String& text, const juce::String& link,
                         const juce::String& type);

        bool hasLink() const;

        /** The last row has no separator line under it. */
        bool isLast = true;
        bool isHovered = false;
        juce::AttributedString content;
        std::unique_ptr<juce::Drawable> icon;
        juce::String link;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
    };

    NotificationList();
    ~NotificationList() override;

    /** Appends a row below the others; the list grows by one row. */
    void addEntry (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& type);
    void clearEntries();

    int getNumEntries() const noexcept { return entries.size(); }
    NotificationEntry* getEntry (int index) const noexcept { return entries[index]; }

    /** The embedded icon for a notification type: the download arrow for an update notice, the
        blank face for the panel's own "nothing to show" row, the newspaper for the rest. */
    static std::unique_ptr<juce::Drawable> createIconFor (const juce::String& type);

private:
    juce::OwnedArray<NotificationEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationList)
};
} // namespace halvex
