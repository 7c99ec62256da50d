// Which addresses the update library may fetch from or hand to the browser.
#pragma once

#include "base/app_constants.h"
#include "platform/browser/web_address.h"

namespace sonvella
{
// The empty text when the appcast may be fetched from `address`, reached from the configured
// appcast address `configured`: https to any host; plain http only to a loopback host, and only
// when `configured` is itself plain http to one (a development build and tests), so a redirect
// cannot take a shipped program to plain http. Otherwise why not, for the log and the error
// window.
juce::String feed_address_refusal (const juce::String& address, const juce::String& configured);

// True when `page`, a release's download or release-notes page as the feed gives it, may be
// offered and handed to the browser: an https address whose host is the host of `website` (the
// product's site) or a name under it ("www.sonvella.app" under "sonvella.app"). When `website` is
// itself plain http to this machine (a development build), pages on this machine are offered too,
// over http or https. Anything else is a page elsewhere, whoever serves the feed.
bool is_offered_page (const juce::String& page, const juce::String& website = WEBSITE_URL);

// The address a redirect from `from` leads to when its Location header says `location`: the
// location itself when it is absolute (holds "://"), the origin of `from` followed by it when it is
// a path ("/..." but not "//..."). Empty for anything else: scheme-relative and document-relative
// forms are not followed. The result still has to pass feed_address_refusal.
juce::String redirect_target (const juce::String& from, const juce::String& location);
} // namespace sonvella
