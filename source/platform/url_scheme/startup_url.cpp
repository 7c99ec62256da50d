#include "platform/url_scheme/startup_url.h"

#include "base/log/file_log.h"
#include "base/text/deep_link.h"
#include "base/text/strict_text.h"

namespace sonvella
{
juce::String find_startup_url (const juce::String& command_line)
{
    const auto start = command_line.indexOf (URL_SCHEME_PREFIX);

    if (start < 0)
        return {};

    const auto quoted = start > 0 && command_line[start - 1] == '"';
    const auto end = command_line.indexOfChar (start, quoted ? '"' : ' ');

    return end < 0 ? command_line.substring (start) : command_line.substring (start, end);
}

void deliver_startup_url (const juce::String& command_line, const std::function<void (const juce::String&)>& on_url)
{
    if (! on_url)
        return;

    // Positions in a text that is not UTF-8 cannot be trusted: such a command line gives no link
    // rather than a link cut in the wrong place.
    if (! is_strict_text (command_line))
    {
        log_line (juce::String ("[url_scheme] the command line is ") + NOT_STRICT_UTF8 + "; no start-up link taken");
        return;
    }

    const auto url = find_startup_url (command_line);

    if (url.isEmpty())
        return;

    log_line ("[url_scheme] startup URL from argv: " + redact_deep_link (url));
    on_url (url);
}
} // namespace sonvella
