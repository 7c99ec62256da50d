// The stand-alone window's menu bar: the Audio menu (audio settings window) and the Help menu
// (update check, About box, website, version). One process-wide instance.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace sonvella
{
// Item ids of the two menus.
enum MENU_ITEM_E : int
{
    MENU_ITEM_AUDIO_SETTINGS = 1,
    MENU_ITEM_CHECK_FOR_UPDATES = 2,
    MENU_ITEM_ABOUT = 3,
    MENU_ITEM_VISIT_WEBSITE = 4,
    MENU_ITEM_VERSION = 5
};

class MAIN_MENU_BAR_T : public juce::MenuBarModel
{
public:
    MAIN_MENU_BAR_T() = default;
    ~MAIN_MENU_BAR_T() override;

    // "Audio" and "Help".
    juce::StringArray getMenuBarNames() override;

    // The Audio menu for index 0, the Help menu for index 1, an empty menu otherwise.
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    // Acts on the item id alone; unknown ids and the version item do nothing.
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    void show_audio_settings_window();

    // The audio settings window, made at the first "Audio Settings..." and kept until this model goes.
    std::unique_ptr<juce::Component> audio_settings_window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MAIN_MENU_BAR_T)
};

// The process-wide model, created if there is none. The caller does not own it.
MAIN_MENU_BAR_T* get_main_menu_bar();

// Destroys the process-wide model (and its audio settings window); the next get makes a new one.
// A window still showing the model as its menu bar loses that menu bar first.
void release_main_menu_bar();

// The text of the website item: "Visit " and the website's host name.
juce::String visit_website_item_text();

// The text of the greyed version item: "Version " and the application version.
juce::String version_item_text();
} // namespace sonvella
