// The design view as screen readers see it, read through JUCE's accessibility API on a real
// window: the shown state's tree of controls and texts with their roles, titles, states and
// values, actions that do what a click does, and nothing of the hidden states.
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "support/desktop_host.h"
#include "support/juce_printers.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "view/mvp_view_component.h"
#include "view/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

namespace sonvella
{
namespace
{
using ROLE = juce::AccessibilityRole;
using ACTION = juce::AccessibilityActionType;

juce::String role_name (ROLE role)
{
    switch (role)
    {
        case ROLE::button: return "button";
        case ROLE::toggleButton: return "toggle";
        case ROLE::comboBox: return "combo";
        case ROLE::slider: return "slider";
        case ROLE::staticText: return "text";
        case ROLE::editableText: return "edit";
        case ROLE::group: return "group";
        case ROLE::ignored: return "ignored";
        case ROLE::unspecified: return "unspecified";
        case ROLE::radioButton:
        case ROLE::image:
        case ROLE::label:
        case ROLE::menuItem:
        case ROLE::menuBar:
        case ROLE::popupMenu:
        case ROLE::table:
        case ROLE::tableHeader:
        case ROLE::column:
        case ROLE::row:
        case ROLE::cell:
        case ROLE::hyperlink:
        case ROLE::list:
        case ROLE::listItem:
        case ROLE::tree:
        case ROLE::treeItem:
        case ROLE::progressBar:
        case ROLE::dialogWindow:
        case ROLE::window:
        case ROLE::scrollBar:
        case ROLE::tooltip:
        case ROLE::splashScreen:
            break;
    }

    return "other";
}

juce::StringArray list_of (std::initializer_list<juce::String> items)
{
    juce::StringArray list;

    for (const auto& item : items)
        list.add (item);

    return list;
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The main view on a window of the design's size, showing `state`.
struct SHOWN_VIEW_T
{
    explicit SHOWN_VIEW_T (int32_t state)
    {
        show (state);
        EXPECT_TRUE (window.take_focus());
    }

    void show (int32_t state)
    {
        context.current_state = state;
        view.timerCallback();
    }

    // The accessibility elements of the window that are state trees.
    std::vector<juce::AccessibilityHandler*> shown_trees()
    {
        std::vector<juce::AccessibilityHandler*> trees;

        for (auto* child : window.window.getAccessibilityHandler()->getChildren())
            if (child->getRole() == ROLE::group)
                trees.push_back (child);

        return trees;
    }

    // The shown tree's elements, each as "role:title".
    juce::StringArray elements()
    {
        juce::StringArray described;
        const auto trees = shown_trees();
        EXPECT_EQ (trees.size(), 1u);

        if (! trees.empty())
            for (auto* element : trees.front()->getChildren())
                described.add (role_name (element->getRole()) + ":" + element->getTitle());

        return described;
    }

    juce::AccessibilityHandler& element (const juce::String& title)
    {
        for (auto* element : shown_trees().front()->getChildren())
            if (element->getTitle() == title)
                return *element;

        ADD_FAILURE() << "no element titled " << title;
        return *shown_trees().front();
    }

    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view { &context };
    test::DESKTOP_HOST_T window { view, 1280, 720 };
};
} // namespace

TEST (ACCESSIBILITY, AgreementsReadInLinesAndTheCheckBoxesToggleAsAClickDoes)
{
    SHOWN_VIEW_T shown (ONBOARDING_AGREEMENTS);

    // The card behind the rows is decoration; each check box reads with its lead-in and link.
    EXPECT_EQ (shown.elements(), list_of ({ "text:Before You Begin", "text:Please review and accept to continue.", "toggle:Accept privacy", "text:I have read the", "button:Privacy Policy", "toggle:Accept terms", "text:I agree to the", "button:Terms of Service", "button:Continue" }));

    auto& privacy = shown.element ("Accept privacy");
    EXPECT_TRUE (privacy.getCurrentState().isCheckable());
    EXPECT_FALSE (privacy.getCurrentState().isChecked());
    EXPECT_TRUE (privacy.getActions().contains (ACTION::press));

    test::LOG_CAPTURE_T log;
    EXPECT_TRUE (privacy.getActions().invoke (ACTION::toggle));
    EXPECT_TRUE (privacy.getCurrentState().isChecked());
    EXPECT_EQ (log.count_starting_with ("[control] toggle: accept_privacy (trigger=accept_privacy_toggle_click, event=state_changed)"), 1);
    EXPECT_EQ (log.count_starting_with ("[click-trace] mouseUp"), 0);
    EXPECT_TRUE (shown.context.agreed_to_privacy.load());

    // The focus a screen reader moves is the keyboard focus.
    shown.element ("Continue").grabFocus();
    EXPECT_TRUE (shown.element ("Continue").getComponent().hasKeyboardFocus (false));
    EXPECT_TRUE (shown.element ("Continue").getCurrentState().isFocused());
}

TEST (ACCESSIBILITY, SignInReadsItsFieldByNameAndOutlinedTextsByTheirWordsAndHidesOtherStates)
{
    SHOWN_VIEW_T shown (ONBOARDING_SIGN_IN_EMAIL);

    EXPECT_EQ (shown.elements(), list_of ({ "text:Sign In", "text:We'll email you a 6-digit code.", "edit:Email", "button:Send code", utf8 ("text:\xe2\x80\x94 or \xe2\x80\x94"), "button:Sign in with Google", utf8 ("button:\xe2\x86\x90 Back") }));

    // Pressing "← Back" goes where a click goes; the next state replaces this one for the reader.
    test::LOG_CAPTURE_T log;
    EXPECT_TRUE (shown.element (utf8 ("\xe2\x86\x90 Back")).getActions().invoke (ACTION::press));
    EXPECT_EQ (log.count_starting_with ("[control] button: back_to_welcome (trigger=back_to_welcome_button_click, event=clicked)"), 1);
    EXPECT_EQ (shown.context.current_state.load(), ONBOARDING_WELCOME);

    shown.show (ONBOARDING_WELCOME);
    EXPECT_EQ (shown.elements(), list_of ({ "text:Welcome to Sonvella", utf8 ("text:Real-time music intelligence \xe2\x80\x94 for you."), "button:Get Started" }));
}

TEST (ACCESSIBILITY, MainViewNamesIconButtonsAfterTheirControlsAndGivesTheBoxesValues)
{
    SHOWN_VIEW_T shown (MAIN_VIEW);

    EXPECT_EQ (shown.elements(),
               list_of ({ "button:Mixer", "button:Arranger", "button:Recordings",
                          "button:Play", "button:Stop", "button:Record", "slider:Bpm", "toggle:Metronome",
                          "combo:Time signature", utf8 ("text:\xe2\x80\x94"), "button:MIDI",
                          "text:0:00", "toggle:FIX", "toggle:FIX" }));

    // The number box: its shown value, which a reader may set as a committed edit.
    auto& bpm = shown.element ("Bpm");
    ASSERT_NE (bpm.getValueInterface(), nullptr);
    EXPECT_FALSE (bpm.getValueInterface()->isReadOnly());
    EXPECT_EQ (bpm.getValueInterface()->getCurrentValueAsString(), "120");
    EXPECT_DOUBLE_EQ (bpm.getValueInterface()->getCurrentValue(), 120.0);

    test::LOG_CAPTURE_T log;
    bpm.getValueInterface()->setValue (132.0);
    EXPECT_EQ (bpm.getValueInterface()->getCurrentValueAsString(), "132");
    EXPECT_EQ (log.lines()[0], "[control] numberbox: bpm (trigger=bpm_numberbox_click, event=value_changed)");

    // The drop-down: its shown choice, read only; its menu opens as a click opens it.
    auto& time_signature = shown.element ("Time signature");
    ASSERT_NE (time_signature.getValueInterface(), nullptr);
    EXPECT_TRUE (time_signature.getValueInterface()->isReadOnly());
    EXPECT_EQ (time_signature.getValueInterface()->getCurrentValueAsString(), "4 4");
    EXPECT_TRUE (time_signature.getComponent().keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (time_signature.getValueInterface()->getCurrentValueAsString(), "5/4");
    {
        test::MENU_HOST_T menus;
        EXPECT_TRUE (time_signature.getActions().invoke (ACTION::showMenu));
        EXPECT_EQ (menus.open_menus(), 1);
    }

    // Toggles report their state; buttons carry no toggle action.
    auto& metronome = shown.element ("Metronome");
    EXPECT_TRUE (metronome.getActions().invoke (ACTION::press));
    EXPECT_TRUE (metronome.getCurrentState().isChecked());
    EXPECT_FALSE (shown.element ("Play").getActions().contains (ACTION::toggle));
    EXPECT_FALSE (shown.element ("Play").getCurrentState().isCheckable());
}
} // namespace sonvella
