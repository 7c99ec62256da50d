/*
 * Sets the update library up once, in the constructor. The key, the appcast address, the program
 * details and the callbacks are all set before win_sparkle_init. The initialised flag then gates
 * checks and decides whether the destructor cleans up.
 */
#include "platform/updates/updater_win.h"

#include "base/app_constants.h"
#include "base/log/file_log.h"
#include "base/named_resource.h"
#include "platform/updates/updater_callbacks.h"
#include "update_library_api.h"

#include <juce_core/juce_core.h>

#include <string>

namespace sonvella
{
UPDATER_WIN_T::UPDATER_WIN_T()
{
    initialised = false;

    // The library copies every string, so these may go when the constructor returns.
    const std::wstring version (juce::String (APP_VERSION).toWideCharPointer());

    int key_size = 0;
    const auto* key_data = get_named_resource ("DSAPub_pem", key_size);
    // A missing resource gives an empty string, which is not a PEM public key, so the library
    // keeps no key.
    const auto key = key_data != nullptr ? std::string (key_data, (size_t) key_size) : std::string();

    const auto appcast_url = juce::String (WEBSITE_URL) + "/appcast.xml";

    win_sparkle_set_dsa_pub_pem (key.c_str());
    win_sparkle_set_appcast_url (appcast_url.toRawUTF8());
    win_sparkle_set_app_details (L"Sonvella", L"Sonvella", version.c_str());
    win_sparkle_set_did_find_update_callback (updater_did_find_update);
    win_sparkle_set_did_not_find_update_callback (updater_did_not_find_update);
    win_sparkle_set_error_callback (updater_error);
    win_sparkle_set_update_skipped_callback (updater_update_skipped);
    win_sparkle_set_update_cancelled_callback (updater_update_cancelled);
    win_sparkle_set_can_shutdown_callback (updater_can_shutdown);
    win_sparkle_set_shutdown_request_callback (updater_shutdown_request);
    win_sparkle_init();

    // Set only after win_sparkle_init, so is_initialised() turns true only for a library that was
    // started.
    initialised = true;
    log_line ("[winsparkle] initialised + DSA pub key set + callbacks wired, appcast: " + appcast_url
              + " current_version=" + APP_VERSION);
}

UPDATER_WIN_T::~UPDATER_WIN_T()
{
    // Cleanup runs only when init ran. win_sparkle_cleanup stops a running check and waits for it,
    // so destroying the updater can block.
    if (initialised)
        win_sparkle_cleanup();
}

void UPDATER_WIN_T::check_for_updates_with_ui()
{
    if (initialised)
        win_sparkle_check_update_with_ui();
}

bool UPDATER_WIN_T::is_initialised()
{
    return initialised;
}

std::unique_ptr<UPDATER_INTERFACE_T> create_updater()
{
    return std::make_unique<UPDATER_WIN_T>();
}
} // namespace sonvella
