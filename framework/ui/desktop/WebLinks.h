#pragma once

#include <juce_core/juce_core.h>

namespace halvex
{
/** Opens web pages in the desktop's default browser.

    Every web page the editor opens (the maker's links, a notice's link, the product page) goes
    through openWebLink, which refuses anything but a plain http(s) link (isSafeWebLink) and
    hands the rest to the process's launcher. The real launcher starts "xdg-open" with the link
    as its one argument and no shell in between, so nothing in a link is ever expanded or run;
    tests put a recording launcher in its place with ScopedWebLinkLauncher. Message thread only. */
class WebLinkLauncher
{
public:
    virtual ~WebLinkLauncher() = default;

    /** Opens a link that isSafeWebLink accepted; false when the browser could not be started. */
    virtual bool launch (const juce::String& link) = 0;

    /** The desktop's browser through "xdg-open" (launchDetached). Lives for the whole process. */
    static WebLinkLauncher& system();
};

/** Whether the text is a link we hand to the desktop: "http://" or "https://" (either case),
    then a host name of letters, digits, "-" and "." with an optional numeric port, then an
    optional path, query and fragment of URL-safe characters (letters, digits and
    - . _ ~ / ? # & = + , ; : @ ! and "%" followed by two hexadecimal digits). Spaces, quotes,
    brackets, "$", backticks, backslashes, control and non-ASCII characters, user names in the
    address and texts longer than 2048 characters are refused. */
bool isSafeWebLink (const juce::String& link);

/** Opens the link with the current launcher when isSafeWebLink accepts it; false when the link
    was refused or the launcher could not start the browser. */
bool openWebLink (const juce::String& link);

/** Makes `replacement` the launcher of openWebLink while this object lives, then restores the
    one before it. For tests; message thread only. */
class ScopedWebLinkLauncher
{
public:
    explicit ScopedWebLinkLauncher (WebLinkLauncher& replacement);
    ~ScopedWebLinkLauncher();

private:
    WebLinkLauncher* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedWebLinkLauncher)
};
} // namespace halvex
