/*
 * Provides the menu bar model that JUCE windows ask for menu names, menu contents and selections.
 * Selections go to the help actions, the website opener and an audio settings window that the
 * model makes on demand and owns. The single process-wide model lives in main_menu_bar_instance():
 * get_main_menu_bar creates it when the holder is empty, and release_main_menu_bar destroys it
 * after unhooking it from every window that still shows it.
 */
#include "platform/menus/main_menu_bar.h"

#include "base/process_instances.h"
#include "platform/audio/audio_settings_window.h"
#include "platform/browser/website.h"
#include "platform/menus/help_actions.h"

namespace sonvella
{
namespace
{
// Takes the model out of every window that shows it, so no menu bar is left on a dead model.
void detach_from_windows (const MAIN_MENU_BAR_T* model)
{
    // Counts down from the last top-level window. Only document windows whose menu bar component
    // is a MenuBarComponent using this very model lose their menu bar.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (window->getMenuBarComponent()))
                if (bar->getModel() == model)
                    window->setMenuBar (nullptr);
}
} // namespace

MAIN_MENU_BAR_T::~MAIN_MENU_BAR_T()
{
    // The settings window is destroyed first, in the body, before any member or base of the model
    // is torn down.
    audio_settings_window.reset();
}

juce::StringArray MAIN_MENU_BAR_T::getMenuBarNames()
{
    return { "Audio", "Help" };
}

juce::PopupMenu MAIN_MENU_BAR_T::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (topLevelMenuIndex == 0)
    {
        menu.addItem (MENU_ITEM_AUDIO_SETTINGS, "Audio Settings...");
    }
    else if (topLevelMenuIndex == 1)
    {
        menu.addItem (MENU_ITEM_CHECK_FOR_UPDATES, "Check for Updates...");
        menu.addSeparator();
        menu.addItem (MENU_ITEM_ABOUT, "About Sonvella");
        menu.addItem (MENU_ITEM_VISIT_WEBSITE, visit_website_item_text());
        menu.addSeparator();
        // Added disabled, so it only displays the version; menuItemSelected has no case for it.
        menu.addItem (MENU_ITEM_VERSION, version_item_text(), false);
    }

    return menu;
}

void MAIN_MENU_BAR_T::menuItemSelected (int menuItemID, int)
{
    switch (menuItemID)
    {
        case MENU_ITEM_AUDIO_SETTINGS:
            show_audio_settings_window();
            break;

        case MENU_ITEM_CHECK_FOR_UPDATES:
            check_for_updates_from_menu();
            break;

        case MENU_ITEM_ABOUT:
            show_about_box();
            break;

        case MENU_ITEM_VISIT_WEBSITE:
            open_website_page ({});
            break;

        default:
            break;
    }
}

void MAIN_MENU_BAR_T::show_audio_settings_window()
{
    if (audio_settings_window == nullptr)
        audio_settings_window = std::make_unique<AUDIO_SETTINGS_WINDOW_T>();

    // A window that is not a DocumentWindow is kept but never shown.
    if (auto* window = dynamic_cast<juce::DocumentWindow*> (audio_settings_window.get()))
    {
        window->setVisible (true);
        window->toFront (true);
    }
}

// Deletes through the complete type, which is known here.
template <>
void INSTANCE_DELETER_T<MAIN_MENU_BAR_T>::operator() (MAIN_MENU_BAR_T* model) const
{
    delete model;
}

MAIN_MENU_BAR_T* get_main_menu_bar()
{
    auto& model = main_menu_bar_instance();

    // Created on first use, and again after release_main_menu_bar has emptied the holder.
    if (model == nullptr)
        model.reset (new MAIN_MENU_BAR_T());

    return model.get();
}

void release_main_menu_bar()
{
    // Emptied before the model is destroyed, so nothing reaches a half-destroyed model through it.
    auto released = std::move (main_menu_bar_instance());

    if (released != nullptr)
        detach_from_windows (released.get());

    released.reset();
}

juce::String visit_website_item_text()
{
    return "Visit " + website_host_name();
}

juce::String version_item_text()
{
    return "Version " + application_version();
}
} // namespace sonvella
