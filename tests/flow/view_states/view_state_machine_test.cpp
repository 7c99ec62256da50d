#include "flow/app_context.h"
#include "flow/signin/email_signin.h"
#include "flow/signin/google_signin.h"
#include "flow/view_states/transition_table.h"
#include "flow/view_states/view_sm_actions.h"
#include "flow/view_states/view_state.h"
#include "flow/view_states/view_state_machine.h"
#include "flow/view_states/view_trigger.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>

namespace sonvella
{
namespace
{
constexpr std::array<const char*, 10> STATE_NAMES {
    "MAIN_VIEW",
    "MIDI_FULL_VIEW",
    "ONBOARDING_WELCOME",
    "ONBOARDING_AGREEMENTS",
    "ONBOARDING_SIGN_IN_EMAIL",
    "ONBOARDING_SIGN_IN_CODE",
    "ONBOARDING_NOT_INVITED",
    "MIXER_VIEW",
    "ARRANGER_VIEW",
    "RECORDINGS_VIEW",
};

struct EXPECTED_TRIGGER_T
{
    const char* name;
    VIEW_SM_ACTION action;
    // The next state for the current states 0 ... 9, one digit each.
    const char* next_states;
};

// The expected transition table, one line per trigger in index order.
const std::array<EXPECTED_TRIGGER_T, 31> EXPECTED {{
    { "accept_privacy_toggle_click",     &on_accept_privacy,    "0123456789" },
    { "accept_terms_toggle_click",       &on_accept_terms,      "0123456789" },
    { "arranger_button_click",           &on_other_trigger,     "8123456789" },
    { "back_button_click",               &on_other_trigger,     "0023456000" },
    { "back_to_welcome_button_click",    &on_back_to_welcome,   "0123456789" },
    { "bpm_numberbox_click",             &on_other_trigger,     "0123456789" },
    { "code_text_input_click",           &on_other_trigger,     "0123456789" },
    { "continue_to_signin_button_click", &on_continue,          "0124456789" },
    { "email_text_input_click",          &on_other_trigger,     "0123456789" },
    { "fix_bpm_toggle_click",            &on_other_trigger,     "0123456789" },
    { "fix_timesig_toggle_click",        &on_other_trigger,     "0123456789" },
    { "get_started_button_click",        &on_get_started,       "0133456789" },
    { "google_signin_button_click",      &on_google_signin,     "0123456789" },
    { "join_waitlist_button_click",      &on_join_waitlist,     "0123456789" },
    { "metronome_toggle_click",          &on_other_trigger,     "0123456789" },
    { "midi_analyzer_button_click",      &on_other_trigger,     "1123456789" },
    { "midianalyzerfull_mvp_click",      &on_other_trigger,     "0123456789" },
    { "mixer_button_click",              &on_other_trigger,     "7123456789" },
    { "mixer_mvp_click",                 &on_other_trigger,     "0123456789" },
    { "open_privacy_link_button_click",  &on_open_privacy_link, "0123456789" },
    { "open_terms_link_button_click",    &on_open_terms_link,   "0123456789" },
    { "play_button_click",               &on_other_trigger,     "0123456789" },
    { "record_button_click",             &on_other_trigger,     "0123456789" },
    { "recordings_button_click",         &on_other_trigger,     "9123456789" },
    { "resend_code_button_click",        &on_resend_code,       "0123456789" },
    { "send_code_button_click",          &on_send_code,         "0123556789" },
    { "stop_button_click",               &on_other_trigger,     "0123456789" },
    { "time_signature_dropdown_click",   &on_other_trigger,     "0123456789" },
    { "transport_mvp_click",             &on_other_trigger,     "0123456789" },
    { "verify_code_button_click",        &on_verify_code,       "0123406789" },
    { "window_mvp_click",                &on_other_trigger,     "0123456789" },
}};

int32_t expected_next_state (const EXPECTED_TRIGGER_T& trigger, int32_t state)
{
    return trigger.next_states[state] - '0';
}

struct OUTCOME_T
{
    int32_t state;
    juce::String line;
};

const juce::String CONTINUE_BLOCKED =
    juce::String::fromUTF8 ("[VIEW_SM] continue blocked \xe2\x80\x94 privacy + terms required");

// What dispatching the trigger from a fresh context in `state` leads to, for the actions that
// need no backend; nothing for the sign-in actions.
std::optional<OUTCOME_T> local_outcome (const EXPECTED_TRIGGER_T& trigger, int32_t state)
{
    if (trigger.action == &on_other_trigger)
        return OUTCOME_T { expected_next_state (trigger, state), juce::String ("[VIEW_SM] trigger=") + trigger.name };
    if (trigger.action == &on_accept_privacy)
        return OUTCOME_T { state, "[VIEW_SM] agreed_to_privacy=true" };
    if (trigger.action == &on_accept_terms)
        return OUTCOME_T { state, "[VIEW_SM] agreed_to_terms=true" };
    if (trigger.action == &on_back_to_welcome)
        return OUTCOME_T { ONBOARDING_WELCOME, "[VIEW_SM] back_to_welcome" };
    if (trigger.action == &on_get_started)
        return OUTCOME_T { ONBOARDING_AGREEMENTS, "[VIEW_SM] get_started -> ONBOARDING_AGREEMENTS" };
    if (trigger.action == &on_continue)
        return OUTCOME_T { ONBOARDING_AGREEMENTS, CONTINUE_BLOCKED };

    return std::nullopt;
}

juce::String joined (const juce::StringArray& lines)
{
    return lines.joinIntoString ("\n");
}

juce::StringArray lines_of (std::initializer_list<const char*> lines)
{
    juce::StringArray result;

    for (const auto* line : lines)
        result.add (juce::String::fromUTF8 (line));

    return result;
}
} // namespace

TEST (VIEW_SM_NAMES, StateNamesRoundTripExactly)
{
    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        const auto name = view_state_name (state);
        EXPECT_EQ (name, STATE_NAMES[static_cast<size_t> (state)]);
        ASSERT_TRUE (view_state_from_name (name).has_value()) << name;
        EXPECT_EQ (*view_state_from_name (name), state);
    }

    for (const auto state : { -1, 10, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
        EXPECT_EQ (view_state_name (state), "unknown") << state;

    for (const auto* text : { "main_view", "Main_View", "MAIN_VIEW ", " MAIN_VIEW", "MAIN", "unknown", "" })
        EXPECT_FALSE (view_state_from_name (text).has_value()) << text;
}

TEST (VIEW_SM_NAMES, TriggerNamesRoundTripInByteOrder)
{
    for (int32_t trigger = 0; trigger < VIEW_TRIGGER_COUNT; ++trigger)
    {
        const auto name = trigger_name (trigger);
        EXPECT_EQ (name, EXPECTED[static_cast<size_t> (trigger)].name);
        ASSERT_TRUE (trigger_from_name (name).has_value()) << name;
        EXPECT_EQ (*trigger_from_name (name), trigger);

        if (trigger > 0)
        {
            EXPECT_LT (trigger_name (trigger - 1).toStdString(), name.toStdString());
        }
    }

    for (const auto trigger : { -1, 31, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
        EXPECT_EQ (trigger_name (trigger), "unknown") << trigger;

    for (const auto* text : { "Play_button_click", "PLAY_BUTTON_CLICK", "play_button_click ", "play_button",
                              "play-button-click", "unknown", "" })
        EXPECT_FALSE (trigger_from_name (text).has_value()) << text;
}

TEST (VIEW_SM_TABLE, EveryRowMatchesTheExpectedTable)
{
    ASSERT_EQ (VIEW_SM_TRANSITIONS.size(), 310u);

    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        for (int32_t trigger = 0; trigger < VIEW_TRIGGER_COUNT; ++trigger)
        {
            const auto& expected = EXPECTED[static_cast<size_t> (trigger)];
            const auto& row = VIEW_SM_TRANSITIONS[static_cast<size_t> (state * 31 + trigger)];
            SCOPED_TRACE (juce::String (STATE_NAMES[static_cast<size_t> (state)]) + " x " + expected.name);

            EXPECT_EQ (find_transition (state, trigger), &row);
            EXPECT_EQ (row.state, state);
            EXPECT_EQ (row.trigger, trigger);
            EXPECT_EQ (row.action, expected.action);
            EXPECT_EQ (row.next_state, expected_next_state (expected, state));
        }
    }

    constexpr auto lowest = std::numeric_limits<int32_t>::min();
    constexpr auto highest = std::numeric_limits<int32_t>::max();

    for (const auto& [state, trigger] : std::initializer_list<std::pair<int32_t, int32_t>> {
             { -1, 30 }, { 10, 0 }, { lowest, 30 }, { highest, 0 } })
        EXPECT_EQ (find_transition (state, trigger), nullptr) << state << " x " << trigger;
}

// Dispatches every trigger whose action needs no backend in every state, each time from a fresh
// context, and checks the resulting state and the one log line it writes.
TEST (VIEW_SM_DISPATCH, EveryLocalActionInEveryStateGivesItsStateAndLine)
{
    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        for (const auto& expected : EXPECTED)
        {
            const auto outcome = local_outcome (expected, state);

            if (! outcome.has_value())
                continue;

            SCOPED_TRACE (juce::String (STATE_NAMES[static_cast<size_t> (state)]) + " x " + expected.name);
            APP_CONTEXT_T context;
            context.current_state = state;
            test::LOG_CAPTURE_T log;

            dispatch_trigger (expected.name, &context);

            EXPECT_EQ (context.current_state.load(), outcome->state);
            EXPECT_EQ (joined (log.lines()), outcome->line);
        }
    }
}

TEST (VIEW_SM_DISPATCH, ContinueIsBlockedUntilBothAgreementsAreGiven)
{
    APP_CONTEXT_T context;
    context.current_state = ONBOARDING_AGREEMENTS;
    test::LOG_CAPTURE_T log;

    dispatch_trigger ("continue_to_signin_button_click", &context);
    EXPECT_EQ (context.current_state.load(), ONBOARDING_AGREEMENTS);

    dispatch_trigger ("accept_privacy_toggle_click", &context);
    dispatch_trigger ("continue_to_signin_button_click", &context);
    EXPECT_EQ (context.current_state.load(), ONBOARDING_AGREEMENTS);

    dispatch_trigger ("accept_privacy_toggle_click", &context);
    dispatch_trigger ("accept_terms_toggle_click", &context);
    dispatch_trigger ("continue_to_signin_button_click", &context);
    EXPECT_EQ (context.current_state.load(), ONBOARDING_AGREEMENTS);

    dispatch_trigger ("accept_privacy_toggle_click", &context);
    dispatch_trigger ("continue_to_signin_button_click", &context);
    EXPECT_EQ (context.current_state.load(), ONBOARDING_SIGN_IN_EMAIL);

    const auto blocked = CONTINUE_BLOCKED.toRawUTF8();
    EXPECT_EQ (joined (log.lines()),
               joined (lines_of ({ blocked,
                           "[VIEW_SM] agreed_to_privacy=true",
                           blocked,
                           "[VIEW_SM] agreed_to_privacy=false",
                           "[VIEW_SM] agreed_to_terms=true",
                           blocked,
                           "[VIEW_SM] agreed_to_privacy=true",
                           "[VIEW_SM] continue -> ONBOARDING_SIGN_IN_EMAIL" })));

    // With both agreements given, continue leads to the e-mail screen from any state.
    context.current_state = MAIN_VIEW;
    dispatch_trigger ("continue_to_signin_button_click", &context);
    EXPECT_EQ (context.current_state.load(), ONBOARDING_SIGN_IN_EMAIL);
}

TEST (VIEW_SM_DISPATCH, TogglesFlipEachTimeAndSurviveTheWayBackToWelcome)
{
    APP_CONTEXT_T context;
    context.current_state = ONBOARDING_AGREEMENTS;
    test::LOG_CAPTURE_T log;

    dispatch_trigger ("accept_privacy_toggle_click", &context);
    dispatch_trigger ("accept_privacy_toggle_click", &context);
    EXPECT_FALSE (context.agreed_to_privacy.load());

    dispatch_trigger ("accept_terms_toggle_click", &context);
    dispatch_trigger ("accept_terms_toggle_click", &context);
    dispatch_trigger ("accept_terms_toggle_click", &context);
    EXPECT_TRUE (context.agreed_to_terms.load());
    EXPECT_EQ (context.current_state.load(), ONBOARDING_AGREEMENTS);

    dispatch_trigger ("back_to_welcome_button_click", &context);
    EXPECT_EQ (context.current_state.load(), ONBOARDING_WELCOME);
    EXPECT_TRUE (context.agreed_to_terms.load());

    EXPECT_EQ (joined (log.lines()),
               joined (lines_of ({ "[VIEW_SM] agreed_to_privacy=true",
                           "[VIEW_SM] agreed_to_privacy=false",
                           "[VIEW_SM] agreed_to_terms=true",
                           "[VIEW_SM] agreed_to_terms=false",
                           "[VIEW_SM] agreed_to_terms=true",
                           "[VIEW_SM] back_to_welcome" })));
}

TEST (VIEW_SM_DISPATCH, UnknownOrWronglyCasedTriggerIsLoggedAndIgnored)
{
    for (const auto* name : { "Mixer_button_click", "MIXER_BUTTON_CLICK", "mixer_button_click ", "mixer", "" })
    {
        SCOPED_TRACE (name);
        APP_CONTEXT_T context;
        test::LOG_CAPTURE_T log;

        dispatch_trigger (name, &context);

        EXPECT_EQ (context.current_state.load(), MAIN_VIEW);
        EXPECT_EQ (joined (log.lines()), juce::String ("[VIEW_SM] unknown trigger: ") + name);
    }
}

TEST (VIEW_SM_DISPATCH, StateOutsideTheTableChangesNothingSilently)
{
    for (const auto state : { -1, 10, 11, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
    {
        SCOPED_TRACE (state);
        APP_CONTEXT_T context;
        context.current_state = state;
        test::LOG_CAPTURE_T log;

        dispatch_trigger ("accept_privacy_toggle_click", &context);
        dispatch_trigger ("back_to_welcome_button_click", &context);
        dispatch_trigger ("window_mvp_click", &context);

        EXPECT_EQ (context.current_state.load(), state);
        EXPECT_FALSE (context.agreed_to_privacy.load());
        EXPECT_EQ (joined (log.lines()), "");
    }
}
} // namespace sonvella
