// The product website: its host name as menus and log lines show it, and opening its pages.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// The host name of WEBSITE_URL ("sonvella.app").
juce::String website_host_name();

// Opens WEBSITE_URL followed by `path` ("" for the root, "/privacy", ...) in the default browser.
// Whether a browser opened is not looked at.
void open_website_page (const juce::String& path);
} // namespace sonvella
