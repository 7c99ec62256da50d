// A sign-in flow against a real HTTP server on 127.0.0.1: a fresh context and HOME, the log
// captured, and the context's backend calls aimed at the server (polls 5 ms apart). Each test
// sets `reply` to answer the requests it expects before it presses anything; an alert the flow
// shows is found with find_alert, and any left open is closed after the test.
#pragma once

#include "backend/auth/auth_api.h"
#include "backend/auth/auth_session.h"
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "flow/view_states/view_state_machine.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/message_loop.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace sonvella::test
{
class SIGNIN_FIXTURE_T : public ::testing::Test
{
protected:
    // Sets how the server answers from now on.
    void answer_with (LOOPBACK_SERVER_T::HANDLER_T handler)
    {
        const std::lock_guard<std::mutex> hold (reply_lock);
        reply = std::move (handler);
    }

    // What a text input of the view would file.
    void type (const char* control_name, const juce::String& text)
    {
        const juce::ScopedLock hold (active->lock);
        active->text_inputs[control_name] = text;
    }

    void press (const char* trigger) { dispatch_trigger (trigger, active); }

    int32_t state() const { return active->current_state.load(); }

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

    // The alert the flow shows (without waiting), if one is open.
    static juce::AlertWindow* find_alert()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return alert;

        return nullptr;
    }

    void TearDown() override
    {
        drain_messages();

        while (auto* alert = find_alert())
        {
            alert->exitModalState (0);
            drain_messages();
        }
    }

    TEMP_HOME_T home;
    LOG_CAPTURE_T log;

private:
    std::mutex reply_lock;
    LOOPBACK_SERVER_T::HANDLER_T reply = [] (const RECEIVED_REQUEST_T&) { return json_reply (500, "{}"); };

protected:
    LOOPBACK_SERVER_T server { [this] (const RECEIVED_REQUEST_T& request) {
        const std::lock_guard<std::mutex> hold (reply_lock);
        return reply (request);
    } };

    // The way to the server, for the fixture's context and any other a test makes.
    BACKEND_LINK_T server_link() const { return BACKEND_LINK_T { AUTH_API_T { server.base_url() }, 5 }; }

    APP_CONTEXT_T context { server_link() };
    // The context that type, press and state work on: `context` unless a test points it elsewhere.
    APP_CONTEXT_T* active = &context;
};
} // namespace sonvella::test
