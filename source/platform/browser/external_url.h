// Opening an address that came from outside the program (a backend reply) in the user's browser,
// without letting the address reach a shell and only for the schemes a sign-in page may use.
#pragma once

#include "base/app_constants.h"
#include "platform/browser/launch_browser.h"

#include <juce_core/juce_core.h>

namespace sonvella
{
// True for an "https" address with a host, as split_web_address reads it, in ASCII. A plain
// "http" address to a loopback host (127.0.0.1, [::1] or localhost) is true only when
// `trusted_origin` (the backend the address came from) is itself one: a development build. Nothing
// else is opened.
bool is_openable_external_url (const juce::String& url, const juce::String& trusted_origin = API_BASE_URL);

// Opens `url` in the default browser when is_openable_external_url allows it; returns whether it
// allowed it. A browser that cannot be started is told to on_not_started (see launch_browser), so
// the two failures are never taken for each other. On Linux the address is handed to xdg-open as
// one plain argument.
bool open_external_url (const juce::String& url, BROWSER_FAILURE_CALLBACK on_not_started = {},
                        const juce::String& trusted_origin = API_BASE_URL);
} // namespace sonvella
