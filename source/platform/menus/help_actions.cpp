/*
 * Backs the Help menu's update and About items, keeping each text or option set in its own
 * function apart from the showing. Alerts are shown asynchronously with no callback, so nothing
 * waits for or reads the answer.
 */
#include "platform/menus/help_actions.h"

#include "base/app_constants.h"
#include "platform/alerts/ok_alert.h"
#include "platform/updates/updater_interface.h"

namespace sonvella
{
juce::String application_version()
{
    if (auto* application = juce::JUCEApplication::getInstance())
        return application->getApplicationVersion();

    return {};
}

// Declines both a missing updater and one not yet initialised, so the menu never starts a check
// the updater cannot run.
bool start_update_check (UPDATER_INTERFACE_T* updater)
{
    if (updater == nullptr || ! updater->is_initialised())
        return false;

    updater->check_for_updates_with_ui();
    return true;
}

void check_for_updates_from_menu()
{
    // Any declined check falls back to the notice that auto-update is unavailable.
    if (! start_update_check (get_updater()))
        juce::AlertWindow::showAsync (updates_notice_options(), nullptr);
}

juce::MessageBoxOptions updates_notice_options()
{
    return ok_alert_options (juce::MessageBoxIconType::InfoIcon, "Updates", "Auto-update is not available in this build.");
}

juce::String about_box_message()
{
    // With a reported version of 1.2 the second line reads "Version 1.2"; with no application
    // object it reads just "Version ".
    return "Sonvella\nVersion " + application_version() + "\n\nReal-time music intelligence.\n" + WEBSITE_URL;
}

juce::MessageBoxOptions about_box_options()
{
    return ok_alert_options (juce::MessageBoxIconType::InfoIcon, "About Sonvella", about_box_message());
}

void show_about_box()
{
    juce::AlertWindow::showAsync (about_box_options(), nullptr);
}
} // namespace sonvella
