// The state-machine actions that open pages of the product website: the waiting list, the privacy
// page and the terms (support) page. None sends a request or changes the view.
#pragma once

#include "flow/view_states/view_sm_action.h"

namespace sonvella
{
int32_t on_join_waitlist (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_open_privacy_link (int32_t trigger, APP_CONTEXT_T* context);
int32_t on_open_terms_link (int32_t trigger, APP_CONTEXT_T* context);
} // namespace sonvella
