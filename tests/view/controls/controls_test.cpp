// The controls of the node renderer, driven with synthetic mouse and key events on real
// renderers and read as a screen reader reads them: toggles, buttons, the number box and its
// editor, the drop-down, the text inputs.
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "support/desktop_host.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/x_selection_owner.h"
#include "view/controls/control_values.h"
#include "view/mvp_view_component.h"
#include "view/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

namespace sonvella
{
namespace
{
using test::make_box;
using test::make_control;
using test::make_text;
using test::MENU_HOST_T;
using test::MOUSE_T;
using test::RECORDING_RENDERER_T;

// Centres of MAIN_VIEW controls in the root's coordinates.
const juce::Point<int> PLAY_CENTRE { 56 + 22, 626 + 22 };
// Each centre is a control's top-left corner in the root plus half its size: the number box at
// (224, 616) gets 40 and 22 added, half of 80 by 44, so its centre is (264, 638); the play button
// at (56, 626) gets 22 each way, giving (78, 648).
const juce::Point<int> BPM_CENTRE { 224 + 40, 616 + 22 };
const juce::Point<int> TIME_SIGNATURE_CENTRE { 372 + 28, 616 + 22 };

// Builds an 80 by 44 "numberbox" control named bpm, with a fill and one TEXT child reading "120"
// at 20 pixels. Tests find it under the title "Bpm", and its child 0 is that text, which a shown
// value hides.
FIGMA_NODE_T make_number_box()
{
    auto node = make_control ("numberbox", "bpm", 80, 44);
    node.has_fill = true;
    node.fill = juce::Colour (34, 34, 68);
    auto text = make_text (0, 11, 80, 28, "120");
    text.font_size = 20.0f;
    text.has_fill = true;
    text.fill = juce::Colour (240, 240, 240);
    node.children.push_back (text);
    return node;
}

// The two stacked "4" texts (one at y 5, one at y 23) are what a screen reader reads as "4 4"
// until an option is chosen. With an empty option list the control takes no wheel steps and opens
// no menu.
FIGMA_NODE_T make_dropdown (const juce::StringArray& options)
{
    auto node = make_control ("dropdown", "time_signature", 56, 44);
    node.options = options;
    node.children = { make_text (0, 5, 56, 19, "4"), make_text (0, 23, 56, 19, "4") };
    return node;
}

// Every line logged so far, one per line.
juce::String logged (const test::LOG_CAPTURE_T& log)
{
    // Lines are joined with "\n" and no newline follows the last, so an expected two-line log has
    // exactly one "\n", between the lines.
    return log.lines().joinIntoString ("\n");
}

void type_keys (juce::TextEditor& editor, const juce::String& keys)
{
    // Sends each character as its own key press with no modifiers, as typing would. Each key
    // therefore meets the editor's per-key rules, such as refused letters and length caps, which
    // setText would not.
    for (auto character : keys)
        editor.keyPressed (juce::KeyPress (static_cast<int> (character), juce::ModifierKeys(), character));
}

bool press_key (juce::TextEditor& editor, int key_code)
{
    // Returns whether the editor consumed the key. Tests expect true for Return and Escape in the
    // number editor and false in a text input, which leaves those keys to the components above.
    return editor.keyPressed (juce::KeyPress (key_code));
}

// The region of an image that holds pixels of this colour (any opacity).
juce::Rectangle<int> area_of_colour (const juce::Image& image, juce::Colour colour)
{
    // Starts empty and stays empty when no pixel matches, which callers test with isEmpty.
    juce::Rectangle<int> area;

    // Visits every pixel row by row. The first match seeds a 1 by 1 rectangle and each later match
    // grows it by union, so the result is the bounding box of all matches, not their count.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255 && image.getPixelAt (x, y) == colour)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area;
}

// Renders the main view's node tree with a mouse aimed at its root. The mouse member is built from
// view.root, so view must stay declared above it: members are initialised in declaration order.
struct MAIN_VIEW_T
{
    MAIN_VIEW_T()
        : view (test::main_view_node())
    {
    }

    // The control a screen reader finds under this title.
    FIGMA_NODE_RENDERER_T& control (const juce::String& title)
    {
        // Looks the control up through the accessibility tree. A missing title fails the test
        // instead of returning null.
        return test::control (*view.root, title);
    }

    RECORDING_RENDERER_T view;
    MOUSE_T mouse { *view.root };
};
} // namespace

TEST (CONTROLS, ToggleFlipsOnEachClickAndReportsItsNewStateButNotWithoutTrigger)
{
    RECORDING_RENDERER_T toggle (make_control ("toggle", "accept_privacy", 24, 24));
    MOUSE_T mouse (*toggle.root);

    // Clicks the centre of the 24 by 24 toggle. Each click flips the checked state, so two clicks
    // return it to unchecked.
    mouse.click ({ 12, 12 });
    EXPECT_TRUE (test::is_checked (toggle.control()));
    mouse.click ({ 12, 12 });
    EXPECT_FALSE (test::is_checked (toggle.control()));

    // One event per click. Each event carries the toggle's new state as a bool: true after the
    // first click, false after the second.
    ASSERT_EQ (toggle.events.size(), 2u);
    const auto& first = toggle.events[0];
    EXPECT_EQ (first.trigger, "accept_privacy_toggle_click");
    EXPECT_EQ (first.kind, "toggle");
    EXPECT_EQ (first.control_name, "accept_privacy");
    EXPECT_EQ (first.event, "state_changed");
    EXPECT_TRUE (first.value.isBool());
    EXPECT_TRUE (static_cast<bool> (first.value));
    EXPECT_FALSE (static_cast<bool> (toggle.events[1].value));

    // With the trigger cleared, a click neither checks the box nor reports anything, so the
    // checked state follows the reported change.
    auto silent_node = make_control ("toggle", "silent", 24, 24);
    silent_node.trigger = {};
    RECORDING_RENDERER_T silent (silent_node);
    MOUSE_T silent_mouse (*silent.root);
    silent_mouse.click ({ 12, 12 });
    EXPECT_FALSE (test::is_checked (silent.control()));
    EXPECT_TRUE (silent.events.empty());
}

TEST (CONTROLS, ButtonLikeKindsReportClickedAndTraceTheClick)
{
    // Kinds are matched exactly; anything that is not a known kind acts as a button.
    for (const juce::String kind : { "button", "mvp", "", "Toggle", "slider" })
    {
        // Names the kind in any failure, since the loop checks several kinds within one test.
        SCOPED_TRACE (kind);
        test::LOG_CAPTURE_T log;
        RECORDING_RENDERER_T button (make_control (kind, "go", 40, 20));
        MOUSE_T mouse (*button.root);

        mouse.click ({ 5, 5 });

        ASSERT_EQ (button.events.size(), 1u);
        EXPECT_EQ (button.events[0].event, "clicked");
        EXPECT_TRUE (button.events[0].value.isVoid());
        // The trigger is the control name, the kind and "click" joined by underscores. The empty
        // kind gives "go__click", and "Toggle" with a capital stays a button because kinds match
        // exactly.
        const auto trigger = "go_" + kind + "_click";
        // A button logs two lines in order: the release trace with the position in the control's
        // own coordinates and whether that position lies inside, then the click dispatch.
        EXPECT_EQ (logged (log),
                   "[click-trace] mouseUp kind=" + kind + " ctrl=go trigger=" + trigger + " pos=(5,5) bounds=(0,0,40x20) contains=1\n"
                                                                                          "[click-trace] on_click_button ctrl=go trigger="
                       + trigger);
    }
}

TEST (CONTROLS, ButtonWithoutTriggerOnlyTracesTheReleaseAndNoCallbackIsHarmless)
{
    test::LOG_CAPTURE_T log;
    auto node = make_control ("button", "back", 80, 40);
    node.trigger = {};
    RECORDING_RENDERER_T button (node);
    MOUSE_T mouse (*button.root);

    // (79, 39) is the last pixel inside an 80 by 40 box, so the release still counts as inside.
    // Without a trigger only the release trace is logged and nothing is reported.
    mouse.click ({ 79, 39 });

    EXPECT_TRUE (button.events.empty());
    EXPECT_EQ (logged (log), "[click-trace] mouseUp kind=button ctrl=back trigger= pos=(79,39) bounds=(0,0,80x40) contains=1");

    // Built directly with an empty callback and its trigger kept. The click still logs its
    // dispatch line once and nothing fails. The earlier trigger-less button logged no dispatch
    // line, so the count of 1 comes from this one.
    FIGMA_NODE_RENDERER_T without_callback (make_control ("button", "back", 80, 40), {});
    without_callback.setBounds (0, 0, 80, 40);
    without_callback.setVisible (true);
    MOUSE_T other_mouse (without_callback);
    other_mouse.click ({ 10, 10 });
    EXPECT_EQ (log.count_starting_with ("[click-trace] on_click_button ctrl=back"), 1);
}

TEST (CONTROLS, PressDraggedOutAndReleasedSendsNothing)
{
    struct CASE_T
    {
        juce::Point<int> release;
        const char* position_text;
    };

    // Each release lies just outside the 44 by 44 button. x = 44 and y = 44 are the first pixels
    // past its right and bottom edges, 60 is well to the right, and (-1, 0) is one pixel to the
    // left.
    const std::vector<CASE_T> cases {
        { { 60, 22 }, "pos=(60,22)" },
        { { 44, 22 }, "pos=(44,22)" },
        { { 22, 44 }, "pos=(22,44)" },
        { { -1, 0 }, "pos=(-1,0)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position_text);
        test::LOG_CAPTURE_T log;
        auto node = make_control ("button", "stop", 44, 44);
        node.has_pressed_fill = true;
        node.pressed_fill = juce::Colours::white;
        RECORDING_RENDERER_T button (node);
        MOUSE_T mouse (*button.root);

        // Reads the centre pixel of a fresh snapshot. The white pressed fill shows there only
        // while the press lasts.
        const auto looks_pressed = [&button] { return test::snapshot (button.control()).getPixelAt (22, 22) == juce::Colours::white; };
        mouse.press ({ 22, 22 });
        EXPECT_TRUE (looks_pressed());
        mouse.release (c.release);

        // Releasing outside both clears the pressed look and sends no event. The trace still
        // records the release, with contains=0.
        EXPECT_FALSE (looks_pressed());
        EXPECT_TRUE (button.events.empty());
        EXPECT_EQ (logged (log), "[click-trace] mouseUp kind=button ctrl=stop trigger=stop_button_click " + juce::String (c.position_text) + " bounds=(0,0,44x44) contains=0");
    }
}

TEST (CONTROLS, PlayButtonOfTheMainViewTracesTheExactClickLine)
{
    MAIN_VIEW_T main;
    test::LOG_CAPTURE_T log;

    // The press lands on the button, not on its icon child, which takes no clicks.
    EXPECT_EQ (main.mouse.press (PLAY_CENTRE), &main.control ("Play"));
    main.mouse.release (PLAY_CENTRE);

    // The trace gives pos=(22,22) because the position is local to the button: (78, 648) minus its
    // corner (56, 626).
    EXPECT_EQ (logged (log),
               "[click-trace] mouseUp kind=button ctrl=play trigger=play_button_click pos=(22,22) bounds=(0,0,44x44) contains=1\n"
               "[click-trace] on_click_button ctrl=play trigger=play_button_click");
    ASSERT_EQ (main.view.events.size(), 1u);
    EXPECT_EQ (main.view.events[0].trigger, "play_button_click");
    EXPECT_EQ (main.view.events[0].kind, "button");
    EXPECT_EQ (main.view.events[0].control_name, "play");
    EXPECT_EQ (main.view.events[0].event, "clicked");
}

TEST (CONTROLS, NumberBoxWheelStepsTheShownValueByOneAndReportsADouble)
{
    MAIN_VIEW_T main;
    auto& bpm = main.control ("Bpm");
    // The document's "120".
    auto& text_child = *bpm.getChildComponent (0);

    // Over the "120" text, the wheel reaches the number box that holds it.
    EXPECT_EQ (main.mouse.wheel (BPM_CENTRE, 0.1f), &bpm);
    // A wheel delta of 0.1 is one full step up, so 120 becomes 121. The text child is hidden once
    // the box shows a value of its own.
    EXPECT_EQ (test::value_of (bpm), "121");
    EXPECT_FALSE (text_child.isVisible());
    ASSERT_EQ (main.view.events.size(), 1u);
    EXPECT_EQ (main.view.events[0].event, "value_changed");
    EXPECT_TRUE (main.view.events[0].value.isDouble());
    EXPECT_EQ (static_cast<double> (main.view.events[0].value), 121.0);

    // Speed does not matter; tiny deltas are no step at all.
    main.mouse.wheel (BPM_CENTRE, -3.0f);
    main.mouse.wheel (BPM_CENTRE, -0.2f);
    main.mouse.wheel (BPM_CENTRE, 0.0005f);
    main.mouse.wheel (BPM_CENTRE, -0.0005f);
    EXPECT_EQ (test::value_of (bpm), "119");
    EXPECT_EQ (main.view.events.size(), 3u);
}

TEST (CONTROLS, NumberStepRoundsHalvesAwayFromZero)
{
    struct CASE_T
    {
        const char* base;
        int direction;
        const char* shown;
    };

    // The signs stay symmetric: "0.5" stepped up shows "2" and "-0.5" stepped down shows "-2". "7
    // bpm" reads as 7 (down to 6) and "none" as 0 (down to -1).
    for (const auto& c : { CASE_T { "120", 1, "121" }, CASE_T { "0.5", 1, "2" }, CASE_T { "-0.5", -1, "-2" },
                           CASE_T { "7 bpm", -1, "6" }, CASE_T { "none", -1, "-1" }, CASE_T { "1.4", 1, "2" } })
    {
        SCOPED_TRACE (c.base);
        EXPECT_EQ (integer_text (step_number_value (c.base, c.direction)), c.shown);
    }
}

TEST (CONTROLS, NumberEditorOpensOnTheShownTextWithAllOfItSelected)
{
    MAIN_VIEW_T main;
    auto& bpm = main.control ("Bpm");

    // A click both opens the editor and reports "clicked" with no value. The value changes only
    // when an edit is committed.
    main.mouse.click (BPM_CENTRE);

    auto* editor = test::text_editor (*main.view.root, "Bpm");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "120");
    // All three characters of "120" are selected, so the first typed key replaces the whole text.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 3));
    EXPECT_EQ (editor->getBounds(), bpm.getLocalBounds());
    EXPECT_EQ (editor->getParentComponent(), &bpm);
    EXPECT_FALSE (bpm.getChildComponent (0)->isVisible());
    ASSERT_EQ (main.view.events.size(), 1u);
    EXPECT_EQ (main.view.events[0].event, "clicked");
    EXPECT_TRUE (main.view.events[0].value.isVoid());
}

TEST (CONTROLS, NumberEditorCommitsOnReturnOrFocusLossAndCancelsOnEscape)
{
    enum class END_E
    {
        return_key,
        escape_key,
        focus_lost
    };

    struct CASE_T
    {
        juce::String keys;
        END_E end;
        bool shows_value;
        juce::String shown;
        juce::var reported; // void: no event
    };

    // Whether the reported value is a double or the typed string follows committed_number_value:
    // "120.5" and "-3" become numbers, while "1.2.3", "007" and "-" stay text.
    const std::vector<CASE_T> cases {
        { "1.2.3", END_E::return_key, true, "1.2.3", "1.2.3" },
        { "120.5", END_E::return_key, true, "120.5", 120.5 },
        { "007", END_E::return_key, true, "007", "007" },
        { "-", END_E::return_key, true, "-", "-" },
        { "-3", END_E::return_key, true, "-3", -3.0 },
        { "77", END_E::focus_lost, true, "77", 77.0 },
        // Letters are refused and the text stops at 8 characters.
        { "12a3456789", END_E::return_key, true, "12345678", 12345678.0 },
        { "99", END_E::escape_key, false, {}, {} },
        // Typing a letter over the selection leaves nothing: an empty text commits nothing.
        { "x", END_E::return_key, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys);
        RECORDING_RENDERER_T box (make_number_box());
        auto& bpm = box.control();
        auto& text_child = *bpm.getChildComponent (0);
        MOUSE_T mouse (*box.root);

        mouse.click ({ 40, 22 });
        auto* editor = test::text_editor (*box.root, "Bpm");
        ASSERT_NE (editor, nullptr);
        box.events.clear();

        // Delete first removes the selected "120", so the refused "x" leaves the editor empty.
        if (c.keys == "x")
            press_key (*editor, juce::KeyPress::deleteKey);

        type_keys (*editor, c.keys);

        switch (c.end)
        {
            case END_E::return_key: EXPECT_TRUE (press_key (*editor, juce::KeyPress::returnKey)); break;
            case END_E::escape_key: EXPECT_TRUE (press_key (*editor, juce::KeyPress::escapeKey)); break;
            case END_E::focus_lost: editor->focusLost (juce::Component::focusChangedDirectly); break;
        }

        // Waits until no editor titled Bpm remains, so the checks below see the box after the
        // editor has closed.
        ASSERT_TRUE (test::run_until ([&box] { return test::text_editor (*box.root, "Bpm") == nullptr; }));
        // Handles any messages still pending before the value and events are read.
        test::drain_messages();

        // A screen reader reads the shown value, the document's "120" until one has been shown.
        EXPECT_EQ (test::value_of (bpm), c.shows_value ? c.shown : juce::String ("120"));
        // The document's "120" comes back unless a value has been shown.
        EXPECT_EQ (text_child.isVisible(), ! c.shows_value);

        // A void expectation means the case must report nothing at all.
        if (c.reported.isVoid())
        {
            EXPECT_TRUE (box.events.empty());
        }
        else
        {
            ASSERT_EQ (box.events.size(), 1u);
            EXPECT_EQ (box.events[0].event, "value_changed");
            // Compares the type as well as the text, since "007" must arrive as a string while
            // "-3" must arrive as a double.
            EXPECT_EQ (box.events[0].value.isString(), c.reported.isString());
            EXPECT_EQ (box.events[0].value.toString(), c.reported.toString());
        }
    }
}

TEST (CONTROLS, CommittedNumberIsANumberOnlyWhenWrittenPlainly)
{
    for (const auto* text : { "120", "120.5", "-3", "0", "0.25" })
    {
        SCOPED_TRACE (text);
        const auto value = committed_number_value (text);
        EXPECT_TRUE (value.isDouble());
        EXPECT_EQ (static_cast<double> (value), juce::String (text).getDoubleValue());
    }

    // Each of these keeps its text: several dots, a lone minus, a leading zero, a leading dot, a
    // trailing zero after the point, or a minus inside the number.
    for (const auto* text : { "1.2.3", "-", "007", ".5", "120.50", "12-3" })
    {
        SCOPED_TRACE (text);
        const auto value = committed_number_value (text);
        EXPECT_TRUE (value.isString());
        EXPECT_EQ (value.toString(), text);
    }
}

TEST (CONTROLS, WheelWhileEditingChangesTheValueNotTheEditorAndCancelKeepsIt)
{
    RECORDING_RENDERER_T box (make_number_box());
    auto& bpm = box.control();
    MOUSE_T mouse (*box.root);

    // The first wheel step makes the shown value 121, so the editor then opens on "121", not on
    // the document's "120".
    mouse.wheel ({ 40, 22 }, 1.0f);
    mouse.click ({ 40, 22 });
    auto* editor = test::text_editor (*box.root, "Bpm");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "121");

    // While the editor is open, the wheel changes the box's value to 122 but leaves the editor's
    // text at 121.
    mouse.wheel ({ 40, 22 }, 1.0f);
    EXPECT_EQ (test::value_of (bpm), "122");
    EXPECT_EQ (editor->getText(), "121");

    // Escape drops the edit but keeps the 122 the wheel set. The document's text stays hidden
    // because a value has been shown.
    press_key (*editor, juce::KeyPress::escapeKey);
    ASSERT_TRUE (test::run_until ([&box] { return test::text_editor (*box.root, "Bpm") == nullptr; }));
    EXPECT_EQ (test::value_of (bpm), "122");
    EXPECT_FALSE (bpm.getChildComponent (0)->isVisible());
}

TEST (CONTROLS, DropdownWheelWrapsAtBothEnds)
{
    struct CASE_T
    {
        std::vector<float> steps;
        const char* shown;
        int index;
    };

    // The traces fit a count that starts at index 0 before any choice: one step up gives index 1,
    // one step down wraps to 2, and three steps up come round to 0. The "shown" strings are the
    // options at those indexes.
    const std::vector<CASE_T> cases {
        { { 1.0f }, "4/4", 1 },
        { { -1.0f }, "5/4", 2 },
        { { -1.0f, 1.0f }, "3/4", 0 },
        { { 1.0f, 1.0f, 1.0f }, "3/4", 0 },
        { { 1.0f, -1.0f, -1.0f }, "5/4", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        MAIN_VIEW_T main;
        auto& dropdown = main.control ("Time signature");

        for (auto step : c.steps)
            EXPECT_EQ (main.mouse.wheel (TIME_SIGNATURE_CENTRE, step), &dropdown);

        EXPECT_EQ (test::value_of (dropdown), c.shown);
        // One selection_changed event per wheel step. Its value is an object holding the chosen
        // text and its integer index.
        ASSERT_EQ (main.view.events.size(), c.steps.size());
        const auto& last = main.view.events.back();
        EXPECT_EQ (last.event, "selection_changed");
        EXPECT_EQ (last.value.getProperty ("value", {}).toString(), c.shown);
        EXPECT_TRUE (last.value.getProperty ("index", {}).isInt());
        EXPECT_EQ (static_cast<int> (last.value.getProperty ("index", {})), c.index);

        // After any choice, both "4" texts are hidden and the chosen text is drawn in their place.
        for (auto* child : dropdown.getChildren())
            EXPECT_FALSE (child->isVisible());
    }
}

TEST (CONTROLS, DropdownMenuChoiceReplacesBothTextsInTheFirstTextsStyle)
{
    MAIN_VIEW_T main;
    auto& dropdown = main.control ("Time signature");
    // The colour the document's first "4" is drawn in.
    const auto text_colour = juce::Colour (240, 240, 240);
    // Checks that the document's first "4" really shows this colour, so the search for it after
    // the choice is meaningful.
    ASSERT_FALSE (area_of_colour (test::snapshot (*dropdown.getChildComponent (0)), text_colour).isEmpty());

    // A click opens the menu and reports nothing; dismissing it changes nothing.
    MENU_HOST_T menus;
    main.mouse.click (TIME_SIGNATURE_CENTRE);
    EXPECT_EQ (menus.open_menus(), 1);
    EXPECT_TRUE (main.view.events.empty());
    // Returns true because the click left exactly one menu open.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (test::run_until ([&menus] { return menus.open_menus() == 0; }));
    test::drain_messages();
    EXPECT_TRUE (main.view.events.empty());
    EXPECT_EQ (test::value_of (dropdown), "4 4");

    // What the menu hands back: item ids are positions + 1; anything else is no choice.
    auto menu_result = dropdown.make_dropdown_result_callback();
    // With three options, ids 1 to 3 are choices. 0, 4 and -1 fall outside that range and change
    // nothing.
    menu_result (0);
    menu_result (4);
    menu_result (-1);
    EXPECT_TRUE (main.view.events.empty());

    // Id 1 is position 0, so "3/4" is shown and reported with index 0.
    menu_result (1);
    EXPECT_EQ (test::value_of (dropdown), "3/4");
    ASSERT_EQ (main.view.events.size(), 1u);
    EXPECT_EQ (main.view.events[0].event, "selection_changed");
    EXPECT_EQ (main.view.events[0].value.getProperty ("value", {}).toString(), "3/4");
    EXPECT_EQ (static_cast<int> (main.view.events[0].value.getProperty ("index", {})), 0);

    for (auto* child : dropdown.getChildren())
        EXPECT_FALSE (child->isVisible());

    // "3/4" is drawn once, centred in the box, in the colour of the first "4".
    const auto text_area = area_of_colour (test::snapshot (dropdown), text_colour);
    ASSERT_FALSE (text_area.isEmpty());
    EXPECT_NEAR (text_area.toFloat().getCentreX(), dropdown.getWidth() * 0.5f, 1.5f);
    EXPECT_NEAR (text_area.toFloat().getCentreY(), dropdown.getHeight() * 0.5f, 1.5f);
    // Under 19 pixels high, the height of one "4" text, so only a single line is drawn and not the
    // two stacked texts.
    EXPECT_LT (text_area.getHeight(), 19);
}

TEST (CONTROLS, MenuResultAfterTheRendererIsDeletedIsIgnored)
{
    MENU_HOST_T menus;
    std::vector<CONTROL_EVENT_T> events;
    auto node = make_dropdown ({ "3/4", "4/4", "5/4" });
    auto renderer = std::make_unique<FIGMA_NODE_RENDERER_T> (node, [&events] (const CONTROL_EVENT_T& e) { events.push_back (e); });
    renderer->setBounds (0, 0, 56, 44);
    renderer->setVisible (true);
    // The result callback is taken while the renderer still exists and is called after it has
    // gone.
    auto menu_result = renderer->make_dropdown_result_callback();

    MOUSE_T mouse (*renderer);
    mouse.click ({ 28, 22 });
    EXPECT_EQ (menus.open_menus(), 1);
    // Deletes the renderer while its menu is still open.
    renderer.reset();

    // The framework keeps a menu whose target is gone open while the application has the focus
    // (and closes it when nothing of the application has the focus): closed, or making a late
    // choice, it reports nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (test::run_until ([&menus] { return menus.open_menus() == 0; }));
    // A choice arriving after deletion: id 2 would be "4/4", yet no event may reach the recorder.
    menu_result (2);
    test::drain_messages();
    EXPECT_TRUE (events.empty());
}

TEST (CONTROLS, DropdownWithoutOptionsReportsClickedAndIgnoresTheWheel)
{
    RECORDING_RENDERER_T dropdown (make_dropdown ({}));
    MOUSE_T mouse (*dropdown.root);

    // Without options the wheel neither reports nor changes the value, which still reads from the
    // two texts.
    mouse.wheel ({ 28, 22 }, 1.0f);
    EXPECT_TRUE (dropdown.events.empty());
    EXPECT_EQ (test::value_of (dropdown.control()), "4 4");

    MENU_HOST_T menus;
    // A click then acts as a button: it reports "clicked" and opens no menu.
    mouse.click ({ 28, 22 });
    ASSERT_EQ (dropdown.events.size(), 1u);
    EXPECT_EQ (dropdown.events[0].event, "clicked");
    EXPECT_EQ (menus.open_menus(), 0);
}

TEST (CONTROLS, TextInputsReportEveryChangeAndCodeTakesAtMostSixDigits)
{
    struct CASE_T
    {
        const char* control_name;
        const char* title;
        juce::String typed;
        juce::String kept;
    };

    // The code field keeps digits only and at most six of them: "12a3-4567" yields 1 to 7 as
    // digits, cut to "123456". The e-mail field keeps everything typed.
    const std::vector<CASE_T> cases {
        { "code", "Code", "12a3-4567", "123456" },
        { "email", "Email", juce::CharPointer_UTF8 ("Ann.Lee+x@\xc3\xa9xample.com 12345678"), juce::CharPointer_UTF8 ("Ann.Lee+x@\xc3\xa9xample.com 12345678") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control_name);
        auto node = make_control ("text_input", c.control_name, 280, 56);
        node.has_fill = true;
        node.fill = juce::Colour (40, 40, 64);
        auto placeholder = make_text (16, 0, 248, 56, "------");
        placeholder.font_size = 24.0f;
        node.children.push_back (placeholder);

        RECORDING_RENDERER_T field (node);
        // A text input has its editor from the start, with no click needed to open it.
        auto* found = test::text_editor (*field.root, c.title);
        ASSERT_NE (found, nullptr);
        auto& editor = *found;

        // The placeholder is hidden for good; the editor covers the node and starts empty.
        EXPECT_FALSE (field.control().getChildComponent (0)->isVisible());
        EXPECT_EQ (editor.getBounds(), field.control().getLocalBounds());
        EXPECT_TRUE (editor.isVisible());
        EXPECT_TRUE (editor.isEmpty());
        // The editor is the component hit at the node's centre, so clicks on the field reach it
        // and not the placeholder.
        EXPECT_EQ (field.root->getComponentAt (140, 28), &editor);

        type_keys (editor, c.typed);
        // Handles anything posted while typing before the events are read.
        test::drain_messages();

        EXPECT_EQ (editor.getText(), c.kept);
        ASSERT_FALSE (field.events.empty());
        EXPECT_EQ (field.events.back().event, "value_changed");
        EXPECT_EQ (field.events.back().value.toString(), c.kept);
        EXPECT_EQ (field.events.back().kind, "text_input");

        // Return is reported and also left to the components above.
        field.events.clear();
        // Return is not consumed, so components above may act on it, yet it is still reported with
        // the field's current text.
        EXPECT_FALSE (press_key (editor, juce::KeyPress::returnKey));
        test::drain_messages();
        ASSERT_EQ (field.events.size(), 1u);
        EXPECT_EQ (field.events[0].event, "return_pressed");
        EXPECT_EQ (field.events[0].value.toString(), c.kept);
        EXPECT_FALSE (press_key (editor, juce::KeyPress::escapeKey));
    }
}

TEST (CONTROLS, FieldsKeepTheirRulesWhenPastedOrSetByAScreenReader)
{
    enum class BY_E
    {
        screen_reader,
        paste
    };

    struct CASE_T
    {
        const char* control_name;
        const char* title;
        juce::String before;
        BY_E by;
        std::string input;
        juce::String kept;
    };

    // 319 "a" characters followed by the two bytes after them make 321 bytes, one past the
    // 320-byte cap. The whole trailing character is dropped, leaving the 319 "a"s.
    const std::string a_319 (319, 'a');
    // Code field traces: "x1y2z3-9999999" keeps digits 1, 2, 3 and then 9s up to six, giving
    // "123999"; pasting "345678" after "12" gives 12345678, cut to "123456".
    const std::vector<CASE_T> cases {
        { "code", "Code", "", BY_E::screen_reader, "x1y2z3-9999999", "123999" },
        { "code", "Code", "12", BY_E::paste, "345678", "123456" },
        // The e-mail field holds what a stored session can: 320 bytes, whole characters only.
        { "email", "Email", "", BY_E::screen_reader, std::string (400, 'a'), juce::String (std::string (320, 'a')) },
        { "email", "Email", "", BY_E::screen_reader, a_319 + "\xc3\xa9", juce::String (a_319) },
        { "email", "Email", "", BY_E::screen_reader, "ann@\xc3\xa9xample.com", juce::CharPointer_UTF8 ("ann@\xc3\xa9xample.com") },
        // Clipboard bytes that are no UTF-8 text (a lone surrogate, a code point above U+10FFFF)
        // never become a field's text.
        { "email", "Email", "ann", BY_E::paste, "x\xed\xa0\x80y", "ann" },
        { "email", "Email", "ann", BY_E::paste, "x\xf4\x90\x80\x80y", "ann" },
    };

    for (const auto& c : cases)
    {
        // The trace shows up to the first 24 input bytes in hex, since some inputs are not valid
        // text to print.
        SCOPED_TRACE (juce::String (c.control_name) + ": " + juce::String::toHexString (c.input.data(), juce::jmin (24, (int) c.input.size())));
        auto node = make_control ("text_input", c.control_name, 280, 56);
        node.children.push_back (make_text (16, 0, 248, 56, "------"));
        RECORDING_RENDERER_T field (node);
        auto* editor = test::text_editor (*field.root, c.title);
        ASSERT_NE (editor, nullptr);
        // Sets the starting text and puts the caret at its end, so a paste appends to it.
        editor->setText (c.before, false);
        editor->moveCaretToEnd();

        if (c.by == BY_E::screen_reader)
        {
            // A screen reader replaces the whole text through the accessibility text interface.
            // The field's rules must still apply on that path.
            editor->getAccessibilityHandler()->getTextInterface()->setText (juce::String::fromUTF8 (c.input.data(), (int) c.input.size()));
        }
        else
        {
            // Another program of the desktop holds the clipboard; Ctrl+V pastes it.
            test::X_SELECTION_OWNER_T clipboard (c.input);
            ASSERT_TRUE (clipboard.owns_clipboard());
            editor->keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
            // The paste reads the clipboard exactly once.
            EXPECT_EQ (clipboard.times_read(), 1);
        }

        EXPECT_EQ (editor->getText(), c.kept);
    }

    // The number box takes from a screen reader what its editor would: at most 8 characters.
    MAIN_VIEW_T main;
    auto* value = main.control ("Bpm").getAccessibilityHandler()->getValueInterface();
    ASSERT_NE (value, nullptr);

    // 123456789 is nine digits and -0.000001 nine characters, past the 8 the editor keeps. Every
    // refused value leaves the box at "120".
    for (const auto refused : { 123456789.0, 1.0e300, -0.000001 })
    {
        value->setValue (refused);
        EXPECT_EQ (value->getCurrentValueAsString(), "120") << refused;
    }

    // "132.5" is five characters, within the cap, so it is taken as given.
    value->setValue (132.5);
    EXPECT_EQ (value->getCurrentValueAsString(), "132.5");

    main.mouse.click (BPM_CENTRE);
    auto* number_editor = test::text_editor (*main.view.root, "Bpm");
    ASSERT_NE (number_editor, nullptr);
    // The refused "x" drops out and the digits are cut to eight, giving "12345678".
    number_editor->getAccessibilityHandler()->getTextInterface()->setText ("12345678901x");
    EXPECT_EQ (number_editor->getText(), "12345678");
}

TEST (CONTROLS, WheelReachesTheNearestInteractiveAncestorAndStopsAtAnyControl)
{
    auto dropdown = make_dropdown ({ "a", "b", "c" });
    // The dropdown grows to 100 by 60. A frame holding a text fills its top half and a button
    // named inner fills its bottom half, from y 30 to 60.
    dropdown.w = 100.0f;
    dropdown.h = 60.0f;
    auto frame = make_box (0, 0, 100, 30);
    frame.children.push_back (make_text (0, 0, 100, 30, "label"));
    auto inner_button = make_control ("button", "inner", 100, 30);
    inner_button.y = 30.0f;
    dropdown.children = { frame, inner_button };

    RECORDING_RENDERER_T tree (dropdown);
    MOUSE_T mouse (*tree.root);

    // Through two nodes that take no mouse input.
    EXPECT_EQ (mouse.wheel ({ 50, 10 }, 1.0f), &tree.control());
    // One step up from no choice gives index 1, so "b".
    EXPECT_EQ (test::value_of (tree.control()), "b");

    // A button under the pointer takes the wheel and does nothing with it.
    auto& button = test::control (*tree.root, "Inner");
    // (50, 45) lies inside the button. The button takes the wheel, so the dropdown stays at "b"
    // and only the first step was reported.
    EXPECT_EQ (mouse.wheel ({ 50, 45 }, 1.0f), &button);
    EXPECT_EQ (test::value_of (tree.control()), "b");
    EXPECT_EQ (tree.events.size(), 1u);
}

TEST (CONTROLS, EditorsTakeTheirLookFromTheDocumentNotFromTheFramework)
{
    // Both editors write in the first TEXT child's colour, size and weight, in the default
    // typeface, on the node's fill; the text input is indented and outlined while focused.
    struct CASE_T
    {
        int32_t state;
        const char* control; // its title; "Bare" for a number box without fill and TEXT child
        bool number_box;
        juce::Colour background;
        juce::Colour text;
        float font_size;
        bool bold;
        int justification;
        int left_indent;
        int top_indent;
        juce::Colour focused_outline;
    };

    const juce::Colour primary (240, 240, 240);
    const juce::Colour transparent = juce::Colours::transparentBlack;
    // Expected looks per control: the number boxes are centred with no indent and no focused
    // outline, while the text inputs are left-aligned, indented 8 by 4, and outlined at 40% of the
    // text colour while focused.
    const std::vector<CASE_T> cases {
        { MAIN_VIEW, "Bpm", true, { 34, 34, 68 }, primary, 22.0f, true, juce::Justification::centred, 0, 0, transparent },
        { ONBOARDING_SIGN_IN_EMAIL, "Email", false, { 40, 40, 64 }, primary, 16.0f, false, juce::Justification::centredLeft, 8, 4, primary.withAlpha (0.4f) },
        { ONBOARDING_SIGN_IN_CODE, "Code", false, { 40, 40, 64 }, primary, 22.0f, false, juce::Justification::centredLeft, 8, 4, primary.withAlpha (0.4f) },
        { MAIN_VIEW, "Bare", true, juce::Colours::black, juce::Colours::white, 14.0f, false, juce::Justification::centred, 0, 0, transparent },
    };

    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view (&context);
    test::DESKTOP_HOST_T window (view, 1280, 720);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (view_state_name (c.state)) + " " + c.control);
        context.current_state = c.state;
        view.timerCallback();
        // A fresh bare number box is built on every pass but only used for the "Bare" case. It has
        // no fill and no TEXT child, so its editor falls back to black, white and 14 pixels.
        RECORDING_RENDERER_T bare (make_control ("numberbox", "bare", 80, 44));
        // The "Bare" case searches the bare box's root; the others search the window showing the
        // state just set.
        auto& shown = juce::String (c.control) == "Bare" ? static_cast<juce::Component&> (*bare.root) : window.window;

        // A number box has an editor only once opened, while a text input has one from the start.
        if (c.number_box)
            test::control (shown, c.control).open_number_editor();

        auto* editor = test::text_editor (shown, c.control);
        ASSERT_NE (editor, nullptr);
        // The editor's parent is the control, so its bounds must equal the control's local bounds.
        const auto& control = *editor->getParentComponent();

        EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), c.background);
        EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), c.text);
        // The selection is drawn in the text colour at 25% opacity, and selected text keeps the
        // plain text colour.
        EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), c.text.withAlpha (0.25f));
        EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), c.text);
        EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), c.text);
        EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId), transparent);
        EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), c.focused_outline);
        EXPECT_EQ (editor->getJustificationType().getFlags(), c.justification);
        EXPECT_EQ (editor->getLeftIndent(), c.left_indent);
        EXPECT_EQ (editor->getTopIndent(), c.top_indent);
        EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (0));
        EXPECT_EQ (editor->getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (editor->getFont().getHeight(), c.font_size);
        EXPECT_EQ (editor->getFont().isBold(), c.bold);
        EXPECT_EQ (editor->getBounds(), control.getLocalBounds());
    }
}
} // namespace sonvella
