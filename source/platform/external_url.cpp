#include "platform/external_url.h"

namespace sonvella
{
namespace
{
    // The host of "scheme://[user@]host[:port]/...", in lower case; IPv6 hosts keep their brackets.
    juce::String host_of (const juce::String& url)
    {
        const auto after_scheme = url.fromFirstOccurrenceOf ("://", false, false);
        const auto end = after_scheme.indexOfAnyOf ("/?#");
        const auto authority = (end < 0 ? after_scheme : after_scheme.substring (0, end))
                                   .fromLastOccurrenceOf ("@", false, false);

        if (authority.startsWithChar ('['))
            return authority.upToFirstOccurrenceOf ("]", true, false).toLowerCase();

        return authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    }

    bool has_only_printable_ascii (const juce::String& text)
    {
        for (auto character : text)
            if (character <= 0x20 || character >= 0x7f)
                return false;

        return true;
    }
} // namespace

bool is_openable_external_url (const juce::String& url)
{
    // A browser address never needs blanks, control characters or raw non-ASCII text.
    if (! has_only_printable_ascii (url))
        return false;

    const auto host = host_of (url);

    if (host.isEmpty())
        return false;

    if (url.startsWithIgnoreCase ("https://"))
        return true;

    if (url.startsWithIgnoreCase ("http://"))
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";

    return false;
}

bool open_external_url (const juce::String& url)
{
    if (! is_openable_external_url (url))
        return false;

   #if JUCE_LINUX || JUCE_BSD
    // JUCE's launchInDefaultBrowser runs the address through "/bin/sh -c" here. xdg-open gets it
    // as one argument instead; a thread of its own waits for it so that no zombie is left.
    juce::Thread::launch ([url]
    {
        juce::ChildProcess opener;

        if (opener.start (juce::StringArray { "xdg-open", url }, 0))
            opener.waitForProcessToFinish (5 * 60 * 1000);
    });
    return true;
   #else
    // Elsewhere JUCE hands the address to the system's URL opener without a shell.
    return juce::URL (url).launchInDefaultBrowser();
   #endif
}
} // namespace sonvella
