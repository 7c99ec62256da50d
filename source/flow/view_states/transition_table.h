// The view state machine's constant transition table: one row for every pair of view state and
// trigger, in state-major order, so that the row of (state, trigger) is state × 31 + trigger.
#pragma once

#include "flow/view_states/view_sm_action.h"
#include "flow/view_states/view_state.h"
#include "flow/view_states/view_trigger.h"

#include <array>
#include <cstdint>

namespace sonvella
{
struct VIEW_SM_TRANSITION_T
{
    int32_t state;
    int32_t trigger;
    // Runs before the state changes; every row has one.
    VIEW_SM_ACTION action;
    // The state after the row, unless the action returns another.
    int32_t next_state;
};

inline constexpr int32_t TRANSITION_ROW_COUNT = VIEW_STATE_COUNT * VIEW_TRIGGER_COUNT;

extern const std::array<VIEW_SM_TRANSITION_T, TRANSITION_ROW_COUNT> VIEW_SM_TRANSITIONS;

// The row of (state, trigger), or nullptr when state × 31 + trigger lies outside the table.
const VIEW_SM_TRANSITION_T* find_transition (int32_t state, int32_t trigger);
} // namespace sonvella
