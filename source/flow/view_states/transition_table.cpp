/*
 * Builds the view state machine's whole transition table at compile time from a list kept one row
 * per trigger, and serves look-ups into it. BY_TRIGGER gives each trigger its action and its next
 * state for each of the ten states. build_transitions turns that list into the state-major array
 * whose row for state s and trigger t sits at s × VIEW_TRIGGER_COUNT + t. Static assertions check
 * the list's length and order, and each built row's place and next state, so a malformed table
 * does not compile. find_transition is the only run-time part: it computes the row, checks it
 * against the table and returns a pointer into the constant array.
 */
#include "flow/view_states/transition_table.h"

#include "flow/signin/email_signin.h"
#include "flow/signin/google_signin.h"
#include "flow/view_states/transition_row.h"
#include "flow/view_states/view_sm_actions.h"

namespace sonvella
{
namespace
{
// Fixes the width at VIEW_STATE_COUNT, so trigger_row's static_assert rejects a row with more or
// fewer next states than there are view states.
template <typename... NEXT_STATES>
constexpr TRIGGER_ROW_T<VIEW_STATE_COUNT> row (VIEW_TRIGGER_E trigger, VIEW_SM_ACTION action, NEXT_STATES... next_state)
{
    return trigger_row<VIEW_STATE_COUNT> (trigger, action, next_state...);
}

// One row per trigger, in trigger order: its action in every state, and the next state for the
// current states 0 ... 9. Each row's width, the order and the table's length are checked, so no
// trigger can be left without an action and no state without its next one.
constexpr TRIGGER_ROW_T<VIEW_STATE_COUNT> BY_TRIGGER[] {
    // Rows reading 0 … 9 leave the view where it is; the rest move a few states, e.g. the back
    // button sends states 1, 7, 8 and 9 to 0, and the arranger button moves state 0 to 8.
    row (accept_privacy_toggle_click, &on_accept_privacy, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (accept_terms_toggle_click, &on_accept_terms, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (arranger_button_click, &on_other_trigger, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (back_button_click, &on_other_trigger, 0, 0, 2, 3, 4, 5, 6, 0, 0, 0),
    row (back_to_welcome_button_click, &on_back_to_welcome, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (bpm_numberbox_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (code_text_input_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (continue_to_signin_button_click, &on_continue, 0, 1, 2, 4, 4, 5, 6, 7, 8, 9),
    row (email_text_input_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (fix_bpm_toggle_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (fix_timesig_toggle_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (get_started_button_click, &on_get_started, 0, 1, 3, 3, 4, 5, 6, 7, 8, 9),
    row (google_signin_button_click, &on_google_signin, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (join_waitlist_button_click, &on_join_waitlist, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (metronome_toggle_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (midi_analyzer_button_click, &on_other_trigger, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (midianalyzerfull_mvp_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (mixer_button_click, &on_other_trigger, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (mixer_mvp_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (open_privacy_link_button_click, &on_open_privacy_link, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (open_terms_link_button_click, &on_open_terms_link, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (play_button_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (record_button_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (recordings_button_click, &on_other_trigger, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (resend_code_button_click, &on_resend_code, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (send_code_button_click, &on_send_code, 0, 1, 2, 3, 5, 5, 6, 7, 8, 9),
    row (stop_button_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (time_signature_dropdown_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (transport_mvp_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
    row (verify_code_button_click, &on_verify_code, 0, 1, 2, 3, 4, 0, 6, 7, 8, 9),
    row (window_mvp_click, &on_other_trigger, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
};

// Together with the order check below, this makes BY_TRIGGER[t] the row of trigger t, which
// build_transitions relies on when it indexes by trigger.
static_assert (std::size (BY_TRIGGER) == VIEW_TRIGGER_COUNT);

constexpr bool rows_are_in_trigger_order()
{
    // Fails when any row's trigger differs from its position, e.g. two rows written in swapped
    // order.
    for (int32_t trigger = 0; trigger < VIEW_TRIGGER_COUNT; ++trigger)
        if (BY_TRIGGER[static_cast<size_t> (trigger)].trigger != trigger)
            return false;

    return true;
}

static_assert (rows_are_in_trigger_order());

// Worked example: with 31 triggers, state 2 and trigger 12 (the Google button) land at row 2 × 31
// + 12 = 74, whose next state is 2.
constexpr std::array<VIEW_SM_TRANSITION_T, TRANSITION_ROW_COUNT> build_transitions()
{
    // Value-initialised so the array can be built in a constant expression; every element is
    // overwritten by the loops below.
    std::array<VIEW_SM_TRANSITION_T, TRANSITION_ROW_COUNT> rows {};

    for (int32_t state = 0; state < VIEW_STATE_COUNT; ++state)
    {
        for (int32_t trigger = 0; trigger < VIEW_TRIGGER_COUNT; ++trigger)
        {
            const auto& by_trigger = BY_TRIGGER[static_cast<size_t> (trigger)];
            rows[static_cast<size_t> (state) * VIEW_TRIGGER_COUNT + static_cast<size_t> (trigger)] = {
                state, trigger, by_trigger.action, by_trigger.next_state[static_cast<size_t> (state)]
            };
        }
    }

    return rows;
}

// Checks that each row sits at the index its state and trigger compute to and names a real next
// state, so a table that would misroute a look-up cannot compile.
constexpr bool every_row_is_valid (const std::array<VIEW_SM_TRANSITION_T, TRANSITION_ROW_COUNT>& rows)
{
    for (size_t row = 0; row < rows.size(); ++row)
    {
        const auto& transition = rows[row];

        if (static_cast<size_t> (transition.state) * VIEW_TRIGGER_COUNT + static_cast<size_t> (transition.trigger) != row
            || transition.next_state < 0
            || transition.next_state >= VIEW_STATE_COUNT)
            return false;
    }

    return true;
}

constexpr auto TRANSITIONS = build_transitions();

static_assert (every_row_is_valid (TRANSITIONS));
} // namespace

// A constant expression, so the table is initialised before any code runs.
const std::array<VIEW_SM_TRANSITION_T, TRANSITION_ROW_COUNT> VIEW_SM_TRANSITIONS = TRANSITIONS;

// Only the computed row number is checked against the table; e.g. state -1 with trigger 5 gives
// row -26 and so nullptr.
const VIEW_SM_TRANSITION_T* find_transition (int32_t state, int32_t trigger)
{
    // Widened, so that no state value can overflow the row number.
    const auto row = static_cast<int64_t> (state) * VIEW_TRIGGER_COUNT + trigger;

    if (row < 0 || row >= TRANSITION_ROW_COUNT)
        return nullptr;

    // The pointer refers into the constant table, which lives for the whole run.
    return &VIEW_SM_TRANSITIONS[static_cast<size_t> (row)];
}
} // namespace sonvella
