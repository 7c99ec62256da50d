// The embedded design document, read the way the main view reads it: the
// whole text parsed once, the MAIN_VIEW root and each member of "additional_states" written back
// with juce::JSON::toString (multi-line, 15 decimal places) and handed to parse_figma_json.
#include "base/named_resource.h"
#include "view/design/design_parser.h"
#include "view/renderer/figma_node_renderer.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace sonvella
{
namespace
{
// One parsed state of the design document: the name it is looked up by, the raw JSON object, and
// the node tree built from that object's text. The tests compare the tree against the raw object.
struct STATE_TREE_T
{
    juce::String state;
    juce::var value; // the state's root object as the document holds it
    // Empty when parse_figma_json gave no result for this state's text. Every test that
    // dereferences it asserts has_value first, or goes through root_of.
    std::optional<FIGMA_NODE_T> root;
};

// Returns an empty string when no resource of that name is embedded. JSON::parse then fails on the
// empty string, so state_trees comes back empty and the count assertions report it.
juce::String design_text()
{
    int size = 0;
    const auto* data = get_named_resource ("design_json", size);
    // The size is passed explicitly, so the text ends at the resource's length rather than at a
    // terminating zero.
    return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
}

// Every state tree, parsed as the main view does, in document order.
const std::vector<STATE_TREE_T>& state_trees()
{
    // A function-local static, so the document is parsed only once per test process, by whichever
    // test asks first. Every later call returns the same vector, which lets tests compare node
    // addresses across calls.
    static const std::vector<STATE_TREE_T> trees = [] {
        std::vector<STATE_TREE_T> out;
        juce::var document;

        // If the text is not JSON, or its top level is not an object, no states are produced at
        // all. The size assertions in the first two tests then fail instead of crashing.
        if (juce::JSON::parse (design_text(), document).failed() || document.getDynamicObject() == nullptr)
            return out;

        // Converts each value back to multi-line text (allOnOneLine is false) with 15 decimal
        // places, then parses it. This is the text path the main view takes.
        // WritingBackAndReadingAgainChangesNothing checks that it matches reading the value
        // directly.
        const auto reparse = [] (const juce::var& value) { return parse_figma_json (juce::JSON::toString (value, false, 15)); };

        // The top-level object is itself the MAIN_VIEW root, so it comes first. The later tests
        // depend on this: TenStateRootsInOrder reads trees[0] for schema_version.
        out.push_back ({ "MAIN_VIEW", document, reparse (document) });

        // A missing or non-object "additional_states" adds nothing, leaving one tree. The members
        // keep the order in which the parsed object holds them, and TenStateRootsInOrder checks
        // that order.
        if (auto* states = document.getProperty ("additional_states", {}).getDynamicObject())
            for (const auto& member : states->getProperties())
                out.push_back ({ member.name.toString(), member.value, reparse (member.value) });

        return out;
    }();

    return trees;
}

// Looks a state up by name. The reference points into the static vector, so it stays valid for the
// whole process.
const FIGMA_NODE_T& root_of (const juce::String& state)
{
    for (const auto& tree : state_trees())
        if (tree.state == state && tree.root.has_value())
            return *tree.root;

    // The failure is non-fatal. The calling test goes on with an empty default node, so walks over
    // it visit one childless node and record nothing useful.
    ADD_FAILURE() << "no tree for " << state;
    static const FIGMA_NODE_T none;
    return none;
}

// Visits every node in document order (pre-order) with its top-left corner in the state root.
// The root itself is at 0, 0 whatever its own x and y.
void walk (const FIGMA_NODE_T& root,
           const std::function<void (const FIGMA_NODE_T&, float x, float y)>& visit)
{
    // Declared as std::function rather than auto so the lambda can call itself through its
    // by-reference capture. Each child's x and y are taken as relative to its parent, so positions
    // accumulate down the tree: a child at 16,12 holding a grandchild at 4,4 visits the grandchild
    // at 20,16.
    const std::function<void (const FIGMA_NODE_T&, float, float)> step = [&] (const FIGMA_NODE_T& node, float x, float y) {
        // The parent is visited before its children, which gives pre-order. The tables in the
        // tests list nodes in that order.
        visit (node, x, y);

        for (const auto& child : node.children)
            step (child, x + child.x, y + child.y);
    };

    step (root, 0.0f, 0.0f);
}

// The count includes the root, so a childless state counts 1.
int count_nodes (const FIGMA_NODE_T& root)
{
    int count = 0;
    walk (root, [&] (const FIGMA_NODE_T&, float, float) { ++count; });
    return count;
}

// Returns the first interactive node with that control name in pre-order, or nullptr. A later node
// with the same name in the same tree is never returned. Names repeated across states, such as
// "back", do not collide because each call searches one root.
const FIGMA_NODE_T* find_control (const FIGMA_NODE_T& root, const juce::String& control_name)
{
    const FIGMA_NODE_T* found = nullptr;
    walk (root, [&] (const FIGMA_NODE_T& node, float, float) {
        // The found check keeps the first match, because walk cannot stop early.
        if (found == nullptr && node.interactive && node.control_name == control_name)
            found = &node;
    });
    return found;
}

// Expected texts in the tables are written as UTF-8 byte escapes. JUCE's plain const char*
// constructor expects ASCII, so the bytes are read as UTF-8 here.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// gtest prints std::vector<std::string> element by element, so a mismatch shows both lists
// readably.
std::vector<std::string> to_std (const juce::StringArray& texts)
{
    std::vector<std::string> out;
    for (const auto& text : texts)
        out.push_back (text.toStdString());
    return out;
}

// The same order the document holds its states in, as TenStateRootsInOrder asserts. Tests that
// walk this list produce their lines in that order, and each name must be found by root_of.
const char* const STATE_ORDER[] = { "MAIN_VIEW", "MIDI_FULL_VIEW", "ONBOARDING_WELCOME", "ONBOARDING_AGREEMENTS",
                                    "ONBOARDING_SIGN_IN_EMAIL", "ONBOARDING_SIGN_IN_CODE", "ONBOARDING_NOT_INVITED",
                                    "MIXER_VIEW", "ARRANGER_VIEW", "RECORDINGS_VIEW" };
} // namespace

TEST (DESIGN_DOCUMENT, EveryStateParsesWithoutALogLine)
{
    // The parse happens here, inside the capture, unless an earlier test of this process did it.
    test::LOG_CAPTURE_T log;
    // MAIN_VIEW plus nine members of "additional_states".
    ASSERT_EQ (state_trees().size(), 10u);

    for (const auto& tree : state_trees())
        EXPECT_TRUE (tree.root.has_value()) << tree.state;

    // Any warning the parser logs while building the trees fails the test, and the captured lines
    // are printed.
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

TEST (DESIGN_DOCUMENT, TenStateRootsInOrder)
{
    struct ROOT_T
    {
        const char* state;
        const char* name;
    };

    const ROOT_T roots[] = {
        { "MAIN_VIEW", "MVP/Window" },
        { "MIDI_FULL_VIEW", "MVP/MidiAnalyzerFull" },
        { "ONBOARDING_WELCOME", "ONBOARDING_WELCOME" },
        { "ONBOARDING_AGREEMENTS", "ONBOARDING_AGREEMENTS" },
        { "ONBOARDING_SIGN_IN_EMAIL", "ONBOARDING_SIGN_IN_EMAIL" },
        { "ONBOARDING_SIGN_IN_CODE", "ONBOARDING_SIGN_IN_CODE" },
        { "ONBOARDING_NOT_INVITED", "ONBOARDING_NOT_INVITED" },
        { "MIXER_VIEW", "MIXER_VIEW" },
        { "ARRANGER_VIEW", "ARRANGER_VIEW" },
        { "RECORDINGS_VIEW", "RECORDINGS_VIEW" },
    };

    const auto& trees = state_trees();
    // Checked before indexing, so a missing state stops the test instead of reading past roots.
    ASSERT_EQ (trees.size(), std::size (roots));

    for (size_t i = 0; i < trees.size(); ++i)
    {
        EXPECT_EQ (trees[i].state, roots[i].state) << "state " << i;
        ASSERT_TRUE (trees[i].root.has_value()) << roots[i].state;

        const auto& root = *trees[i].root;
        EXPECT_EQ (root.name, roots[i].name) << roots[i].state;
        EXPECT_EQ (root.type, "FRAME") << roots[i].state;
        EXPECT_EQ (root.w, 1280.0f) << roots[i].state;
        EXPECT_EQ (root.h, 720.0f) << roots[i].state;
        EXPECT_TRUE (root.has_fill) << roots[i].state;
        // Every state root is expected to have the same opaque fill.
        EXPECT_EQ (root.fill.getARGB(), 0xff1a1a2eu) << roots[i].state; // background rgb(26, 26, 46)
    }

    // A further root's x and y are its place on the design tool's canvas (ignored by the view).
    EXPECT_EQ (root_of ("MIDI_FULL_VIEW").x, 1344.0f);
    // Because walk places a root at 0,0, this canvas offset never reaches the positions checked in
    // later tests.
    EXPECT_EQ (root_of ("MIDI_FULL_VIEW").y, 0.0f);
    EXPECT_EQ (root_of ("MAIN_VIEW").x, 0.0f);
    // The value is cast to int before comparing, so a stored integer or whole double both pass.
    EXPECT_EQ (root_of ("MAIN_VIEW").y, 0.0f);

    // The top level also carries the schema version, which nothing reads.
    EXPECT_EQ ((int) trees[0].value.getProperty ("schema_version", {}), 2);
}

// No such colour, in the table below.
constexpr juce::int64 NONE = -1;

// Builds one text line per expected row and one per interactive node actually found, then compares
// the two lists. One comparison therefore checks content, order and count together.
TEST (DESIGN_DOCUMENT, InteractiveNodesHaveTheirKindsPlacesAndColours)
{
    struct ROW_T
    {
        const char* state;
        const char* kind;
        const char* control_name;
        const char* trigger;
        float x, y, w, h, radius;
        // Wider than 24 bits so that -1 can mean "absent" without colliding with any real 0xRRGGBB
        // value.
        juce::int64 fill, active, pressed; // 0xRRGGBB, opaque; NONE: no such colour
    };

    // The design's interactive nodes, in document order.
    const ROW_T table[] = {
        { "MAIN_VIEW", "mvp", "window", "window_mvp_click", 0, 0, 1280, 720, 0, 0x1a1a2e, NONE, NONE },
        { "MAIN_VIEW", "mvp", "transport", "transport_mvp_click", 40, 608, 1200, 80, 0, 0x222244, NONE, NONE },
        { "MAIN_VIEW", "button", "play", "play_button_click", 56, 626, 44, 44, 999, 0x4488ff, NONE, NONE },
        { "MAIN_VIEW", "button", "stop", "stop_button_click", 112, 626, 44, 44, 6, 0x3a3a5e, NONE, NONE },
        { "MAIN_VIEW", "button", "record", "record_button_click", 168, 626, 44, 44, 999, 0xcc4444, NONE, NONE },
        { "MAIN_VIEW", "numberbox", "bpm", "bpm_numberbox_click", 224, 616, 80, 44, 6, 0x222244, NONE, NONE },
        { "MAIN_VIEW", "toggle", "fix_bpm", "fix_bpm_toggle_click", 224, 662, 80, 18, 4, 0x3a3a5e, 0xffaa00, NONE },
        { "MAIN_VIEW", "toggle", "metronome", "metronome_toggle_click", 316, 626, 44, 44, 6, 0x3a3a5e, 0xffffff, 0xffffff },
        { "MAIN_VIEW", "dropdown", "time_signature", "time_signature_dropdown_click", 372, 616, 56, 44, 6, 0x222244, NONE, NONE },
        { "MAIN_VIEW", "toggle", "fix_timesig", "fix_timesig_toggle_click", 372, 662, 56, 18, 4, 0x3a3a5e, 0xffaa00, NONE },
        { "MAIN_VIEW", "button", "midi_analyzer", "midi_analyzer_button_click", 572, 626, 576, 44, 6, 0x3a3a5e, NONE, NONE },
        { "MAIN_VIEW", "button", "mixer", "mixer_button_click", 1180, 20, 80, 40, 6, 0x3a3a5e, NONE, NONE },
        { "MAIN_VIEW", "button", "arranger", "arranger_button_click", 1180, 82, 80, 40, 6, 0x3a3a5e, NONE, NONE },
        { "MAIN_VIEW", "button", "recordings", "recordings_button_click", 1180, 144, 80, 40, 6, 0x3a3a5e, NONE, NONE },
        { "MIDI_FULL_VIEW", "mvp", "midianalyzerfull", "midianalyzerfull_mvp_click", 0, 0, 1280, 720, 0, 0x1a1a2e, NONE, NONE },
        { "MIDI_FULL_VIEW", "button", "back", "back_button_click", 16, 12, 80, 40, 6, 0x3a3a5e, NONE, NONE },
        { "ONBOARDING_WELCOME", "button", "get_started", "get_started_button_click", 530, 420, 220, 56, 8, 0x4488ff, NONE, NONE },
        { "ONBOARDING_AGREEMENTS", "toggle", "accept_privacy", "accept_privacy_toggle_click", 400, 264, 24, 24, 4, 0x282840, 0x4da882, 0x4f9c66 },
        { "ONBOARDING_AGREEMENTS", "button", "open_privacy_link", "open_privacy_link_button_click", 562, 264, 110, 24, 0, NONE, NONE, NONE },
        { "ONBOARDING_AGREEMENTS", "toggle", "accept_terms", "accept_terms_toggle_click", 400, 320, 24, 24, 4, 0x282840, 0x4da882, 0x4f9c66 },
        { "ONBOARDING_AGREEMENTS", "button", "open_terms_link", "open_terms_link_button_click", 542, 320, 140, 24, 0, NONE, NONE, NONE },
        { "ONBOARDING_AGREEMENTS", "button", "continue_to_signin", "continue_to_signin_button_click", 530, 440, 220, 56, 8, 0x4488ff, NONE, NONE },
        { "ONBOARDING_SIGN_IN_EMAIL", "text_input", "email", "email_text_input_click", 440, 248, 400, 48, 6, 0x282840, NONE, NONE },
        { "ONBOARDING_SIGN_IN_EMAIL", "button", "send_code", "send_code_button_click", 530, 320, 220, 48, 8, 0x4488ff, NONE, NONE },
        { "ONBOARDING_SIGN_IN_EMAIL", "button", "google_signin", "google_signin_button_click", 510, 432, 260, 48, 4, 0xffffff, NONE, NONE },
        { "ONBOARDING_SIGN_IN_EMAIL", "button", "back_to_welcome", "back_to_welcome_button_click", 580, 520, 120, 24, 0, NONE, NONE, NONE },
        { "ONBOARDING_SIGN_IN_CODE", "text_input", "code", "code_text_input_click", 500, 248, 280, 56, 6, 0x282840, NONE, NONE },
        { "ONBOARDING_SIGN_IN_CODE", "button", "verify_code", "verify_code_button_click", 530, 328, 220, 48, 8, 0x4488ff, NONE, NONE },
        { "ONBOARDING_SIGN_IN_CODE", "button", "resend_code", "resend_code_button_click", 570, 408, 140, 24, 0, NONE, NONE, NONE },
        { "ONBOARDING_SIGN_IN_CODE", "button", "back_to_welcome", "back_to_welcome_button_click", 580, 444, 120, 24, 0, NONE, NONE, NONE },
        { "ONBOARDING_NOT_INVITED", "button", "join_waitlist", "join_waitlist_button_click", 530, 320, 220, 56, 8, 0x56b464, NONE, NONE },
        { "ONBOARDING_NOT_INVITED", "button", "back_to_welcome", "back_to_welcome_button_click", 560, 408, 160, 24, 0, NONE, NONE, NONE },
        { "MIXER_VIEW", "", "", "mixer_mvp_click", 0, 0, 1280, 720, 0, 0x1a1a2e, NONE, NONE },
        { "MIXER_VIEW", "button", "back", "back_button_click", 16, 12, 80, 40, 6, 0x3a3a5e, NONE, NONE },
        { "ARRANGER_VIEW", "", "", "mixer_mvp_click", 0, 0, 1280, 720, 0, 0x1a1a2e, NONE, NONE },
        { "ARRANGER_VIEW", "button", "back", "back_button_click", 16, 12, 80, 40, 6, 0x3a3a5e, NONE, NONE },
        { "RECORDINGS_VIEW", "", "", "mixer_mvp_click", 0, 0, 1280, 720, 0, 0x1a1a2e, NONE, NONE },
        { "RECORDINGS_VIEW", "button", "back", "back_button_click", 16, 12, 80, 40, 6, 0x3a3a5e, NONE, NONE },
    };

    // One line per node, so that a difference shows as one readable line.
    const auto colour_text = [] (bool has, juce::Colour colour) -> juce::String { return has ? colour.toDisplayString (true) : juce::String ("none"); };
    // Adds full alpha to the table's RGB. For example, 0x4488ff becomes 0xff4488ff before
    // formatting, which matches the parsed colours that the root check shows are opaque ARGB.
    const auto expected_colour = [] (juce::int64 rgb) -> juce::String { return rgb == NONE ? juce::String ("none") : juce::Colour (0xff000000u | (juce::uint32) rgb).toDisplayString (true); };
    const auto line = [] (const juce::String& state, const juce::String& kind, const juce::String& control_name,
                          const juce::String& trigger, float x, float y, float w, float h, float radius,
                          const juce::String& fill, const juce::String& active, const juce::String& pressed) {
        // Expected and actual floats go through the same juce::String (float) formatting, so a
        // table value of 56 and a parsed 56.0f print identically.
        return (state + " " + kind.quoted() + " " + control_name.quoted() + " " + trigger.quoted() + " at "
                + juce::String (x) + "," + juce::String (y) + " size " + juce::String (w) + "x" + juce::String (h)
                + " radius " + juce::String (radius) + " fill " + fill + " active " + active + " pressed " + pressed)
            .toStdString();
    };

    // Rows with an empty kind and control name are the interactive roots of three states that
    // carry only a trigger. DocumentConventions skips them in its naming checks, since it requires
    // a non-empty kind.
    std::vector<std::string> expected;
    for (const auto& row : table)
        expected.push_back (line (row.state, row.kind, row.control_name, row.trigger, row.x, row.y, row.w, row.h, row.radius,
                                  expected_colour (row.fill), expected_colour (row.active), expected_colour (row.pressed)));

    std::vector<std::string> actual;
    // x and y come from walk, so they are positions within the state root rather than the node's
    // own parent-relative fields. w, h and radius are taken from the node as they are.
    for (const auto* state : STATE_ORDER)
        walk (root_of (state), [&] (const FIGMA_NODE_T& node, float x, float y) {
            if (node.interactive)
                actual.push_back (line (state, node.kind, node.control_name, node.trigger, x, y, node.w, node.h,
                                        node.corner_radius, colour_text (node.has_fill, node.fill),
                                        colour_text (node.has_active_fill, node.active_fill),
                                        colour_text (node.has_pressed_fill, node.pressed_fill)));
        });

    // Lists are compared rather than per-row assertions, so one missing node shows up as a shifted
    // list and not as a cascade of unrelated mismatches.
    EXPECT_EQ (actual, expected);
}

TEST (DESIGN_DOCUMENT, NumberBoxAndDropDownShowTheirTexts)
{
    const auto& main = root_of ("MAIN_VIEW");

    const auto* dropdown = find_control (main, "time_signature");
    ASSERT_NE (dropdown, nullptr);
    EXPECT_EQ (dropdown->kind, "dropdown");
    // Only the dropdown is expected to carry options. The loop at the end of this test checks that
    // no other node does.
    EXPECT_EQ (dropdown->options, (juce::StringArray { "3/4", "4/4", "5/4" }));

    // "4" over "4": two text children, the first above the second.
    juce::Array<const FIGMA_NODE_T*> fours;
    // Only direct TEXT children count, and their y values are relative to the dropdown.
    for (const auto& child : dropdown->children)
        if (child.type == "TEXT")
            fours.add (&child);
    ASSERT_EQ (fours.size(), 2);
    EXPECT_EQ (fours[0]->characters, "4");
    EXPECT_EQ (fours[1]->characters, "4");
    EXPECT_LT (fours[0]->y, fours[1]->y);
    // Allows the two texts to overlap by at most one unit. For example, a first text at y 2 with
    // height 20 ends at 22, so the second must start at 21 or lower down.
    EXPECT_LE (fours[0]->y + fours[0]->h, fours[1]->y + 1.0f);

    const auto* bpm = find_control (main, "bpm");
    ASSERT_NE (bpm, nullptr);
    EXPECT_EQ (bpm->kind, "numberbox");
    // Exactly one child, so the number box holds nothing but its value text.
    ASSERT_EQ (bpm->children.size(), 1u);
    EXPECT_EQ (bpm->children[0].type, "TEXT");
    EXPECT_EQ (bpm->children[0].characters, "120");

    // No other control carries options.
    for (const auto* state : STATE_ORDER)
        walk (root_of (state), [&] (const FIGMA_NODE_T& node, float, float) {
            // Comparing addresses works because root_of and find_control both hand out nodes
            // inside the same static vector.
            if (&node != dropdown)
            {
                EXPECT_TRUE (node.options.isEmpty()) << state << " " << node.name;
            }
        });
}

TEST (DESIGN_DOCUMENT, TextsInDocumentOrder)
{
    // An entry starting with "~" is a wildcard pattern (the e-mail placeholder is any example address).
    struct STATE_TEXTS_T
    {
        const char* state;
        std::vector<const char*> live; // texts of "TEXT" nodes, in document order
        std::vector<const char*> outlined; // names of "TEXT" nodes drawn as outlines (icons)
        // When true, `live` must match the state's texts one for one. When false, it is matched as
        // a subsequence.
        bool complete; // false: `live` need only appear in this order among others
    };

    const STATE_TEXTS_T states[] = {
        { "MAIN_VIEW",
          { "120", "FIX", "4", "4", "FIX", "\xe2\x80\x94", "MIDI", "0:00", "Mixer", "Arranger", "Recordings" },
          { "\xe2\x96\xb6", "\xe2\x96\xa0", "\xe2\x97\x8f" }, // play, stop, record symbols
          true },
        { "MIDI_FULL_VIEW", { "< Back", "\xe2\x80\x94", "\xe2\x80\x94", "D2", "C3", "C4", "C5", "C6" }, {}, false },
        { "ONBOARDING_WELCOME", { "Welcome to Sonvella", "Get Started" }, { "Real-time music intelligence \xe2\x80\x94 for you." }, true },
        { "ONBOARDING_AGREEMENTS",
          { "Before You Begin", "Please review and accept to continue.", "I have read the ", "Privacy Policy",
            "I agree to the ", "Terms of Service", "Continue" },
          {},
          true },
        { "ONBOARDING_SIGN_IN_EMAIL",
          { "Sign In", "We'll email you a 6-digit code.", "~?*@?*.?*", "Send code", "Sign in with Google" },
          { "\xe2\x80\x94 or \xe2\x80\x94", "\xe2\x86\x90 Back" },
          true },
        { "ONBOARDING_SIGN_IN_CODE",
          { "Enter Code", "Check your email for the 6-digit code.", "------", "Verify", "Resend code" },
          { "\xe2\x86\x90 Back" },
          true },
        { "ONBOARDING_NOT_INVITED",
          { "You're not on the invite list yet",
            "Sonvella is in private beta. Join the waitlist and we'll reach out soon.", "Join the Waitlist" },
          { "\xe2\x86\x90 Use a different email" },
          true },
        { "MIXER_VIEW", { "< Back", "Mixer", "Mixer (coming Sprint 2)" }, {}, true },
        { "ARRANGER_VIEW", { "< Back", "Arranger", "Arranger (coming Sprint 2)" }, {}, true },
        { "RECORDINGS_VIEW", { "< Back", "Recordings", "Recordings (coming Sprint 2)" }, {}, true },
    };

    // JUCE's matchesWildcard treats '*' as any run of characters and '?' as exactly one, so "?*"
    // requires at least one character. The match is case-sensitive because ignoreCase is false.
    const auto matches = [] (const juce::String& expected, const juce::String& actual) {
        return expected.startsWith ("~") ? actual.matchesWildcard (expected.substring (1), false) : actual == expected;
    };

    for (const auto& expected : states)
    {
        juce::StringArray live, outlined;
        walk (root_of (expected.state), [&] (const FIGMA_NODE_T& node, float, float) {
            if (node.type != "TEXT")
                return;

            // Outlined texts are compared by node name, while live texts are compared by their
            // characters.
            if (node.has_icon)
            {
                // An outlined text has no text keys; its name is the text it depicts.
                outlined.add (node.name);
                EXPECT_TRUE (node.characters.isEmpty()) << node.name;
                EXPECT_TRUE (node.font_family.isEmpty()) << node.name;
            }
            else
            {
                live.add (node.characters);
            }
        });

        juce::StringArray expected_outlined;
        for (const auto* name : expected.outlined)
            expected_outlined.add (utf8 (name));
        // Both sides are converted to std::string vectors so that a failure prints the two lists.
        EXPECT_EQ (to_std (outlined), to_std (expected_outlined)) << expected.state;

        if (expected.complete)
        {
            // An ASSERT here returns from the whole test, so states after a count mismatch are not
            // checked. The actual texts are printed, joined with " | ".
            ASSERT_EQ ((size_t) live.size(), expected.live.size()) << expected.state << ": " << live.joinIntoString (" | ");

            for (int i = 0; i < live.size(); ++i)
                EXPECT_TRUE (matches (utf8 (expected.live[(size_t) i]), live[i]))
                    << expected.state << " text " << i << ": " << live[i] << " (expected " << expected.live[(size_t) i] << ")";
        }
        else
        {
            // Greedy subsequence match: next advances only when the current expected entry
            // matches. For example, live "A X B" against expected "A B" moves next from 0 to 1 at
            // A, stays at X, and reaches 2 at B.
            size_t next = 0;
            for (const auto& text : live)
                if (next < expected.live.size() && matches (utf8 (expected.live[next]), text))
                    ++next;

            EXPECT_EQ (next, expected.live.size()) << expected.state << ": " << live.joinIntoString (" | ");
        }
    }
}

TEST (DESIGN_DOCUMENT, LiveTextsUseInterAtTheTopOfTheirBox)
{
    // Typeface "Inter", sizes 9 to 36; every text node uses "TOP" with "LEFT" or "CENTER".
    float smallest = 1000.0f, largest = 0.0f;
    // Counted so that an empty walk cannot pass the range checks below. With no texts, smallest
    // would stay at 1000 and largest at 0.
    int texts = 0;

    for (const auto* state : STATE_ORDER)
        walk (root_of (state), [&] (const FIGMA_NODE_T& node, float, float) {
            if (node.type != "TEXT" || node.has_icon)
                return;

            ++texts;
            EXPECT_EQ (node.font_family, "Inter") << state << " " << node.name;
            EXPECT_TRUE (node.has_fill) << state << " " << node.name;
            // The flags are compared exactly, so a text that combined any extra flag with top-left
            // or centred-top would fail.
            EXPECT_TRUE (node.justification.getFlags() == juce::Justification::topLeft
                         || node.justification.getFlags() == juce::Justification::centredTop)
                << state << " " << node.name << ": " << node.justification.getFlags();
            smallest = juce::jmin (smallest, node.font_size);
            largest = juce::jmax (largest, node.font_size);
        });

    EXPECT_GT (texts, 0);
    EXPECT_EQ (smallest, 9.0f);
    EXPECT_EQ (largest, 36.0f);
}

namespace
{
// Relative luminance and contrast ratio of two opaque colours, as accessibility guidelines
// define them (4.5 : 1 is the usual minimum for text, 3 : 1 for the outline of a control).
double relative_luminance (juce::Colour colour)
{
    // Undoes the sRGB transfer curve for one 0 to 255 channel. A channel of 0 gives 0 and 255
    // gives 1.
    const auto channel = [] (juce::uint8 value) {
        const auto s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * channel (colour.getRed()) + 0.7152 * channel (colour.getGreen()) + 0.0722 * channel (colour.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = relative_luminance (a), lb = relative_luminance (b);
    // Ranges from 1, for equal luminance, to 21: white on black gives (1 + 0.05) / (0 + 0.05).
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}
} // namespace

TEST (DESIGN_DOCUMENT, TypedTextAndTheFocusedOutlineOfTextFieldsStandOutFromTheField)
{
    // A field's editor writes in the colour of the field's first TEXT child (white without one)
    // on the field's fill, and outlines itself while focused in that colour at 0.4 opacity.
    const juce::Colour primary_text (240, 240, 240);
    int fields = 0;

    for (const auto* state : STATE_ORDER)
        walk (root_of (state), [&] (const FIGMA_NODE_T& node, float, float) {
            if (node.kind != design_kind::text_input)
                return;

            ++fields;
            // A field without a fill is judged against black, the harshest background for light
            // text.
            const auto background = node.has_fill ? node.fill : juce::Colours::black;
            auto text = juce::Colours::white;

            for (const auto& child : node.children)
                if (child.type == "TEXT")
                {
                    // Only the first TEXT child decides the colour, which is why the loop breaks.
                    text = child.has_fill ? child.fill : juce::Colours::white;
                    break;
                }

            SCOPED_TRACE (node.control_name);
            EXPECT_EQ (text, primary_text);
            // With the table's field fill 0x282840 and text 240,240,240, this comes to about 12.5.
            EXPECT_GE (contrast (text, background), 4.5);
            // Blending the text at 0.4 over that fill gives roughly 120,120,134, about 3.3 : 1
            // against the field.
            EXPECT_GE (contrast (background.overlaidWith (text.withAlpha (0.4f)), background), 3.0);
        });

    // Matches the two text_input rows in the interactive-node table.
    EXPECT_EQ (fields, 2);
}

TEST (DESIGN_DOCUMENT, BothAgreementRowsLeaveTheSameGapBeforeTheirLink)
{
    // The ink of each text as the renderer lays it out, in the state's coordinates.
    const auto ink = [] (const juce::String& characters) {
        juce::Rectangle<float> bounds;
        // If the same characters occur more than once, the last match in pre-order wins, because
        // bounds is overwritten.
        walk (root_of ("ONBOARDING_AGREEMENTS"), [&] (const FIGMA_NODE_T& node, float x, float y) {
            if (node.type != "TEXT" || node.characters != characters)
                return;

            juce::GlyphArrangement glyphs;
            // Laid out on one line with no minimum horizontal scale, in a box at the node's
            // position within the state. The path bounds are the visible glyph ink, not advance
            // widths, so the gap measured is the blank space a reader sees.
            glyphs.addFittedText (FIGMA_NODE_RENDERER_T::make_node_font (node.font_family, node.font_size, node.font_bold),
                                  node.characters, x, y, node.w, node.h, node.justification, 1, 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            bounds = outline.getBounds();
        });
        // An empty rectangle means the text was not found or drew nothing, which would make the
        // gaps below meaningless.
        EXPECT_FALSE (bounds.isEmpty()) << characters;
        return bounds;
    };

    // Measured from the right edge of each lead-in text's ink to the left edge of its link's ink.
    const auto privacy_gap = ink ("Privacy Policy").getX() - ink ("I have read the ").getRight();
    const auto terms_gap = ink ("Terms of Service").getX() - ink ("I agree to the ").getRight();

    // About a word space, and equal but for placing each text on a whole unit.
    EXPECT_GT (privacy_gap, 2.0f);
    EXPECT_LT (privacy_gap, 8.0f);
    EXPECT_NEAR (privacy_gap, terms_gap, 0.5f);
}

TEST (DESIGN_DOCUMENT, MidiFullViewHasItsPianoRollRows)
{
    // 47 key rows (MIDI notes 38 to 84), each 13.957447 units high: (720 - 64) / 47.
    int rows = 0;
    walk (root_of ("MIDI_FULL_VIEW"), [&] (const FIGMA_NODE_T& node, float, float) {
        // Any node of that height counts, so other nodes sharing the row height also raise the
        // total; hence at least 47 rather than exactly 47.
        if (std::abs (node.h - 13.957447f) < 1.0e-4f)
            ++rows;
    });
    EXPECT_GE (rows, 47);

    // Nothing in it is interactive but its root and the back button.
    int interactive = 0;
    walk (root_of ("MIDI_FULL_VIEW"), [&] (const FIGMA_NODE_T& node, float, float) { interactive += node.interactive ? 1 : 0; });
    // Agrees with the two MIDI_FULL_VIEW rows in the interactive-node table.
    EXPECT_EQ (interactive, 2);
}

TEST (DESIGN_DOCUMENT, WritingBackAndReadingAgainChangesNothing)
{
    // The main view's round trip through text (15 decimal places) is lossless for this document:
    // reading each state's parsed value directly gives the same records.
    const std::function<void (const FIGMA_NODE_T&, const FIGMA_NODE_T&, const juce::String&)> same =
        [&] (const FIGMA_NODE_T& a, const FIGMA_NODE_T& b, const juce::String& where) {
            // Each failure message carries the slash-separated chain of node names from the state
            // down to the node.
            const auto path = where + "/" + a.name;
            EXPECT_TRUE (a.name == b.name && a.type == b.type && a.characters == b.characters && a.font_family == b.font_family
                         && a.trigger == b.trigger && a.kind == b.kind && a.control_name == b.control_name
                         && a.svg_path == b.svg_path && a.options == b.options)
                << path;
            // exactlyEqual, not a tolerance, so any drift from the 15-place text round trip fails.
            EXPECT_TRUE (juce::exactlyEqual (a.x, b.x) && juce::exactlyEqual (a.y, b.y) && juce::exactlyEqual (a.w, b.w)
                         && juce::exactlyEqual (a.h, b.h) && juce::exactlyEqual (a.stroke_weight, b.stroke_weight)
                         && juce::exactlyEqual (a.corner_radius, b.corner_radius) && juce::exactlyEqual (a.font_size, b.font_size))
                << path;
            EXPECT_TRUE (a.has_fill == b.has_fill && a.fill == b.fill && a.has_stroke == b.has_stroke && a.stroke == b.stroke
                         && a.has_active_fill == b.has_active_fill && a.active_fill == b.active_fill
                         && a.has_pressed_fill == b.has_pressed_fill && a.pressed_fill == b.pressed_fill)
                << path;
            EXPECT_TRUE (a.font_bold == b.font_bold && a.justification == b.justification && a.interactive == b.interactive
                         && a.has_icon == b.has_icon)
                << path;
            // This ASSERT returns only from the current call of same. Sibling subtrees are still
            // compared, but this node's children are skipped when their counts differ.
            ASSERT_EQ (a.children.size(), b.children.size()) << path;

            for (size_t i = 0; i < a.children.size(); ++i)
                same (a.children[i], b.children[i], path);
        };

    for (const auto& tree : state_trees())
    {
        ASSERT_TRUE (tree.root.has_value()) << tree.state;
        // parse_figma_node reads the value directly. The test first asserts that has_node_type
        // recognises the value as a node.
        ASSERT_TRUE (has_node_type (tree.value)) << tree.state;
        same (*tree.root, parse_figma_node (tree.value), tree.state);
    }
}

TEST (DESIGN_DOCUMENT, NodeCounts)
{
    // The generator's figures: 223 nodes in MIDI_FULL_VIEW, 326 in all.
    int total = 0;
    for (const auto& tree : state_trees())
    {
        ASSERT_TRUE (tree.root.has_value()) << tree.state;
        // Each count includes the state's root node.
        total += count_nodes (*tree.root);
    }

    EXPECT_EQ (count_nodes (root_of ("MIDI_FULL_VIEW")), 223);
    EXPECT_EQ (total, 326);
}

TEST (DESIGN_DOCUMENT, DocumentConventions)
{
    // Read from the document itself: keys the parser never reads are checked here.
    int navigation_buttons = 0;
    // Built from the ten state names, so that every next_state value must name one of them.
    const juce::StringArray state_names (STATE_ORDER, (int) std::size (STATE_ORDER));

    const std::function<void (const juce::var&, bool)> check = [&] (const juce::var& node, bool is_root) {
        const auto text = [&] (const char* key) { return node.getProperty (key, {}).toString(); };

        // Raw JSON keys are read here, including "controlName" and "next_state", rather than
        // parsed fields. Only interactive nodes with a non-empty kind are checked.
        if ((bool) node.getProperty ("interactive", false) && text ("kind").isNotEmpty())
        {
            // State roots keep the names of the design's state table.
            const auto kind = text ("kind"), control_name = text ("controlName");
            if (! is_root)
            {
                // For example, the play button must be named "button - play".
                EXPECT_EQ (text ("name"), kind + " - " + control_name) << "name of " << control_name;
            }
            // Also applies to roots. The MAIN_VIEW root with kind "mvp" and control name "window"
            // needs "window_mvp_click", as the interactive-node table lists.
            EXPECT_EQ (text ("trigger"), control_name + "_" + kind + "_click") << "trigger of " << control_name;
        }

        if (node.hasProperty ("next_state"))
        {
            ++navigation_buttons;
            // Every navigation target must be one of the ten states, and only buttons may
            // navigate.
            EXPECT_TRUE (state_names.contains (text ("next_state"))) << text ("next_state");
            EXPECT_EQ (text ("kind"), "button") << text ("name");
        }

        // A colour key and its token key must appear together or not at all.
        EXPECT_EQ (node.hasProperty ("activeFill"), node.hasProperty ("activeFillToken")) << text ("name");
        EXPECT_EQ (node.hasProperty ("pressedFill"), node.hasProperty ("pressedFillToken")) << text ("name");

        // Nodes without a "children" array are leaves.
        if (auto* children = node.getProperty ("children", {}).getArray())
            for (const auto& child : *children)
                check (child, false);
    };

    for (const auto& tree : state_trees())
        check (tree.value, true);

    // Counts every node with a "next_state" key across all ten states.
    EXPECT_EQ (navigation_buttons, 12);
}

TEST (DESIGN_DOCUMENT, GeneratorReproducesTheCommittedFile)
{
    // SONVELLA_SOURCE_DIR is supplied by the build and points at the source tree.
    const juce::File source (SONVELLA_SOURCE_DIR);
    const auto generator = source.getChildFile ("tools/design/generate_design.py");
    const auto committed = source.getChildFile ("resources/design.json");
    ASSERT_TRUE (generator.existsAsFile());

    // The temporary file is removed when the test ends, whether it passes or not.
    const juce::TemporaryFile output ("design.json");
    juce::ChildProcess python;
    // The generator takes the output path as its only argument, and python3 must be found on the
    // search path.
    ASSERT_TRUE (python.start (juce::StringArray { "python3", generator.getFullPathName(), output.getFile().getFullPathName() }));
    // Reads until the process closes its output. The text is kept for the failure message below.
    const auto printed = python.readAllProcessOutput();
    // Waits at most 120000 ms, that is two minutes.
    ASSERT_TRUE (python.waitForProcessToFinish (120000));
    // getExitCode returns an unsigned value, hence 0u.
    ASSERT_EQ (python.getExitCode(), 0u) << printed;

    juce::MemoryBlock generated, on_disk;
    ASSERT_TRUE (output.getFile().loadFileAsData (generated));
    ASSERT_TRUE (committed.loadFileAsData (on_disk));
    EXPECT_GT (generated.getSize(), 0u);
    // Compared byte for byte, so even a whitespace or number-formatting difference fails.
    EXPECT_TRUE (generated == on_disk) << "generated " << generated.getSize() << " bytes, committed " << on_disk.getSize();

    // And the program embeds exactly the committed file.
    int size = 0;
    const auto* embedded = get_named_resource ("design_json", size);
    ASSERT_NE (embedded, nullptr);
    // The embedded resource read by design_text must equal the committed file exactly.
    EXPECT_TRUE (juce::MemoryBlock (embedded, (size_t) size) == on_disk);
}
} // namespace sonvella
