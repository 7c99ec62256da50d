// The shape of a state-machine action: what runs when a trigger is dispatched, and how its
// result combines with the next state of the transition table.
#pragma once

#include <cstdint>

namespace sonvella
{
class APP_CONTEXT_T;

// Called with the trigger's index and the context. Returns a VIEW_STATE_E value, which replaces
// the table's next state, or KEEP_NEXT_STATE, which leaves the table's next state in force.
using VIEW_SM_ACTION = int32_t (*) (int32_t trigger, APP_CONTEXT_T* context);

// A value that no view state has (view_state_machine.cpp checks), so no state can be taken for it.
inline constexpr int32_t KEEP_NEXT_STATE = -1;
} // namespace sonvella
