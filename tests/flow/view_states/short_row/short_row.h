// A fixture of the transition table's row check: a row that leaves out the next state of one
// current state. The test flow.transition_table_refuses_short_row compiles it and expects the
// row check's message.
#include "flow/view_states/transition_row.h"

namespace sonvella
{
constexpr auto SHORT_ROW = trigger_row<4> (0, nullptr, 0, 1, 2);
} // namespace sonvella
