// Which addresses the update library may fetch from or hand to the browser.
#pragma once

#include "platform/browser/web_address.h"

namespace sonvella
{
// The empty text when the appcast may be fetched from `address`, reached from the configured
// appcast address `configured`: https to any host; plain http only to a loopback host, and only
// when `configured` is itself plain http to one (a development build and tests), so a redirect
// cannot take a shipped program to plain http. Otherwise why not, for the log and the error
// window.
juce::String feed_address_refusal (const juce::String& address, const juce::String& configured);

// True when `address` is an https address the browser may be asked to open.
bool is_https_address (const juce::String& address);

// The address a redirect from `from` leads to when its Location header says `location`: the
// location itself when it is absolute (holds "://"), the origin of `from` followed by it when it is
// a path ("/..." but not "//..."). Empty for anything else: scheme-relative and document-relative
// forms are not followed. The result still has to pass feed_address_refusal.
juce::String redirect_target (const juce::String& from, const juce::String& location);
} // namespace sonvella
