#include "framework/ui/NotificationFeed.h"

#include "framework/xml/GuardedXmlReader.h"

namespace halvex
{
namespace
{
// A notice is one element of a few hundred bytes; the cache may have doubled its line ends.
const GuardedXmlReader::Limits noticeLimits { 256 * 1024, 32 };

juce::StringArray versionComponents (const juce::String& version)
{
    juce::StringArray components;

    if (version.isNotEmpty())
        components.addTokens (version, ".", {});

    return components;
}

// Compares the leading digits of two components as unbounded whole numbers, so that no
// component, however long, can overflow.
int compareComponents (const juce::String& a, const juce::String& b)
{
    auto digitsOf = [] (const juce::String& component)
    {
        auto digits = component.initialSectionContainingOnly ("0123456789");

        while (digits.startsWithChar ('0'))
            digits = digits.substring (1);

        return digits;
    };

    const auto digitsA = digitsOf (a);
    const auto digitsB = digitsOf (b);

    if (digitsA.length() != digitsB.length())
        return digitsA.length() < digitsB.length() ? -1 : 1;

    return digitsA.compare (digitsB);
}

/** The notice's root element, or nothing when the document is not a notice. */
std::unique_ptr<juce::XmlElement> noticeRoot (GuardedXmlReader::Outcome read)
{
    if (read.element == nullptr || ! read.element->getTagName().equalsIgnoreCase (NotificationFormat::rootTag))
        return nullptr;

    return std::move (read.element);
}

NotificationFeed feedFrom (const juce::XmlElement* root, const juce::String& pluginVersion)
{
    NotificationFeed feed;

    if (root == nullptr)
        return feed;

    const auto remoteVersion = root->getStringAttribute (NotificationFormat::versionAttribute);
    const auto type = root->getStringAttribute (NotificationFormat::typeAttribute);

    if (isNewerVersion (remoteVersion, pluginVersion))
    {
        feed.notifications.add ({ NotificationFormat::newVersionTitlePrefix + remoteVersion,
                                  NotificationFormat::newVersionText,
                                  NotificationFormat::accountPage,
                                  type });

        // Only a notice that is actually shown may light the unread badge.
        feed.flaggedUnread = type.contains (NotificationFormat::unreadMarker);
    }

    return feed;
}
} // namespace

bool isNewerVersion (const juce::String& remote, const juce::String& local)
{
    auto remoteComponents = versionComponents (remote);
    auto localComponents = versionComponents (local);

    if (remoteComponents.isEmpty())
        return false;

    while (remoteComponents.size() < localComponents.size())
        remoteComponents.add ("0");

    while (localComponents.size() < remoteComponents.size())
        localComponents.add ("0");

    for (int i = 0; i < remoteComponents.size(); ++i)
        if (const auto order = compareComponents (remoteComponents[i], localComponents[i]); order != 0)
            return order > 0;

    return false;
}

NotificationFeed parseNotificationFeed (const juce::String& documentText, const juce::String& pluginVersion)
{
    return feedFrom (noticeRoot (GuardedXmlReader::readText (documentText, noticeLimits)).get(), pluginVersion);
}

NotificationFeed readNotificationFeed (const juce::File& cacheFile, const juce::String& pluginVersion)
{
    return feedFrom (noticeRoot (GuardedXmlReader::readFile (cacheFile, noticeLimits)).get(), pluginVersion);
}

bool isAcceptableReply (int httpStatusCode, const juce::String& body)
{
    if (httpStatusCode < 200 || httpStatusCode > 299)
        return false;

    return noticeRoot (GuardedXmlReader::readText (body, noticeLimits)) != nullptr;
}
} // namespace halvex
