// The Linux update library: the C functions of update_library_api.h. It checks the appcast
// for a newer release and shows the result in a window of its own; it downloads nothing but the
// appcast and installs nothing, so it never calls the skipped, cancelled, can-shutdown or
// shutdown-request callbacks (they are kept, as the interface expects them to be set).
#include "update_library_api.h"

#include <algorithm>

#include "platform/updates/linux/update_library/update_library_t.h"

namespace sonvella
{
namespace
{
std::string copy_of (const char* text)
{
    return text != nullptr ? std::string (text) : std::string();
}

std::wstring copy_of (const wchar_t* text)
{
    return text != nullptr ? std::wstring (text) : std::wstring();
}

// Never destroyed: a check's thread or a posted message may still reach it while the process ends.
UPDATE_LIBRARY_T& library()
{
    static auto* const instance = new UPDATE_LIBRARY_T();
    return *instance;
}
} // namespace

int UPDATE_LIBRARY_STATE_T::call_count (const std::string& name) const
{
    return (int) std::count (calls.begin(), calls.end(), name);
}

UPDATE_LIBRARY_STATE_T update_library_state()
{
    return library().snapshot();
}
} // namespace sonvella

using sonvella::library;
using sonvella::UPDATE_LIBRARY_STATE_T;

int win_sparkle_set_dsa_pub_pem (const char* dsa_pub_pem)
{
    library().record ("win_sparkle_set_dsa_pub_pem");
    return library().set_key (dsa_pub_pem) ? 1 : 0;
}

void win_sparkle_set_appcast_url (const char* url)
{
    library().record ("win_sparkle_set_appcast_url");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.appcast_url = sonvella::copy_of (url); });
}

void win_sparkle_set_app_details (const wchar_t* company_name, const wchar_t* app_name, const wchar_t* app_version)
{
    library().record ("win_sparkle_set_app_details");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) {
        s.company_name = sonvella::copy_of (company_name);
        s.app_name = sonvella::copy_of (app_name);
        s.app_version = sonvella::copy_of (app_version);
    });
}

void win_sparkle_set_did_find_update_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_did_find_update_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.did_find_update = callback; });
}

void win_sparkle_set_did_not_find_update_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_did_not_find_update_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.did_not_find_update = callback; });
}

void win_sparkle_set_error_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_error_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.error = callback; });
}

void win_sparkle_set_update_skipped_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_update_skipped_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.update_skipped = callback; });
}

void win_sparkle_set_update_cancelled_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_update_cancelled_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.update_cancelled = callback; });
}

void win_sparkle_set_can_shutdown_callback (update_library_can_shutdown_callback_t callback)
{
    library().record ("win_sparkle_set_can_shutdown_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.can_shutdown = callback; });
}

void win_sparkle_set_shutdown_request_callback (update_library_callback_t callback)
{
    library().record ("win_sparkle_set_shutdown_request_callback");
    library().change ([&] (UPDATE_LIBRARY_STATE_T& s) { s.shutdown_request = callback; });
}

void win_sparkle_init()
{
    library().record ("win_sparkle_init");
    library().change ([] (UPDATE_LIBRARY_STATE_T& s) { s.initialised = true; });
}

void win_sparkle_check_update_with_ui()
{
    library().record ("win_sparkle_check_update_with_ui");
    library().check();
}

void win_sparkle_cleanup()
{
    library().record ("win_sparkle_cleanup");
    library().cleanup();
}
