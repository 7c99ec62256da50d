// The outcome of one backend request, and the callback that receives it on the message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace sonvella
{
struct AUTH_RESULT_T
{
    // True exactly when a reply arrived with an HTTP status from 200 to 299.
    bool ok = false;
    // Status of the reply; 0 when no connection could be made.
    int32_t http_status = 0;
    // Machine-readable error code ("network_error", "http_500", or the backend's own code); empty when ok.
    juce::String error;
    // Human-readable error text, when there is one.
    juce::String message;
    // The reply body parsed as JSON; void when the body is not JSON or no reply arrived.
    juce::var json;
};

// A reply field as text: the property `name` of `json` converted to text, or the empty text when
// it is absent or `json` is not a JSON object.
inline juce::String reply_text (const AUTH_RESULT_T& result, const char* name)
{
    if (auto* object = result.json.getDynamicObject())
        return object->getProperty (name).toString();

    return {};
}

// Receives a result on the message thread; may be empty, which drops the result.
using AUTH_CALLBACK = std::function<void (const AUTH_RESULT_T&)>;
} // namespace sonvella
