// The design view at the keyboard: the order in which Tab visits each state's controls, keys that
// do exactly what a click or a wheel step does, and Tab, typing and the focus ring in a real
// window on the test display. Controls are found and read as a screen reader finds them.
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
using test::MENU_HOST_T;
using test::MOUSE_T;

// The main view built from the embedded design, in a HOME without a stored session, on a window
// of the design's size (the window does not hold the input focus until `take_focus`).
struct VIEW_T
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view { &context };
    test::DESKTOP_HOST_T window { view, 1280, 720 };

    // The tree of the shown state.
    FIGMA_NODE_RENDERER_T& root()
    {
        for (auto* child : view.getChildren())
            if (auto* tree = dynamic_cast<FIGMA_NODE_RENDERER_T*> (child); tree != nullptr && tree->isVisible())
                return *tree;

        ADD_FAILURE() << "no state shown";
        return dynamic_cast<FIGMA_NODE_RENDERER_T&> (*view.getChildComponent (0));
    }

    // Moves to `state` as the state machine does and lets the view follow.
    void show (int32_t state)
    {
        context.current_state = state;
        view.timerCallback();
    }

    // The shown control a screen reader finds under this title.
    FIGMA_NODE_RENDERER_T& control (const juce::String& title)
    {
        return test::control (root(), title);
    }
};

juce::String focused_title()
{
    return test::title_of (juce::Component::getCurrentlyFocusedComponent());
}

juce::StringArray focus_order (FIGMA_NODE_RENDERER_T& root)
{
    juce::StringArray titles;

    for (auto* component : root.createKeyboardFocusTraverser()->getAllComponents (&root))
        titles.add (test::title_of (component));

    return titles;
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The way back on the onboarding screens and on the views the main view leads to.
const juce::String BACK = utf8 ("\xe2\x86\x90 Back");
const juce::String BACK_TO_MAIN = "< Back";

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
        { MAIN_VIEW, { "Mixer", "Arranger", "Recordings", "Play", "Stop", "Record", "Bpm", "Metronome", "Time signature", "MIDI", "FIX", "FIX" } },
        { MIDI_FULL_VIEW, { BACK_TO_MAIN } },
        { ONBOARDING_WELCOME, { "Get Started" } },
        { ONBOARDING_AGREEMENTS, { "Accept privacy", "Privacy Policy", "Accept terms", "Terms of Service", "Continue" } },
        { ONBOARDING_SIGN_IN_EMAIL, { "Email", "Send code", "Sign in with Google", BACK } },
        { ONBOARDING_SIGN_IN_CODE, { "Code", "Verify", "Resend code", BACK } },
        { ONBOARDING_NOT_INVITED, { "Join the Waitlist", utf8 ("\xe2\x86\x90 Use a different email") } },
        { MIXER_VIEW, { BACK_TO_MAIN } },
        { ARRANGER_VIEW, { BACK_TO_MAIN } },
        { RECORDINGS_VIEW, { BACK_TO_MAIN } },
    };

    VIEW_T main;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (view_state_name (c.state));
        main.show (c.state);
        EXPECT_EQ (focus_order (main.root()), c.order);
    }

    // A text input's stop is its editor, which takes the typing.
    main.show (ONBOARDING_SIGN_IN_EMAIL);
    EXPECT_EQ (main.root().createKeyboardFocusTraverser()->getDefaultComponent (&main.root()),
               test::text_editor (main.root(), "Email"));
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
        { ONBOARDING_WELCOME, "Get Started", RETURN_KEY, GESTURE_E::click },
        { ONBOARDING_WELCOME, "Get Started", SPACE_KEY, GESTURE_E::click },
        { ONBOARDING_AGREEMENTS, "Accept privacy", SPACE_KEY, GESTURE_E::click },
        { ONBOARDING_AGREEMENTS, "Accept terms", RETURN_KEY, GESTURE_E::click },
        { ONBOARDING_SIGN_IN_EMAIL, "\xe2\x86\x90 Back", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "Play", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "Mixer", SPACE_KEY, GESTURE_E::click },
        { MAIN_VIEW, "Metronome", SPACE_KEY, GESTURE_E::click },
        { MAIN_VIEW, "Bpm", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "Bpm", UP_KEY, GESTURE_E::wheel_up },
        { MAIN_VIEW, "Bpm", DOWN_KEY, GESTURE_E::wheel_down },
        { MAIN_VIEW, "Time signature", UP_KEY, GESTURE_E::wheel_up },
        { MAIN_VIEW, "Time signature", DOWN_KEY, GESTURE_E::wheel_down },
        { MAIN_VIEW, "Time signature", RETURN_KEY, GESTURE_E::click },
        { MAIN_VIEW, "Time signature", SPACE_KEY, GESTURE_E::click },
        // Space does not open the number box's editor; arrows do nothing on buttons; Tab is left
        // to the framework, which moves the focus.
        { MAIN_VIEW, "Bpm", SPACE_KEY, GESTURE_E::nothing },
        { MAIN_VIEW, "Play", UP_KEY, GESTURE_E::nothing },
        { MAIN_VIEW, "Play", TAB_KEY, GESTURE_E::nothing },
    };

    // What the user and a screen reader can tell afterwards.
    struct OUTCOME_T
    {
        juce::StringArray lines;
        int32_t state;
        bool checked;
        juce::String value;
        bool editing;
        int open_menus;
    };

    for (const auto& c : cases)
    {
        const auto title = utf8 (c.control);
        SCOPED_TRACE (title + " " + c.key.getTextDescription());

        const auto run = [&c, &title] (bool by_key) {
            MENU_HOST_T menus;
            VIEW_T main;
            main.show (c.state);
            auto& root = main.root();
            auto& control = main.control (title);
            const auto centre = root.getLocalPoint (&control, control.getLocalBounds().getCentre());
            MOUSE_T mouse (root);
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

            auto* handler = control.getAccessibilityHandler();
            auto* value = handler != nullptr ? handler->getValueInterface() : nullptr;
            return OUTCOME_T { without_mouse_lines (log.lines()), main.context.current_state.load(),
                               test::state_of (control).isChecked(),
                               value != nullptr ? value->getCurrentValueAsString() : juce::String(),
                               test::text_editor (root, title) != nullptr, menus.open_menus() };
        };

        const auto by_mouse = run (false);
        const auto by_key = run (true);

        EXPECT_EQ (by_key.lines, by_mouse.lines);
        EXPECT_EQ (by_key.state, by_mouse.state);
        EXPECT_EQ (by_key.checked, by_mouse.checked);
        EXPECT_EQ (by_key.value, by_mouse.value);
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

    EXPECT_FALSE (main.root().keyPressed (RETURN_KEY));
    EXPECT_FALSE (main.root().keyPressed (SPACE_KEY));
    EXPECT_TRUE (log.lines().isEmpty());
    EXPECT_EQ (main.context.current_state.load(), MIXER_VIEW);
}

TEST (KEYBOARD, InAWindowTheFirstControlTakesTheFocusTabMovesItAndTypingFillsTheField)
{
    VIEW_T main;
    main.show (ONBOARDING_AGREEMENTS);
    ASSERT_TRUE (main.window.take_focus());

    // The window holds the focus at first; the shown state's first control takes it over.
    auto& agreements = main.root();
    ASSERT_TRUE (test::run_until ([] { return focused_title() == "Accept privacy"; }));

    juce::StringArray visited;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (main.window.press (TAB_KEY));
        visited.add (focused_title());
    }
    EXPECT_EQ (visited, juce::StringArray ("Privacy Policy", "Accept terms", "Terms of Service", "Continue", "Accept privacy"));

    EXPECT_TRUE (main.window.press (SHIFT_TAB_KEY));
    EXPECT_EQ (focused_title(), "Continue");
    EXPECT_TRUE (main.window.press (SHIFT_TAB_KEY));
    EXPECT_EQ (focused_title(), "Terms of Service");
    EXPECT_TRUE (agreements.hasKeyboardFocus (true));

    // A new state takes the focus as it appears; what is typed lands in the field.
    main.show (ONBOARDING_SIGN_IN_EMAIL);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), test::text_editor (main.root(), "Email"));

    for (auto character : juce::String ("ann@example.com"))
        main.window.press (juce::KeyPress (static_cast<int> (character), {}, character));

    test::drain_messages();
    {
        const juce::ScopedLock hold (main.context.lock);
        EXPECT_EQ (main.context.text_inputs["email"], "ann@example.com");
    }

    // Tab leaves the field for the button after it.
    EXPECT_TRUE (main.window.press (TAB_KEY));
    EXPECT_EQ (focused_title(), "Send code");
}

// How much of the focus ring the window shows around `control`: the accent-coloured pixels
// (rgb(68, 136, 255)) of the band where the ring's line runs, a gap of 2 and a line 2 wide just
// outside the control's box.
int ring_pixels (VIEW_T& main, juce::Component& control)
{
    const auto image = test::snapshot (main.view);
    const auto box = main.view.getLocalArea (&control, control.getLocalBounds());
    const auto outer = box.expanded (4);
    const auto inner = box.expanded (2);
    int count = 0;

    for (int y = outer.getY(); y < outer.getBottom(); ++y)
        for (int x = outer.getX(); x < outer.getRight(); ++x)
        {
            if (inner.contains (x, y))
                continue;

            const auto colour = image.getPixelAt (x, y);
            count += std::abs (colour.getRed() - 68) <= 24
                    && std::abs (colour.getGreen() - 136) <= 24
                    && std::abs (colour.getBlue() - 255) <= 24
                ? 1
                : 0;
        }

    return count;
}

TEST (KEYBOARD, TheRingShowsOnlyOnceAKeyIsUsedAndGoesAtTheNextClick)
{
    for (int32_t state = MAIN_VIEW; state <= RECORDINGS_VIEW; ++state)
    {
        SCOPED_TRACE (view_state_name (state));
        VIEW_T main;
        main.show (state);
        ASSERT_TRUE (main.window.take_focus());

        // As the screen appears its first control has the focus, and no ring.
        ASSERT_TRUE (test::run_until ([&main] { return main.root().hasKeyboardFocus (true); }));
        auto* first = juce::Component::getCurrentlyFocusedComponent();
        auto& first_control = dynamic_cast<FIGMA_NODE_RENDERER_T*> (first) != nullptr ? *first : *first->getParentComponent();
        EXPECT_EQ (ring_pixels (main, first_control), 0);

        // Tab moves the focus (to the same control where it is the only one) and shows the ring.
        EXPECT_TRUE (main.window.press (TAB_KEY));
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        auto& focused_control = dynamic_cast<FIGMA_NODE_RENDERER_T*> (focused) != nullptr ? *focused : *focused->getParentComponent();
        EXPECT_GT (ring_pixels (main, focused_control), 0);

        // A click outside every control hides it; the focus stays.
        main.window.click ({ 4, 716 });
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused);
        EXPECT_EQ (ring_pixels (main, focused_control), 0);
        EXPECT_EQ (main.context.current_state.load(), state);

        // A click on a control gives it the focus without the ring; Space on it shows the ring.
        if (state == MAIN_VIEW)
        {
            auto& metronome = main.control ("Metronome");
            main.window.click (main.view.getLocalArea (&metronome, metronome.getLocalBounds()).getCentre());
            EXPECT_TRUE (metronome.hasKeyboardFocus (false));
            EXPECT_EQ (ring_pixels (main, metronome), 0);
            EXPECT_TRUE (main.window.press (SPACE_KEY));
            EXPECT_GT (ring_pixels (main, metronome), 0);
        }
    }
}

TEST (KEYBOARD, FocusRingFollowsTheFocusOutsideTheBoxInTheAccentColour)
{
    VIEW_T main;
    main.show (MAIN_VIEW);
    ASSERT_TRUE (main.window.take_focus());
    ASSERT_TRUE (test::run_until ([&main] { return main.root().hasKeyboardFocus (true); }));
    // The keyboard is in use from the first Tab on.
    EXPECT_TRUE (main.window.press (TAB_KEY));

    auto& root = main.root();
    auto& play = main.control ("Play"); // a circle of 44 at 56, 626
    auto& stop = main.control ("Stop"); // radius 6, 44 x 44 at 112, 626
    auto& bpm = main.control ("Bpm");

    // The accent colour, rgb(68, 136, 255).
    const auto accent_at = [&root] (float x, float y) {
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
    EXPECT_TRUE (main.window.press (RETURN_KEY));
    auto* editor = test::text_editor (root, "Bpm");
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_TRUE (accent_at (224 - ring, 638));
    main.window.press (RETURN_KEY);
    ASSERT_TRUE (test::run_until ([&root] { return test::text_editor (root, "Bpm") == nullptr; }));
    EXPECT_TRUE (bpm.hasKeyboardFocus (false));
    EXPECT_TRUE (accent_at (224 - ring, 638));

    // A hidden state keeps no focus and no ring.
    main.show (MIXER_VIEW);
    EXPECT_FALSE (root.hasKeyboardFocus (true));
    EXPECT_EQ (focused_title(), BACK_TO_MAIN);
    main.show (MAIN_VIEW);
    EXPECT_FALSE (accent_at (224 - ring, 638));
    EXPECT_EQ (focused_title(), "Mixer");
}
} // namespace sonvella
