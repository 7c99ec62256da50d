// The two blocking requests that carry all traffic with the backend, and the hand-over of their
// results to the message thread. Nothing here throws: every failure ends in an AUTH_RESULT_T.
#pragma once

#include "backend/auth_result.h"
#include "base/app_constants.h"

namespace sonvella
{
// The version sent in the X-Sonvella-Client header of every POST.
inline constexpr const char* CLIENT_VERSION = APP_VERSION;

// How long opening a connection may take; JUCE also aborts a transfer that stalls this long.
constexpr int REQUEST_CONNECTION_TIMEOUT_MS = 8000;

// POSTs `body` (UTF-8) as JSON to `url` and reads the reply. Blocking: call it on a background
// thread only. Writes two "[auth] POST " lines.
AUTH_RESULT_T post_json (const juce::String& url, const juce::String& body);

// GETs `url`, whose query the caller has escaped already, and reads the reply. Blocking: call it
// on a background thread only. Sends no header of its own and logs nothing.
AUTH_RESULT_T get_json (const juce::String& url);

// Posts the callback with the result to the message thread and returns at once. An empty
// callback drops the result.
void deliver_result (AUTH_CALLBACK callback, AUTH_RESULT_T result);
} // namespace sonvella
