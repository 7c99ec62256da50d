// A sign-in flow against a real HTTP server on 127.0.0.1: a fresh context and HOME, the log
// captured, and the program's backend calls aimed at the server. Each test sets `reply` to
// answer the requests it expects before it presses anything.
#pragma once

#include "backend/auth_api.h"
#include "backend/auth_session.h"
#include "flow/view_state.h"
#include "flow/view_state_machine.h"
#include "shell/app_context.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/message_loop.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <mutex>

namespace sonvella::test
{
class SIGNIN_FIXTURE_T : public ::testing::Test
{
protected:
    void SetUp() override { set_auth_api_base_url (server.base_url()); }

    // Sets how the server answers from now on.
    void answer_with (LOOPBACK_SERVER_T::HANDLER_T handler)
    {
        const std::lock_guard<std::mutex> hold (reply_lock);
        reply = std::move (handler);
    }

    // What a text input of the view would file.
    void type (const char* control_name, const juce::String& text)
    {
        const juce::ScopedLock hold (context.lock);
        context.text_inputs[control_name] = text;
    }

    void press (const char* trigger) { dispatch_trigger (trigger, &context); }

    int32_t state() const { return context.current_state.load(); }

    bool wait_for_line (const juce::String& prefix, int count = 1)
    {
        return run_until ([&] { return log.count_starting_with (prefix) >= count; });
    }

    // The session file as the next start would read it.
    AUTH_SESSION_T stored_session() const
    {
        AUTH_SESSION_T session;
        load_session (session);
        return session;
    }

    static REPLY_T json_reply (int status, const std::string& body) { return { status, "application/json", body }; }

    TEMP_HOME_T home;
    LOG_CAPTURE_T log;
    APP_CONTEXT_T context;

private:
    std::mutex reply_lock;
    LOOPBACK_SERVER_T::HANDLER_T reply = [] (const RECEIVED_REQUEST_T&) { return json_reply (500, "{}"); };

protected:
    LOOPBACK_SERVER_T server { [this] (const RECEIVED_REQUEST_T& request)
    {
        const std::lock_guard<std::mutex> hold (reply_lock);
        return reply (request);
    } };
};
} // namespace sonvella::test
