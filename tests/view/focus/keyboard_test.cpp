// The design view at the keyboard: the order in which Tab visits each state's controls, keys that
// do exactly what a click or a wheel step does, and Tab, typing and the focus ring in a real
// window on the test display.
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "support/desktop_host.h"
#include "support/juce_printers.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "view/mvp_view_access.h"
#include "view/mvp_view_component.h"
#include "view/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

namespace sonvella
{
namespace
{
using test::MENU_HOST_T;
using test::MOUSE_T;

// The main view built from the embedded design, in a HOME without a stored session.
struct VIEW_T
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view { &context };

    FIGMA_NODE_RENDERER_T& root (int32_t state)
    {
        return *test::MVP_VIEW::state_views (view).at (state).root;
    }

    // Moves to `state` as the state machine does and lets the view follow.
    void show (int32_t state)
    {
        context.current_state = state;
        view.timerCallback();
    }

    FIGMA_NODE_RENDERER_T& control (int32_t state, const juce::String& control_name)
    {
        auto* found = test::find_control (root (state), control_name);
        EXPECT_NE (found, nullptr) << control_name;
        return *found;
    }
};

// The control name of a renderer, or of the renderer whose editor `component` is.
juce::String control_name_of (const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* renderer = dynamic_cast<const FIGMA_NODE_RENDERER_T*> (c))
            return test::RENDERER::node (*renderer).control_name;

    return "<none>";
}

juce::StringArray focus_order (FIGMA_NODE_RENDERER_T& root)
{
    juce::StringArray names;

    for (auto* component : root.createKeyboardFocusTraverser()->getAllComponents (&root))
        names.add (control_name_of (component));

    return names;
}

// The log without the mouse's own click-trace line.
juce::StringArray without_mouse_lines (const juce::StringArray& lines)
{
    juce::StringArray kept;

    for (const auto& line : lines)
        if (! line.startsWith ("[click-trace] mouseUp "))
            kept.add (line);

    return kept;
}

const juce::KeyPress RETURN_KEY (juce::KeyPress::returnKey);
const juce::KeyPress SPACE_KEY (juce::KeyPress::spaceKey, {}, ' ');
const juce::KeyPress UP_KEY (juce::KeyPress::upKey);
const juce::KeyPress DOWN_KEY (juce::KeyPress::downKey);
const juce::KeyPress TAB_KEY (juce::KeyPress::tabKey);
const juce::KeyPress SHIFT_TAB_KEY (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
} // namespace

TEST (KEYBOARD, TabVisitsTheControlsOfEveryStateInReadingOrder)
{
    struct CASE_T
    {
        int32_t state;
        juce::StringArray order;
    };

    // Controls that share a line (the transport bar's buttons and boxes, a check box and its
    // link) are read left to right; the panel-level click surfaces are no stops.
    const std::vector<CASE_T> cases {
        { MAIN_VIEW, { "mixer", "arranger", "recordings",
                       "play", "stop", "record", "bpm", "metronome", "time_signature", "midi_analyzer",
                       "fix_bpm", "fix_timesig" } },
        { MIDI_FULL_VIEW, { "back" } },
        { ONBOARDING_WELCOME, { "get_started" } },
        { ONBOARDING_AGREEMENTS, { "accept_privacy", "open_privacy_link", "accept_terms", "open_terms_link",
                                   "continue_to_signin" } },
        { ONBOARDING_SIGN_IN_EMAIL, { "email", "send_code", "google_signin", "back_to_welcome" } },
        { ONBOARDING_SIGN_IN_CODE, { "code", "verify_code", "resend_code", "back_to_welcome" } },
        { ONBOARDING_NOT_INVITED, { "join_waitlist", "back_to_welcome" } },
        { MIXER_VIEW, { "back" } },
        { ARRANGER_VIEW, { "back" } },
        { RECORDINGS_VIEW, { "back" } },
    };

    VIEW_T main;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (view_state_name (c.state));
        EXPECT_EQ (focus_order (main.root (c.state)), c.order);
    }

    // A text input's stop is its editor, which takes the typing.
    auto& email = main.control (ONBOARDING_SIGN_IN_EMAIL, "email");
    EXPECT_EQ (main.root (ONBOARDING_SIGN_IN_EMAIL).createKeyboardFocusTraverser()->getDefaultComponent (&main.root (ONBOARDING_SIGN_IN_EMAIL)),
               test::RENDERER::text_editor (email));
}

TEST (KEYBOARD, KeysDoExactlyWhatTheClickOrWheelStepDoesWithoutTheMouseLine)
{
    enum class GESTURE_E
    {
        click,
        wheel_up,
        wheel_down,
        nothing
    };

    struct CASE_T
    {
        int32_t state;
        const char* control;
        juce::KeyPress key;
        GESTURE_E same_as;
    };

    const std::vector<CASE_T> cases {
        { ONBOARDING_WELCOME, "get_started", RETURN_KEY, GESTURE_E::click },
        { ONBOARDING_WELCOME, "get_started", SPACE_KEY, GESTURE_E::click },
        { ONBOARDING_AGREEMENTS, "accept_privacy", SPACE_KEY, GESTURE_E::click },
        { ONBOARDING_AGREEMENTS, "accept_terms", RETURN_KEY, GESTURE_E::click },
        { ONBOARDING_SIGN_IN_EMAIL, "back_to_welcome", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "play", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "mixer", SPACE_KEY, GESTURE_E::click },
        { MAIN_VIEW, "metronome", SPACE_KEY, GESTURE_E::click },
        { MAIN_VIEW, "bpm", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "bpm", UP_KEY, GESTURE_E::wheel_up },
        { MAIN_VIEW, "bpm", DOWN_KEY, GESTURE_E::wheel_down },
        { MAIN_VIEW, "time_signature", UP_KEY, GESTURE_E::wheel_up },
        { MAIN_VIEW, "time_signature", DOWN_KEY, GESTURE_E::wheel_down },
        { MAIN_VIEW, "time_signature", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "time_signature", SPACE_KEY, GESTURE_E::click },
        // Space does not open the number box's editor; arrows do nothing on buttons; Tab is left
        // to the framework, which moves the focus.
        { MAIN_VIEW, "bpm", SPACE_KEY, GESTURE_E::nothing },
        { MAIN_VIEW, "play", UP_KEY, GESTURE_E::nothing },
        { MAIN_VIEW, "play", TAB_KEY, GESTURE_E::nothing },
    };

    struct OUTCOME_T
    {
        juce::StringArray lines;
        int32_t state;
        bool toggled;
        juce::String shown;
        bool editing;
        int open_menus;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " " + c.key.getTextDescription());

        const auto run = [&c] (bool by_key)
        {
            MENU_HOST_T menus;
            VIEW_T main;
            main.show (c.state);
            auto& control = main.control (c.state, c.control);
            const auto centre = main.root (c.state).getLocalPoint (&control, control.getLocalBounds().getCentre());
            MOUSE_T mouse (main.root (c.state));
            test::LOG_CAPTURE_T log;
            auto used = false;

            if (by_key)
            {
                used = control.keyPressed (c.key);
            }
            else if (c.same_as == GESTURE_E::click)
            {
                mouse.click (centre);
            }
            else if (c.same_as != GESTURE_E::nothing)
            {
                mouse.wheel (centre, c.same_as == GESTURE_E::wheel_up ? 1.0f : -1.0f);
            }

            EXPECT_EQ (used, by_key && c.same_as != GESTURE_E::nothing);

            if (by_key)
            {
                EXPECT_EQ (log.count_starting_with ("[click-trace] mouseUp"), 0);
            }

            return OUTCOME_T { without_mouse_lines (log.lines()), main.context.current_state.load(),
                               test::RENDERER::is_toggled (control), test::RENDERER::display_text (control),
                               test::RENDERER::number_editor (control) != nullptr, menus.open_menus() };
        };

        const auto by_mouse = run (false);
        const auto by_key = run (true);

        EXPECT_EQ (by_key.lines, by_mouse.lines);
        EXPECT_EQ (by_key.state, by_mouse.state);
        EXPECT_EQ (by_key.toggled, by_mouse.toggled);
        EXPECT_EQ (by_key.shown, by_mouse.shown);
        EXPECT_EQ (by_key.editing, by_mouse.editing);
        EXPECT_EQ (by_key.open_menus, by_mouse.open_menus);

        if (c.same_as == GESTURE_E::nothing)
            EXPECT_TRUE (by_key.lines.isEmpty()) << by_key.lines.joinIntoString ("\n");
        else
            EXPECT_FALSE (by_key.lines.isEmpty() && by_key.open_menus == 0 && ! by_key.editing);
    }
}

TEST (KEYBOARD, KeysLeftUnusedByAFieldDoNotReachThePanelsAroundIt)
{
    // Return in a text field is also left to the components above it: the state's root, a click
    // surface with a trigger of its own, must not take it for a click.
    VIEW_T main;
    main.show (MIXER_VIEW);
    test::LOG_CAPTURE_T log;

    EXPECT_FALSE (main.root (MIXER_VIEW).keyPressed (RETURN_KEY));
    EXPECT_FALSE (main.root (MIXER_VIEW).keyPressed (SPACE_KEY));
    EXPECT_TRUE (log.lines().isEmpty());
    EXPECT_EQ (main.context.current_state.load(), MIXER_VIEW);
}

TEST (KEYBOARD, InAWindowTheFirstControlTakesTheFocusTabMovesItAndTypingFillsTheField)
{
    VIEW_T main;
    main.show (ONBOARDING_AGREEMENTS);
    test::DESKTOP_HOST_T window (main.view, 1280, 720);
    ASSERT_TRUE (window.take_focus());

    // The window holds the focus at first; the shown state's first control takes it over.
    auto& agreements = main.root (ONBOARDING_AGREEMENTS);
    ASSERT_TRUE (test::run_until ([] { return control_name_of (juce::Component::getCurrentlyFocusedComponent()) == "accept_privacy"; }));

    juce::StringArray visited;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (window.press (TAB_KEY));
        visited.add (control_name_of (juce::Component::getCurrentlyFocusedComponent()));
    }
    EXPECT_EQ (visited, juce::StringArray ("open_privacy_link", "accept_terms", "open_terms_link", "continue_to_signin", "accept_privacy"));

    EXPECT_TRUE (window.press (SHIFT_TAB_KEY));
    EXPECT_EQ (control_name_of (juce::Component::getCurrentlyFocusedComponent()), "continue_to_signin");
    EXPECT_TRUE (window.press (SHIFT_TAB_KEY));
    EXPECT_EQ (control_name_of (juce::Component::getCurrentlyFocusedComponent()), "open_terms_link");
    EXPECT_TRUE (agreements.hasKeyboardFocus (true));

    // A new state takes the focus as it appears; what is typed lands in the field.
    main.show (ONBOARDING_SIGN_IN_EMAIL);
    auto& email = main.control (ONBOARDING_SIGN_IN_EMAIL, "email");
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), test::RENDERER::text_editor (email));

    for (auto character : juce::String ("ann@example.com"))
        window.press (juce::KeyPress (static_cast<int> (character), {}, character));

    test::drain_messages();
    {
        const juce::ScopedLock hold (main.context.lock);
        EXPECT_EQ (main.context.text_inputs["email"], "ann@example.com");
    }

    // Tab leaves the field for the button after it.
    EXPECT_TRUE (window.press (TAB_KEY));
    EXPECT_EQ (control_name_of (juce::Component::getCurrentlyFocusedComponent()), "send_code");
}

TEST (KEYBOARD, FocusRingFollowsTheFocusOutsideTheBoxInTheAccentColour)
{
    VIEW_T main;
    main.show (MAIN_VIEW);
    test::DESKTOP_HOST_T window (main.view, 1280, 720);
    ASSERT_TRUE (window.take_focus());

    auto& root = main.root (MAIN_VIEW);
    auto& play = main.control (MAIN_VIEW, "play");   // a circle of 44 at 56, 626
    auto& stop = main.control (MAIN_VIEW, "stop");   // radius 6, 44 x 44 at 112, 626
    auto& bpm = main.control (MAIN_VIEW, "bpm");

    // The accent colour, rgb(68, 136, 255).
    const auto accent_at = [&root] (float x, float y)
    {
        const auto colour = test::snapshot (root).getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
        return std::abs (colour.getRed() - 68) <= 8
            && std::abs (colour.getGreen() - 136) <= 8
            && std::abs (colour.getBlue() - 255) <= 8;
    };
    // The middle of the ring's line, this far outside a box's edge: a gap of 2, then a line 2 wide.
    const auto ring = 3.0f;

    stop.grabKeyboardFocus();
    ASSERT_TRUE (stop.hasKeyboardFocus (false));
    EXPECT_TRUE (accent_at (112 - ring, 648));
    EXPECT_TRUE (accent_at (112 + 22, 626 - ring));
    EXPECT_TRUE (accent_at (156 + ring - 1, 648));
    // Not inside the box, not in the gap, and round at the corner.
    EXPECT_FALSE (accent_at (112 + 3, 648));
    EXPECT_FALSE (accent_at (112 - 1, 648));
    EXPECT_FALSE (accent_at (112 - ring, 626 - ring));
    EXPECT_FALSE (accent_at (56 - ring, 648));

    // The next control takes the ring; a circle gets a round ring.
    play.grabKeyboardFocus();
    EXPECT_FALSE (accent_at (112 - ring, 648));
    EXPECT_TRUE (accent_at (56 - ring, 648));
    EXPECT_FALSE (accent_at (56 - ring, 626 - ring + 2));

    // While the number box's editor has the focus, the ring stays on the box; Return closes the
    // editor and gives the focus back to the box.
    bpm.grabKeyboardFocus();
    EXPECT_TRUE (window.press (RETURN_KEY));
    ASSERT_NE (test::RENDERER::number_editor (bpm), nullptr);
    EXPECT_TRUE (test::RENDERER::number_editor (bpm)->hasKeyboardFocus (false));
    EXPECT_TRUE (accent_at (224 - ring, 638));
    window.press (RETURN_KEY);
    ASSERT_TRUE (test::run_until ([&bpm] { return test::RENDERER::number_editor (bpm) == nullptr; }));
    EXPECT_TRUE (bpm.hasKeyboardFocus (false));
    EXPECT_TRUE (accent_at (224 - ring, 638));

    // A hidden state keeps no focus and no ring.
    main.show (MIXER_VIEW);
    EXPECT_FALSE (root.hasKeyboardFocus (true));
    EXPECT_EQ (control_name_of (juce::Component::getCurrentlyFocusedComponent()), "back");
    main.show (MAIN_VIEW);
    EXPECT_FALSE (accent_at (224 - ring, 638));
    EXPECT_EQ (control_name_of (juce::Component::getCurrentlyFocusedComponent()), "mixer");
}
} // namespace sonvella
