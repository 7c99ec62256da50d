/*
 * Builds the window that shows one update check's outcome: a panel with a headline, a message and
 * up to three buttons, inside a fixed-size document window. UPDATE_WINDOW_T::show_outcome hands
 * the outcome to the panel. The panel sets its texts, keeps the release's pages, decides which
 * buttons show and which are enabled, and lays itself out again. The window then retitles itself,
 * becomes visible and comes to the front. Both the Close button and the title bar's close button
 * only hide the window, so the same window can serve the next check.
 */
#include "platform/updates/linux/update_library/update_window.h"

#include "base/app_constants.h"
#include "base/text/shortened_text.h"
#include "platform/browser/external_url.h"
#include "platform/updates/linux/update_library/feed_address.h"

namespace sonvella
{
namespace
{
// Layout sizes in pixels, used by UPDATE_PANEL_T::resized.
constexpr int MARGIN = 16;
constexpr int HEADLINE_HEIGHT = 26;
constexpr int BUTTON_HEIGHT = 28;
constexpr int BUTTON_GAP = 8;

// Texts from the feed, the network or the program are cut to what the window can show: a version
// to the length a version may have, a reason to a few lines.
constexpr int MAX_SHOWN_NAME_CHARACTERS = 64;
constexpr int MAX_SHOWN_DETAIL_CHARACTERS = 300;

void open_in_browser (const juce::String& page)
{
    // Only pages of the product's site leave the program (the buttons are disabled for anything
    // else), and the address comes from the feed: it goes to the browser as one argument, never
    // through a shell.
    if (is_offered_page (page))
        open_external_url (page, {}, WEBSITE_URL);
}

// Visibility follows `shown`, but a shown button can be clicked only when the page also passes
// is_offered_page. So a found update whose page is off the site shows a greyed button rather than
// none.
void offer_page (juce::TextButton& button, const juce::String& page, bool shown)
{
    button.setVisible (shown);
    button.setEnabled (shown && is_offered_page (page));
}

juce::String name_text (const juce::String& text)
{
    return shortened (text, MAX_SHOWN_NAME_CHARACTERS);
}
} // namespace

UPDATE_PANEL_T::UPDATE_PANEL_T()
{
    headline.setFont (juce::FontOptions (17.0f, juce::Font::bold));
    message.setJustificationType (juce::Justification::topLeft);

    // All five children are added hidden. Headline, message and Close are shown at once, while the
    // two page buttons stay hidden until show_outcome decides.
    for (auto* child : std::initializer_list<juce::Component*> { &headline, &message, &download_button,
                                                                 &release_notes_button, &close_button })
        addChildComponent (child);

    headline.setVisible (true);
    message.setVisible (true);
    close_button.setVisible (true);

    // The lambdas read download_page and release_notes_page when clicked, so they follow whatever
    // show_outcome last stored.
    download_button.onClick = [this] { open_in_browser (download_page); };
    release_notes_button.onClick = [this] { open_in_browser (release_notes_page); };
    // on_close is checked first; while it is unset, a click does nothing.
    close_button.onClick = [this] {
        if (on_close)
            on_close();
    };
}

void UPDATE_PANEL_T::show_outcome (const juce::String& app_name, const CHECK_OUTCOME_T& outcome)
{
    // An empty app name reads as "This program" in the texts, e.g. "A new version of This program
    // is available!".
    const auto name = app_name.isNotEmpty() ? name_text (app_name) : juce::String ("This program");
    const auto current_version = name_text (outcome.current_version);
    // Both pages are cleared first, so an up-to-date or failed outcome keeps no page from an
    // earlier check for the buttons.
    download_page = {};
    release_notes_page = {};

    switch (outcome.kind)
    {
        case CHECK_FOUND_UPDATE:
        {
            // Precondition: newest must be set whenever kind is CHECK_FOUND_UPDATE, since it is
            // dereferenced here as it stands.
            const auto& release = *outcome.newest;
            download_page = release.download_page();
            release_notes_page = release.release_notes_link;
            // With app "Sonvella", current 1.5 and offered 1.6, the headline reads "A new version
            // of Sonvella is available!" and the message "Sonvella 1.6 is now available. You have
            // 1.5."
            headline.setText ("A new version of " + name + " is available!", juce::dontSendNotification);
            message.setText (name + " " + name_text (release.display_version) + " is now available. You have "
                                 + current_version + ".",
                             juce::dontSendNotification);
            break;
        }

        case CHECK_UP_TO_DATE:
            headline.setText ("You're up to date!", juce::dontSendNotification);
            message.setText (name + " " + current_version + " is currently the newest version available.",
                             juce::dontSendNotification);
            break;

        case CHECK_FAILED:
            headline.setText ("Update Error", juce::dontSendNotification);
            // The failure detail follows on a second line, cut to 300 characters.
            message.setText ("Could not check for updates.\n" + shortened (outcome.detail, MAX_SHOWN_DETAIL_CHARACTERS),
                             juce::dontSendNotification);
            break;
    }

    // Download shows for any found update, and Release Notes only when the feed also gave a link.
    // Both are hidden for the other outcomes.
    const auto found = outcome.kind == CHECK_FOUND_UPDATE;
    offer_page (download_button, download_page, found);
    offer_page (release_notes_button, release_notes_page, found && release_notes_page.isNotEmpty());
    // Called directly because the buttons' visibility may have changed and resized lays out
    // visible buttons only; the size itself did not change.
    resized();
}

void UPDATE_PANEL_T::resized()
{
    // The headline takes the top 26 pixels inside the margin and the buttons the bottom 28. After
    // an 8-pixel gap, the message fills what is left between them.
    auto area = getLocalBounds().reduced (MARGIN);
    headline.setBounds (area.removeFromTop (HEADLINE_HEIGHT));

    auto buttons = area.removeFromBottom (BUTTON_HEIGHT);
    area.removeFromBottom (BUTTON_GAP);
    message.setBounds (area);

    // Right to left: Close, then the page buttons that are shown.
    for (auto* button : { &close_button, &download_button, &release_notes_button })
    {
        if (! button->isVisible())
            continue;

        // Each button is as wide as its text needs at 28 pixels high, plus 16 on each side. Close
        // takes the rightmost place, Download goes to its left, then Release Notes, with 8 pixels
        // between them.
        const auto width = button->getBestWidthForHeight (BUTTON_HEIGHT) + 2 * MARGIN;
        button->setBounds (buttons.removeFromRight (width));
        buttons.removeFromRight (BUTTON_GAP);
    }
}

UPDATE_WINDOW_T::UPDATE_WINDOW_T()
    : juce::DocumentWindow ("Software Update", juce::Colours::darkgrey, juce::DocumentWindow::closeButton, true)
{
    // The size is fixed because the layout is planned for 460 by 170.
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    panel.on_close = [this] { closeButtonPressed(); };
    // The panel is a member, so it is set as content without giving the window ownership.
    setContentNonOwned (&panel, false);
    centreWithSize (UPDATE_WINDOW_WIDTH, UPDATE_WINDOW_HEIGHT);
}

UPDATE_WINDOW_T::~UPDATE_WINDOW_T()
{
    // Detaches the panel before the members are destroyed, since the window does not own it.
    clearContentComponent();
}

void UPDATE_WINDOW_T::show_outcome (const juce::String& app_name, const CHECK_OUTCOME_T& outcome)
{
    panel.show_outcome (app_name, outcome);
    // The title becomes "<name> Update", e.g. "Sonvella Update", or "Software Update" when no name
    // was given.
    setName (app_name.isNotEmpty() ? name_text (app_name) + " Update" : juce::String ("Software Update"));
    setVisible (true);
    toFront (true);
}

void UPDATE_WINDOW_T::closeButtonPressed()
{
    setVisible (false);
}
} // namespace sonvella
