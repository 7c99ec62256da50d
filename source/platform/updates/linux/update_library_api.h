// The C interface of the update library the updater drives, as this program's own Linux library
// (update_library/) implements it. Code includes it as "update_library_api.h" from the folder of
// its platform; on Windows that header brings in the installed library's own.
#pragma once

extern "C"
{
    // Callbacks the library calls when a check ends or the program must act; no arguments.
    typedef void (*update_library_callback_t)();
    // Asked before the library would close the program to install an update: 1 yes, 0 not now.
    typedef int (*update_library_can_shutdown_callback_t)();

    // Every function copies the strings it is given; the caller may free them on return.

    // The PEM public key that update packages are checked against. 1 when accepted, 0 when the text is
    // not a PEM public key (no key is kept then).
    int win_sparkle_set_dsa_pub_pem (const char* dsa_pub_pem);

    // The address of the appcast, NUL-terminated UTF-8.
    void win_sparkle_set_appcast_url (const char* url);

    // Company, program name and the running version; the version is what the appcast is compared with.
    void win_sparkle_set_app_details (const wchar_t* company_name, const wchar_t* app_name, const wchar_t* app_version);

    void win_sparkle_set_did_find_update_callback (update_library_callback_t callback);
    void win_sparkle_set_did_not_find_update_callback (update_library_callback_t callback);
    void win_sparkle_set_error_callback (update_library_callback_t callback);
    void win_sparkle_set_update_skipped_callback (update_library_callback_t callback);
    void win_sparkle_set_update_cancelled_callback (update_library_callback_t callback);
    void win_sparkle_set_can_shutdown_callback (update_library_can_shutdown_callback_t callback);
    void win_sparkle_set_shutdown_request_callback (update_library_callback_t callback);

    // Starts the library once the settings above are made.
    void win_sparkle_init();

    // Starts a check in the background that shows its result in the library's own window. Returns at once.
    void win_sparkle_check_update_with_ui();

    // Stops a running check, waiting for it, and closes the library's window. Safe to call twice.
    void win_sparkle_cleanup();
}
