// Google sign-in through the browser: the button's action asks the backend for the Google page,
// opens it, and polls the backend until the sign-in finishes; independently, a link on the
// program's URL scheme can bring the result, which is exchanged for a token. Either way the
// session is stored and the main view shown. Everything here runs on the message thread.
#pragma once

#include "backend/auth/auth_result.h"
#include "flow/app_context.h"
#include "flow/view_states/view_sm_action.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace sonvella
{
// True from a press of the Google button until that sign-in ends; a press meanwhile is ignored.
inline std::atomic<bool> google_signin_in_flight { false };

inline constexpr int32_t GOOGLE_POLL_LIMIT = 200;

// The redirect URI sent with the request for the Google page: the backend's callback page.
juce::String google_poll_redirect_uri();

// The action of google_signin_button_click; always returns KEEP_NEXT_STATE.
int32_t on_google_signin (int32_t trigger, APP_CONTEXT_T* context);

void on_google_url_reply (APP_CONTEXT_T* context, const AUTH_RESULT_T& result);

// The "Sign in unavailable" alert: the backend's message, or a fixed text naming the error. Both
// come from the backend and are cut to these lengths (in characters) with an ellipsis.
inline constexpr int MAX_ALERT_MESSAGE_CHARACTERS = 300;
inline constexpr int MAX_ALERT_ERROR_CHARACTERS = 60;
juce::MessageBoxOptions sign_in_unavailable_options (const juce::String& error, const juce::String& message);
void show_sign_in_unavailable (const juce::String& error, const juce::String& message);

// The poll chain. A step sends one poll; its reply schedules the next step, ends the sign-in, or
// gives up after GOOGLE_POLL_LIMIT polls answered "not yet" (202).
void google_poll_step (const juce::String& oauth_state, APP_CONTEXT_T* context, int32_t poll_number);
void on_google_poll_reply (const juce::String& oauth_state, APP_CONTEXT_T* context, int32_t poll_number, const AUTH_RESULT_T& result);
void schedule_google_poll (const juce::String& oauth_state, APP_CONTEXT_T* context, int32_t poll_number);

// Takes a link that reached the program on its URL scheme; the result of a Google sign-in that
// this program started is exchanged for a token. The link is logged with its code hidden.
void handle_deep_link (APP_CONTEXT_T* context, const juce::String& url);

void on_google_verify_reply (APP_CONTEXT_T& context, const AUTH_RESULT_T& result);
} // namespace sonvella
