// What the Help menu does besides opening pages: the update check and the About box, with the
// texts they show kept apart from the showing.
#pragma once

#include "platform/updates/updater_interface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
// The version the JUCE application object reports; empty when there is no application object.
juce::String application_version();

// Hands an update check to the updater when it exists and is set up; false when it did not.
bool start_update_check (UPDATER_INTERFACE_T* updater);

// Starts a check with the process-wide updater, or shows the "Updates" notice without waiting.
void check_for_updates_from_menu();

// The "Updates" notice shown when no check can be made.
juce::MessageBoxOptions updates_notice_options();

// The About box: product name, version line, an empty line, the tag line and the website.
juce::String about_box_message();
juce::MessageBoxOptions about_box_options();

// Shows the About box without waiting.
void show_about_box();
} // namespace sonvella
