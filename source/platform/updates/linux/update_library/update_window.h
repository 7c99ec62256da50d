// The update library's own window: the result of a check started with the user interface, with
// a button that opens a newer release's download page in the browser.
#pragma once

#include "platform/updates/linux/update_library/update_check.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sonvella
{
// The window's content: a headline, a message and the buttons.
class UPDATE_PANEL_T : public juce::Component
{
public:
    UPDATE_PANEL_T();

    // Fills in the texts and buttons for `outcome`; `app_name` names the program in the texts.
    void show_outcome (const juce::String& app_name, const CHECK_OUTCOME_T& outcome);

    void resized() override;

    juce::Label headline;
    juce::Label message;
    // Shown for a newer release; enabled only for a page of the product's site (is_offered_page),
    // the only kind handed to the browser.
    juce::TextButton download_button { "Open Download Page" };
    juce::TextButton release_notes_button { "Release Notes" };
    juce::TextButton close_button { "Close" };

    // Set by the window: what "Close" does.
    std::function<void()> on_close;

private:
    juce::String download_page;
    juce::String release_notes_page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UPDATE_PANEL_T)
};

class UPDATE_WINDOW_T : public juce::DocumentWindow
{
public:
    // Placed on the desktop but left invisible until show_outcome.
    UPDATE_WINDOW_T();
    ~UPDATE_WINDOW_T() override;

    // Shows the outcome, makes the window visible and brings it to the front.
    void show_outcome (const juce::String& app_name, const CHECK_OUTCOME_T& outcome);

    // Only hides the window; the library keeps it for the next check and deletes it on cleanup.
    void closeButtonPressed() override;

    UPDATE_PANEL_T panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UPDATE_WINDOW_T)
};

inline constexpr int UPDATE_WINDOW_WIDTH = 460;
inline constexpr int UPDATE_WINDOW_HEIGHT = 170;
} // namespace sonvella
