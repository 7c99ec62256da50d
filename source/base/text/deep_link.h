// Reading the links that reach the program on its own URL scheme: the query's key/value pairs,
// and the form in which a link may be written to the log (its authorisation code hidden).
// Free of components, so the rules can be tested on their own.
#pragma once

#include <juce_core/juce_core.h>

namespace sonvella
{
// The scheme and path of the Google sign-in link; also its redirect URI.
inline constexpr const char* GOOGLE_DEEP_LINK_PREFIX = "sonvella://auth/google";

// The key/value pairs of the query after the first "?": pieces between "&", split at their first
// "=", key and value each decoded ("+" to a space, "%" and two hex digits to that byte). A piece
// without "=" or starting with it is skipped, and so is one whose key or value does not decode to
// UTF-8 text without NUL; a later equal key replaces the earlier value. Key lookups ignore letter
// case. A url that is not itself such text gives no pairs.
juce::StringPairArray parse_query (const juce::String& url);

// The link with the value of every "code" parameter (key compared as parse_query compares it)
// replaced by "REDACTED"; everything else is left as it stands. Which values are hidden depends on
// the keys alone, so two links that differ only in a code's value are logged alike. A url that is
// not UTF-8 text is not shown at all.
juce::String redact_deep_link (const juce::String& url);
} // namespace sonvella
