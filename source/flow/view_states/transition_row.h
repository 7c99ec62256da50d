// One trigger's line of the transition table as it is written: the trigger, its action and the
// next state for each current state, given in a call whose number of states is checked when it
// compiles, so a line cannot leave a state out (or name one too many) unnoticed.
#pragma once

#include "flow/view_states/view_sm_action.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sonvella
{
template <std::size_t STATE_COUNT>
struct TRIGGER_ROW_T
{
    int32_t trigger;
    VIEW_SM_ACTION action;
    // Indexed by the current state.
    std::array<int32_t, STATE_COUNT> next_state;
};

// The line of `trigger`, whose action is `action`: next_state[s] is the state after current state s.
template <std::size_t STATE_COUNT, typename... NEXT_STATES>
constexpr TRIGGER_ROW_T<STATE_COUNT> trigger_row (int32_t trigger, VIEW_SM_ACTION action, NEXT_STATES... next_state)
{
    static_assert (sizeof...(NEXT_STATES) == STATE_COUNT, "a trigger's row names the next state for each current state");
    return { trigger, action, { static_cast<int32_t> (next_state)... } };
}
} // namespace sonvella
