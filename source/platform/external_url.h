// Opening an address that came from outside the program (a backend reply) in the user's browser,
// without letting the address reach a shell and only for the schemes a sign-in page may use.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// True for an "https" address with a host, and for an "http" address whose host is a loopback
// address (127.0.0.1, [::1] or localhost: a development backend), as split_web_address reads
// them, in ASCII. Nothing else is opened.
bool is_openable_external_url (const juce::String& url);

// Opens `url` in the default browser when is_openable_external_url allows it; returns whether the
// browser was asked. On Linux the address is handed to xdg-open as one plain argument.
bool open_external_url (const juce::String& url);
} // namespace sonvella
