// A look inside the menu bar model for tests: the audio settings window it keeps, if any.
#pragma once

#include "platform/menus/main_menu_bar.h"

namespace sonvella::test
{
struct MAIN_MENU_BAR_ACCESS_T
{
    static juce::Component* audio_settings_window (const MAIN_MENU_BAR_T& model) { return model.audio_settings_window.get(); }
};
} // namespace sonvella::test
