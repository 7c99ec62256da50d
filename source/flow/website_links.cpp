/*
 * Actions that open pages of the product website and return KEEP_NEXT_STATE, so the table's row
 * alone sets the next view. Only the waiting-list action logs, naming the host.
 */
#include "flow/website_links.h"

#include "base/log/file_log.h"
#include "platform/browser/website.h"

namespace sonvella
{
int32_t on_join_waitlist (int32_t, APP_CONTEXT_T*)
{
    log_line ("[VIEW_SM] join_waitlist -> opening " + website_host_name());
    open_website_page ({});
    return KEEP_NEXT_STATE;
}

int32_t on_open_privacy_link (int32_t, APP_CONTEXT_T*)
{
    open_website_page ("/privacy");
    return KEEP_NEXT_STATE;
}

int32_t on_open_terms_link (int32_t, APP_CONTEXT_T*)
{
    open_website_page ("/support");
    return KEEP_NEXT_STATE;
}
} // namespace sonvella
