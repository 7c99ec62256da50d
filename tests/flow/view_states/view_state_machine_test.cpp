/*
 * Tests of the view state machine: the names of states and triggers, the transition table, and
 * what dispatch_trigger does to a fresh APP_CONTEXT_T. Each test makes its own context and
 * LOG_CAPTURE_T, so only the lines written by the dispatches after the capture starts are
 * compared, and any earlier state never leaks between cases. PLAIN_MOVES lists the navigation
 * moves and is_plain_move lets the sweep over every state and trigger pair skip them. Together,
 * the two dispatch tests cover every log-only trigger in every state exactly once: one checks the
 * moves, the other checks the pairs that stay put.
 */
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

#include <limits>
#include <string>
#include <vector>

namespace sonvella
{
namespace
{
// A trigger that moves the view from one state to another, and the line it writes.
struct MOVE_T
{
    // View state values: the state set before the dispatch and the one expected after it.
    int32_t from;
    const char* trigger;
    int32_t to;
    // The whole log the dispatch must write, compared as one joined string, so a second or missing
    // line also fails.
    const char* line;
};

// Every move the plain triggers (those whose action only logs) make: the main view's navigation
// and the way back from each view it leads to.
const std::vector<MOVE_T> PLAIN_MOVES {
    { MAIN_VIEW, "mixer_button_click", MIXER_VIEW, "[VIEW_SM] trigger=mixer_button_click" },
    { MAIN_VIEW, "arranger_button_click", ARRANGER_VIEW, "[VIEW_SM] trigger=arranger_button_click" },
    { MAIN_VIEW, "recordings_button_click", RECORDINGS_VIEW, "[VIEW_SM] trigger=recordings_button_click" },
    { MAIN_VIEW, "midi_analyzer_button_click", MIDI_FULL_VIEW, "[VIEW_SM] trigger=midi_analyzer_button_click" },
    { MIDI_FULL_VIEW, "back_button_click", MAIN_VIEW, "[VIEW_SM] trigger=back_button_click" },
    { MIXER_VIEW, "back_button_click", MAIN_VIEW, "[VIEW_SM] trigger=back_button_click" },
    { ARRANGER_VIEW, "back_button_click", MAIN_VIEW, "[VIEW_SM] trigger=back_button_click" },
    { RECORDINGS_VIEW, "back_button_click", MAIN_VIEW, "[VIEW_SM] trigger=back_button_click" },
};

// Linear search over PLAIN_MOVES; the trigger is compared by exact name, so it must match the
// spelling used in the list.
bool is_plain_move (int32_t state, const juce::String& trigger)
{
    for (const auto& move : PLAIN_MOVES)
        if (move.from == state && trigger == move.trigger)
            return true;

    return false;
}

// Built with fromUTF8 because the text holds bytes beyond ASCII; a plain constructor could read
// them differently and the comparison with the logged line would fail.
const juce::String CONTINUE_BLOCKED =
    juce::String::fromUTF8 ("[VIEW_SM] continue blocked \xe2\x80\x94 privacy + terms required");

// Joining with newlines makes one EXPECT_EQ check order, count and text of the lines at once, and
// a failure prints the full sequence.
juce::String joined (const juce::StringArray& lines)
{
    return lines.joinIntoString ("\n");
}

// Each entry goes through fromUTF8, so a raw UTF-8 pointer such as CONTINUE_BLOCKED's comes back
// as the same text.
juce::StringArray lines_of (std::initializer_list<const char*> lines)
{
    juce::StringArray result;

    for (const auto* line : lines)
        result.add (juce::String::fromUTF8 (line));

    return result;
}
} // namespace

// Every state in range must parse back to its own value. Out of range, the name is "unknown", and
// parsing is exact: wrong case, extra spaces, a partial name or "unknown" itself give no value.
TEST (VIEW_SM_NAMES, StateNamesRoundTripExactly)
{
    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        const auto name = view_state_name (state);
        ASSERT_TRUE (view_state_from_name (name).has_value()) << name;
        EXPECT_EQ (*view_state_from_name (name), state);
    }

    // The values the context and the design's order rely on, at both ends of the list.
    EXPECT_EQ (view_state_name (0), "MAIN_VIEW");
    EXPECT_EQ (view_state_name (9), "RECORDINGS_VIEW");

    // Ten is the first value past the last state, which the loop above bounds by VIEW_STATE_COUNT.
    for (const auto state : { -1, 10, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
        EXPECT_EQ (view_state_name (state), "unknown") << state;

    for (const auto* text : { "main_view", "Main_View", "MAIN_VIEW ", " MAIN_VIEW", "MAIN", "unknown", "" })
        EXPECT_FALSE (view_state_from_name (text).has_value()) << text;
}

// Besides the round trip, each name must sort strictly after the one before it, compared as
// std::string bytes. So triggers 0 to 30 are in ascending byte order with no duplicates.
TEST (VIEW_SM_NAMES, TriggerNamesRoundTripInByteOrder)
{
    for (int32_t trigger = 0; trigger < VIEW_TRIGGER_COUNT; ++trigger)
    {
        const auto name = trigger_name (trigger);
        ASSERT_TRUE (trigger_from_name (name).has_value()) << name;
        EXPECT_EQ (*trigger_from_name (name), trigger);

        if (trigger > 0)
        {
            EXPECT_LT (trigger_name (trigger - 1).toStdString(), name.toStdString());
        }
    }

    EXPECT_EQ (trigger_name (0), "accept_privacy_toggle_click");
    EXPECT_EQ (trigger_name (30), "window_mvp_click");

    // Thirty-one is the first value past the last trigger name checked above.
    for (const auto trigger : { -1, 31, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
        EXPECT_EQ (trigger_name (trigger), "unknown") << trigger;

    for (const auto* text : { "Play_button_click", "PLAY_BUTTON_CLICK", "play_button_click ", "play_button",
                              "play-button-click", "unknown", "" })
        EXPECT_FALSE (trigger_from_name (text).has_value()) << text;
}

// Every in-range pair must have a row that names that same pair and has an action. Each
// out-of-range case pairs a bad state with a valid trigger, so the null comes from the state
// alone.
TEST (VIEW_SM_TABLE, EveryPairHasItsRowAndNothingOutsideHasOne)
{
    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        for (int32_t trigger = 0; trigger < VIEW_TRIGGER_COUNT; ++trigger)
        {
            const auto* row = find_transition (state, trigger);
            ASSERT_NE (row, nullptr) << state << " x " << trigger;
            EXPECT_EQ (row->state, state);
            EXPECT_EQ (row->trigger, trigger);
            EXPECT_NE (row->action, nullptr);
        }
    }

    constexpr auto lowest = std::numeric_limits<int32_t>::min();
    constexpr auto highest = std::numeric_limits<int32_t>::max();

    // Each bad state is paired with trigger 0 or 30, the ends of the valid range.
    for (const auto& [state, trigger] : std::initializer_list<std::pair<int32_t, int32_t>> {
             { -1, 30 }, { 10, 0 }, { lowest, 30 }, { highest, 0 } })
        EXPECT_EQ (find_transition (state, trigger), nullptr) << state << " x " << trigger;
}

TEST (VIEW_SM_DISPATCH, TriggersThatMoveTheViewLeadWhereTheyShould)
{
    // Starts from the eight plain moves and adds two onboarding moves for each of the ten states,
    // 28 cases in all.
    std::vector<MOVE_T> moves (PLAIN_MOVES);

    // The onboarding steps that need no backend, from wherever they are sent.
    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        moves.push_back ({ state, "get_started_button_click", ONBOARDING_AGREEMENTS, "[VIEW_SM] get_started -> ONBOARDING_AGREEMENTS" });
        moves.push_back ({ state, "back_to_welcome_button_click", ONBOARDING_WELCOME, "[VIEW_SM] back_to_welcome" });
    }

    for (const auto& move : moves)
    {
        SCOPED_TRACE (view_state_name (move.from) + " x " + move.trigger);
        APP_CONTEXT_T context;
        context.current_state = move.from;
        test::LOG_CAPTURE_T log;

        dispatch_trigger (move.trigger, &context);

        EXPECT_EQ (context.current_state.load(), move.to);
        EXPECT_EQ (joined (log.lines()), move.line);
    }
}

// Every trigger whose action only logs, sent in every state where it is no move: it writes its
// line and the view stays where it is.
TEST (VIEW_SM_DISPATCH, EveryOtherPlainTriggerLeavesTheStateAlone)
{
    int stays = 0;

    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        for (int32_t trigger = 0; trigger < VIEW_TRIGGER_COUNT; ++trigger)
        {
            const auto name = trigger_name (trigger);

            // Dereferencing without a null check relies on both values being in range, which the
            // table test proves. It skips triggers with actions of their own and the pairs that
            // are plain moves.
            if (find_transition (state, trigger)->action != &on_other_trigger || is_plain_move (state, name))
                continue;

            SCOPED_TRACE (view_state_name (state) + " x " + name);
            APP_CONTEXT_T context;
            context.current_state = state;
            test::LOG_CAPTURE_T log;

            dispatch_trigger (name, &context);

            EXPECT_EQ (context.current_state.load(), state);
            EXPECT_EQ (joined (log.lines()), "[VIEW_SM] trigger=" + name);
            // With ten states and nineteen log-only triggers, 190 pairs less the eight plain moves
            // gives 182 expected stays.
            ++stays;
        }
    }

    // Nineteen triggers only log; the other twelve do something of their own.
    EXPECT_EQ (stays, VIEW_STATE_COUNT * 19 - static_cast<int> (PLAIN_MOVES.size()));

    // The agreement boxes only note the agreement, wherever they are used.
    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        // A fresh context starts with both agreements false, so one click of each toggle turns
        // both true.
        APP_CONTEXT_T context;
        context.current_state = state;
        dispatch_trigger ("accept_privacy_toggle_click", &context);
        dispatch_trigger ("accept_terms_toggle_click", &context);
        EXPECT_EQ (context.current_state.load(), state);
        EXPECT_TRUE (context.agreed_to_privacy.load() && context.agreed_to_terms.load());
    }
}

// Traced: continue with neither agreement is blocked; with privacy only, blocked; the next privacy
// click turns it off again while terms turns on, blocked; privacy back on gives both, and continue
// moves.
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

    // Taking the UTF-8 pointer lets the blocked line go through lines_of with the plain literals.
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
    // The check depends only on the two agreement flags, not on the current state, so MAIN_VIEW
    // moves too.
    dispatch_trigger ("continue_to_signin_button_click", &context);
    EXPECT_EQ (context.current_state.load(), ONBOARDING_SIGN_IN_EMAIL);
}

// Privacy flipped twice ends false and terms flipped three times ends true; going back to welcome
// does not reset either flag.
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

// A fresh context starts in MAIN_VIEW. A name that does not match exactly is logged after the
// "unknown trigger" prefix, and the state stays the same; the empty name leaves just the prefix.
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

// Outside the table, even triggers that act from every state do nothing: no move, no toggle and no
// log line. Eleven is included as a second value past the end.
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
