// Which addresses the update library may fetch from or hand to the browser.
#pragma once

#include "platform/web_address.h"

namespace sonvella
{
// The empty text when the appcast may be fetched from `address`: https to any host, http only to a
// loopback host (development and tests). Otherwise why not, for the log and the error window.
juce::String feed_address_refusal (const juce::String& address);

// True when `address` is an https address the browser may be asked to open.
bool is_https_address (const juce::String& address);
} // namespace sonvella
