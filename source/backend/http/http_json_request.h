// The two blocking requests that carry all traffic with the backend, and the hand-over of their
// results to the message thread. Nothing here throws: every failure ends in an AUTH_RESULT_T.
#pragma once

#include "backend/auth/auth_result.h"
#include "backend/http/http_exchange.h"
#include "base/app_constants.h"

namespace sonvella
{
// The version sent in the X-Sonvella-Client header of every POST.
inline constexpr const char* CLIENT_VERSION = APP_VERSION;

// POSTs `body` (UTF-8) as JSON to `url` and reads the reply within `limits`; a redirect is not
// followed. Blocking: call it on a background thread only. Writes two "[auth] POST " lines.
// A reply that is too large, too slow or cut short is a "network_error" with status 0, as if none came.
AUTH_RESULT_T post_json (const juce::String& url, const juce::String& body, const REQUEST_LIMITS_T& limits = {});

// GETs `url`, whose query the caller has escaped already, and reads the reply within the same
// bounds. Blocking: call it on a background thread only. Sends no header of its own and logs
// nothing.
AUTH_RESULT_T get_json (const juce::String& url, const REQUEST_LIMITS_T& limits = {});

// The result of a request whose thread could not be started: a "network_error" (for a POST with
// the message "Unable to reach " + url), logged once.
AUTH_RESULT_T unstarted_request_result (const juce::String& url, bool is_post);

// Posts the callback with the result to the message thread and returns at once. An empty
// callback drops the result, and so does a program that is shutting down.
void deliver_result (AUTH_CALLBACK callback, AUTH_RESULT_T result);
} // namespace sonvella
