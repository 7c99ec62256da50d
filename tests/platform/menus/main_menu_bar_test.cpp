#include "base/app_constants.h"
#include "platform/audio/audio_settings_window.h"
#include "platform/menus/help_actions.h"
#include "platform/menus/main_menu_bar.h"
#include "platform/updates/updater_interface.h"

#include "support/message_loop.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonvella
{
namespace
{
using test::TEST_APPLICATION_T;

// The audio settings window on the desktop, shown or hidden; null when there is none.
AUDIO_SETTINGS_WINDOW_T* shown_audio_settings_window()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<AUDIO_SETTINGS_WINDOW_T*> (desktop.getComponent (i)))
            return window;

    return nullptr;
}

struct MENU_ITEM_T
{
    int id;
    juce::String text;
    bool enabled;
    bool separator;
};

// Every item of a menu, checking on the way that none is ticked or carries extras.
std::vector<MENU_ITEM_T> items_of (const juce::PopupMenu& menu)
{
    std::vector<MENU_ITEM_T> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_FALSE (item.isTicked) << item.text;
        EXPECT_EQ (item.subMenu, nullptr) << item.text;
        EXPECT_EQ (item.image, nullptr) << item.text;
        EXPECT_TRUE (item.shortcutKeyDescription.isEmpty()) << item.text;
        EXPECT_EQ (item.commandManager, nullptr) << item.text;
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isSeparator });
    }

    return items;
}

void expect_items (const std::vector<MENU_ITEM_T>& actual, const std::vector<MENU_ITEM_T>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("item " + std::to_string (i));
        EXPECT_EQ (actual[i].separator, expected[i].separator);
        EXPECT_EQ (actual[i].text, expected[i].text);

        if (! expected[i].separator)
        {
            EXPECT_EQ (actual[i].id, expected[i].id);
            EXPECT_EQ (actual[i].enabled, expected[i].enabled);
        }
    }
}

// The website item names the host of the compiled-in website address: written out for the shipped
// address and for the development build's; for any other setting, the text between "://" and the
// port or path.
juce::String expected_visit_item()
{
    const juce::String website (WEBSITE_URL);

    if (website == "https://sonvella.app")
        return "Visit sonvella.app";

    if (website == "http://127.0.0.1:18788")
        return "Visit 127.0.0.1";

    return "Visit " + website.fromFirstOccurrenceOf ("://", false, false).initialSectionNotContaining (":/");
}

class FAKE_UPDATER_T : public UPDATER_INTERFACE_T
{
public:
    explicit FAKE_UPDATER_T (bool ready)
        : initialised (ready)
    {
    }
    void check_for_updates_with_ui() override { ++checks; }
    bool is_initialised() override { return initialised; }

    bool initialised;
    int checks = 0;
};
} // namespace

class MAIN_MENU_BAR : public ::testing::Test
{
};

TEST_F (MAIN_MENU_BAR, NamesAudioAndHelp)
{
    MAIN_MENU_BAR_T model;
    EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ({ "Audio", "Help" }));
}

TEST_F (MAIN_MENU_BAR, MenusHoldTheirItemsInOrder)
{
    TEST_APPLICATION_T application;
    MAIN_MENU_BAR_T model;

    expect_items (items_of (model.getMenuForIndex (0, "Audio")),
                  { { 1, "Audio Settings...", true, false } });

    expect_items (items_of (model.getMenuForIndex (1, "Help")),
                  { { 2, "Check for Updates...", true, false },
                    { 0, "", false, true },
                    { 3, "About Sonvella", true, false },
                    { 4, expected_visit_item(), true, false },
                    { 0, "", false, true },
                    { 5, "Version 0.1.22", false, false } });

    // The menu name plays no part in the choice.
    expect_items (items_of (model.getMenuForIndex (0, "Help")), { { 1, "Audio Settings...", true, false } });

    for (int index : { -1, 2, 3, 100 })
        EXPECT_EQ (model.getMenuForIndex (index, "Audio").getNumItems(), 0) << index;
}

TEST_F (MAIN_MENU_BAR, VersionIsEmptyWithoutAnApplicationObject)
{
    ASSERT_EQ (juce::JUCEApplication::getInstance(), nullptr);
    EXPECT_EQ (application_version(), "");
    EXPECT_EQ (version_item_text(), "Version ");

    TEST_APPLICATION_T application;
    EXPECT_EQ (application_version(), "0.1.22");
}

TEST_F (MAIN_MENU_BAR, AboutBoxHasFiveLines)
{
    TEST_APPLICATION_T application;
    const auto options = about_box_options();

    EXPECT_EQ (options.getTitle(), "About Sonvella");
    EXPECT_EQ (options.getIconType(), juce::MessageBoxIconType::InfoIcon);
    ASSERT_EQ (options.getNumButtons(), 1);
    EXPECT_EQ (options.getButtonText (0), "OK");
    EXPECT_EQ (options.getMessage(), about_box_message());

    const auto lines = juce::StringArray::fromLines (about_box_message());
    EXPECT_EQ (lines, juce::StringArray ({ "Sonvella", "Version 0.1.22", "", "Real-time music intelligence.", WEBSITE_URL }));
}

TEST_F (MAIN_MENU_BAR, UpdatesNoticeWhenNoCheckCanBeMade)
{
    const auto options = updates_notice_options();
    EXPECT_EQ (options.getTitle(), "Updates");
    EXPECT_EQ (options.getMessage(), "Auto-update is not available in this build.");
    EXPECT_EQ (options.getIconType(), juce::MessageBoxIconType::InfoIcon);
    ASSERT_EQ (options.getNumButtons(), 1);
    EXPECT_EQ (options.getButtonText (0), "OK");

    // This build has no updater, so the menu falls back to the notice.
    EXPECT_EQ (get_updater(), nullptr);
    EXPECT_FALSE (start_update_check (nullptr));

    FAKE_UPDATER_T not_ready (false);
    EXPECT_FALSE (start_update_check (&not_ready));
    EXPECT_EQ (not_ready.checks, 0);

    FAKE_UPDATER_T ready (true);
    EXPECT_TRUE (start_update_check (&ready));
    EXPECT_EQ (ready.checks, 1);
}

TEST_F (MAIN_MENU_BAR, UnknownIdsDoNothing)
{
    MAIN_MENU_BAR_T model;
    const auto windows_before = juce::Desktop::getInstance().getNumComponents();

    for (int id : { 0, 5, 6, -1, 1000 })
        model.menuItemSelected (id, 0);

    test::drain_messages();
    EXPECT_EQ (shown_audio_settings_window(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows_before);
}

TEST_F (MAIN_MENU_BAR, AudioSettingsOpensOneWindowThatClosingOnlyHides)
{
    MAIN_MENU_BAR_T model;

    model.menuItemSelected (MENU_ITEM_AUDIO_SETTINGS, 0);
    auto* first = shown_audio_settings_window();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (first->isOnDesktop());

    // The index of the menu plays no part.
    model.menuItemSelected (MENU_ITEM_AUDIO_SETTINGS, 1);
    EXPECT_EQ (shown_audio_settings_window(), first);
    EXPECT_TRUE (first->isVisible());

    first->setBounds (first->getBounds().withSize (700, 600));
    first->closeButtonPressed();
    EXPECT_FALSE (first->isVisible());

    model.menuItemSelected (MENU_ITEM_AUDIO_SETTINGS, 0);
    EXPECT_EQ (shown_audio_settings_window(), first);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getWidth(), 700);
    EXPECT_EQ (first->getHeight(), 600);
    test::drain_messages();
}

TEST_F (MAIN_MENU_BAR, ProcessWideModelIsMadeOnceAndReleasedWithItsWindow)
{
    auto* model = get_main_menu_bar();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (get_main_menu_bar(), model);
    EXPECT_EQ (shown_audio_settings_window(), nullptr);

    model->menuItemSelected (MENU_ITEM_AUDIO_SETTINGS, 0);
    juce::Component::SafePointer<juce::Component> window (shown_audio_settings_window());
    ASSERT_NE (window.getComponent(), nullptr);

    release_main_menu_bar();
    EXPECT_EQ (window.getComponent(), nullptr);

    // A later get makes a fresh model without a window.
    auto* again = get_main_menu_bar();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (shown_audio_settings_window(), nullptr);
    release_main_menu_bar();
    release_main_menu_bar();
}
} // namespace sonvella
