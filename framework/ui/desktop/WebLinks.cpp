#include "framework/ui/desktop/WebLinks.h"

#include "framework/ui/desktop/DetachedLauncher.h"

#include <utility>

namespace halvex
{
namespace
{
constexpr int maximumLinkLength = 2048;

class SystemWebLinkLauncher final : public WebLinkLauncher
{
public:
    bool launch (const juce::String& link) override
    {
        // The link starts with "http", so xdg-open cannot take it for one of its options.
        return launchDetached ({ "xdg-open", link });
    }
};

WebLinkLauncher*& currentLauncher()
{
    static WebLinkLauncher* launcher = &WebLinkLauncher::system();
    return launcher;
}

bool isAsciiLetterOrDigit (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** Host name, then an optional port of 1 to 5 digits. */
bool isSafeAuthority (const juce::String& authority)
{
    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    const bool hasPort = authority.containsChar (':');
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);

    if (host.isEmpty() || host[0] == '-' || host[0] == '.')
        return false;

    for (auto c : host)
        if (! (isAsciiLetterOrDigit (c) || c == '-' || c == '.'))
            return false;

    if (hasPort)
    {
        if (port.isEmpty() || port.length() > 5)
            return false;

        for (auto c : port)
            if (c < '0' || c > '9')
                return false;
    }

    return true;
}

/** Path, query and fragment: URL-safe characters, each "%" starting an escape. */
bool isSafeRemainder (const juce::String& remainder)
{
    static const juce::String allowedPunctuation ("-._~/?#&=+,;:@!");

    for (int i = 0; i < remainder.length(); ++i)
    {
        const auto c = remainder[i];

        if (c == '%')
        {
            if (! isHexDigit (remainder[i + 1]) || ! isHexDigit (remainder[i + 2]))
                return false;

            i += 2;
            continue;
        }

        if (! isAsciiLetterOrDigit (c) && ! allowedPunctuation.containsChar (c))
            return false;
    }

    return true;
}
} // namespace

WebLinkLauncher& WebLinkLauncher::system()
{
    static SystemWebLinkLauncher instance;
    return instance;
}

bool isSafeWebLink (const juce::String& link)
{
    if (link.isEmpty() || link.length() > maximumLinkLength)
        return false;

    juce::String rest;

    if (link.startsWithIgnoreCase ("https://"))
        rest = link.substring (8);
    else if (link.startsWithIgnoreCase ("http://"))
        rest = link.substring (7);
    else
        return false;

    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    const auto remainder = authorityEnd < 0 ? juce::String() : rest.substring (authorityEnd);

    return isSafeAuthority (authority) && isSafeRemainder (remainder);
}

bool openWebLink (const juce::String& link)
{
    return isSafeWebLink (link) && currentLauncher()->launch (link);
}

ScopedWebLinkLauncher::ScopedWebLinkLauncher (WebLinkLauncher& replacement)
    : previous (std::exchange (currentLauncher(), &replacement))
{
}

ScopedWebLinkLauncher::~ScopedWebLinkLauncher()
{
    currentLauncher() = previous;
}
} // namespace halvex
