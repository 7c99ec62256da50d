#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "support/log_capture.h"
#include "support/message_loop.h"
#include "support/temp_home.h"
#include "support/visible_states.h"
#include "view/design/design_document.h"
#include "view/mvp_view_access.h"
#include "view/mvp_view_component.h"
#include "view/renderer/figma_node_renderer.h"
#include "view/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace sonvella
{
using test::visible_states;

namespace
{
// A view whose embedded design is replaced by the given text. Its HOME holds no stored session.
struct VIEW_FIXTURE_T
{
    explicit VIEW_FIXTURE_T (const juce::String& design_text)
    {
        test::MVP_VIEW::load_design (view, design_text);
    }

    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view { &context };
};

juce::String frame (const char* name, int w, int h, const char* extra = "")
{
    return juce::String ("{\"type\":\"FRAME\",\"name\":\"") + name + "\",\"w\":" + juce::String (w) + ",\"h\":"
        + juce::String (h) + extra + "}";
}

// The design size of a state's tree, or "<none>" when the state has none.
juce::String root_size (const MVP_VIEW_COMPONENT_T& view, int32_t state)
{
    const auto entry = test::MVP_VIEW::state_views (view).find (state);
    return entry == test::MVP_VIEW::state_views (view).end() ? juce::String ("<none>")
                                                             : juce::String (entry->second.root->getWidth()) + "x"
            + juce::String (entry->second.root->getHeight());
}

// What `component` draws through `paint` into an image of its size times `scale`.
template <typename PAINT>
juce::Image painted (const juce::Component& component, float scale, PAINT paint)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

// How many pixels of two images of the same size differ.
int differing_pixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0 ? 1 : 0;
    return differing;
}

// Sets every renderer of the view's trees to `opaque` or back: with none opaque, every node is drawn
// in full, beneath the others too, as a painter without any skipping of covered areas draws it.
// Returns the renderers whose setting changed.
std::vector<juce::Component*> set_renderers_opaque (const MVP_VIEW_COMPONENT_T& view, bool opaque)
{
    std::vector<juce::Component*> changed;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& component) {
        if (dynamic_cast<FIGMA_NODE_RENDERER_T*> (&component) == nullptr)
            return;
        if (component.isOpaque() != opaque)
        {
            component.setOpaque (opaque);
            changed.push_back (&component);
        }
        for (auto* child : component.getChildren())
            visit (*child);
    };
    for (const auto& [state, entry] : test::MVP_VIEW::state_views (view))
        visit (*entry.root);
    return changed;
}

} // namespace

TEST (MVP_VIEW, BuildsEveryStateOfTheEmbeddedDesignAndShowsTheCurrentOne)
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view (&context);

    EXPECT_TRUE (test::MVP_VIEW::design_loaded (view));
    EXPECT_TRUE (view.isOpaque());
    EXPECT_EQ (test::MVP_VIEW::state_views (view).size(), 10u);
    for (const auto& [state, entry] : test::MVP_VIEW::state_views (view))
    {
        EXPECT_EQ (entry.root->getParentComponent(), &view);
        EXPECT_EQ (entry.root->getBounds(), juce::Rectangle<int> (0, 0, 1280, 720)) << view_state_name (state);
    }
    // Without a stored session the view opens on the welcome screen.
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { ONBOARDING_WELCOME });
}

TEST (MVP_VIEW, LetterboxesTheDesignIntoAnySize)
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view (&context);

    struct CASE_T
    {
        int width, height;
        float scale, dx, dy;
    };
    for (const auto& c : { CASE_T { 1920, 1080, 1.5f, 0.0f, 0.0f },
                           CASE_T { 1280, 1024, 1.0f, 0.0f, 152.0f },
                           CASE_T { 640, 720, 0.5f, 0.0f, 180.0f },
                           CASE_T { 2000, 720, 1.0f, 360.0f, 0.0f } })
    {
        view.setSize (c.width, c.height);
        for (const auto& [state, entry] : test::MVP_VIEW::state_views (view))
        {
            const auto t = entry.root->getTransform();
            EXPECT_FLOAT_EQ (t.mat00, c.scale) << c.width << "x" << c.height;
            EXPECT_FLOAT_EQ (t.mat11, c.scale);
            EXPECT_FLOAT_EQ (t.mat02, c.dx);
            EXPECT_FLOAT_EQ (t.mat12, c.dy);
            EXPECT_EQ (entry.root->getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));
        }
    }
}

TEST (MVP_VIEW, TimerFollowsTheCurrentStateAndHidesEverythingForAMissingTree)
{
    VIEW_FIXTURE_T fixture (frame ("main", 1280, 720,
                                   (",\"additional_states\":{\"MIXER_VIEW\":" + frame ("mixer", 1280, 720) + "}").toRawUTF8()));
    auto& view = fixture.view;
    test::LOG_CAPTURE_T log;

    view.timerCallback();
    EXPECT_TRUE (log.lines().isEmpty());

    fixture.context.current_state = ARRANGER_VIEW;
    view.timerCallback();
    EXPECT_TRUE (visible_states (view).empty());
    EXPECT_EQ (log.lines(), juce::StringArray ("[mvp_view] active state -> ARRANGER_VIEW"));

    fixture.context.current_state = MIXER_VIEW;
    view.timerCallback();
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { MIXER_VIEW });
    EXPECT_EQ (test::MVP_VIEW::active_state (view), MIXER_VIEW);
    EXPECT_EQ (test::MVP_VIEW::observed_state (view), MIXER_VIEW);

    fixture.context.current_state = 42;
    view.timerCallback();
    EXPECT_TRUE (visible_states (view).empty());
    EXPECT_EQ (log.lines()[2], "[mvp_view] active state -> unknown");
}

TEST (MVP_VIEW, ReportedStateChangesShowAtTheLoopsNextTurnAndAreLoggedOnce)
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view (&context);
    // Without its timer the view can only follow the context's reports.
    view.stopTimer();
    test::drain_messages();
    test::LOG_CAPTURE_T log;

    // A reply delivered on the message thread.
    context.set_current_state (MAIN_VIEW);
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { ONBOARDING_WELCOME });
    test::drain_messages();
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { MAIN_VIEW });

    // A control's trigger.
    test::MVP_VIEW::on_control_event (view, { "mixer_button_click", "button", "mixer", "clicked", {} });
    test::drain_messages();
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { MIXER_VIEW });

    // A change made on another thread is shown on the message thread.
    std::thread ([&context] { context.set_current_state (ARRANGER_VIEW); }).join();
    test::drain_messages();
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { ARRANGER_VIEW });

    // The same state again is no change; a tick that sees a change first leaves the report nothing to do.
    context.set_current_state (ARRANGER_VIEW);
    context.set_current_state (RECORDINGS_VIEW);
    view.timerCallback();
    test::drain_messages();
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { RECORDINGS_VIEW });

    // A plain store is not reported: the timer is the safety net for it.
    context.current_state = MAIN_VIEW;
    test::drain_messages();
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { RECORDINGS_VIEW });
    view.timerCallback();
    EXPECT_EQ (visible_states (view), std::vector<int32_t> { MAIN_VIEW });

    EXPECT_EQ (log.lines_starting_with ("[mvp_view] "), juce::StringArray ({ "[mvp_view] active state -> MAIN_VIEW", "[mvp_view] active state -> MIXER_VIEW", "[mvp_view] active state -> ARRANGER_VIEW", "[mvp_view] active state -> RECORDINGS_VIEW", "[mvp_view] active state -> MAIN_VIEW" }));
}

// The window paints the view through its parent, which draws the view from its kept image; painting
// the view itself draws it directly. Both must give the same pixels, after any change, and the same
// as a painting that leaves nothing out beneath opaque nodes.
TEST (MVP_VIEW, TheKeptImageShowsExactlyWhatDirectPaintingShows)
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view (&context);
    juce::Component window;
    window.addAndMakeVisible (view);
    // On the desktop (not shown), so that its controls can be found as a screen reader finds them.
    window.addToDesktop (0);

    // On whole pixels, renderers that cover their box are opaque and what lies beneath is left out.
    struct CASE_T
    {
        int width, height;
        float scale;
        bool on_whole_pixels;
    };
    // The design size; a letterbox with fractional offsets; twice as many screen pixels;
    // a scale that is no whole number, where nothing can be kept; and 4K.
    for (const auto& c : { CASE_T { 1280, 720, 1.0f, true }, CASE_T { 1000, 562, 1.0f, false },
                           CASE_T { 640, 360, 2.0f, true }, CASE_T { 853, 480, 1.5f, false },
                           CASE_T { 3840, 2160, 1.0f, true } })
    {
        window.setSize (c.width, c.height);
        view.setSize (c.width, c.height);
        const auto compare = [&] (const char* what) {
            // Painting finds out how the tree lies on the pixels at this scale.
            const auto direct = painted (view, c.scale, [&] (juce::Graphics& g) { view.paintEntireComponent (g, false); });

            const auto made_transparent = set_renderers_opaque (view, false);
            const auto in_full = painted (view, c.scale, [&] (juce::Graphics& g) { view.paintEntireComponent (g, false); });
            for (auto* renderer : made_transparent)
                renderer->setOpaque (true);

            EXPECT_EQ (! made_transparent.empty(), c.on_whole_pixels) << what;
            EXPECT_EQ (differing_pixels (direct, in_full), 0) << what << " at " << c.width << "x" << c.height << " x" << c.scale;
            for (int repeat = 0; repeat < 2; ++repeat)
                EXPECT_EQ (differing_pixels (painted (window, c.scale, [&] (juce::Graphics& g) { window.paintEntireComponent (g, false); }), direct), 0)
                    << what << " at " << c.width << "x" << c.height << " x" << c.scale << ", paint " << repeat;
        };

        for (int32_t state = MAIN_VIEW; state <= RECORDINGS_VIEW; ++state)
        {
            context.current_state = state;
            view.timerCallback();
            compare (view_state_name (state).toRawUTF8());
        }

        context.current_state = MAIN_VIEW;
        view.timerCallback();
        compare ("MAIN_VIEW again");
        auto& main_root = *test::MVP_VIEW::state_views (view).at (MAIN_VIEW).root;
        test::control (main_root, "Metronome").flip_toggle();
        compare ("a switched toggle");
        test::control (main_root, "Bpm").set_display_text ("133");
        compare ("a number box's new text");

        // A new state uncovered in two halves, each painted twice (the second time into the image),
        // then painted whole: the image holds exactly what was drawn into it. Off whole pixels the
        // framework's own drawing in parts rounds a few edge pixels differently from drawing whole,
        // with or without the image.
        if (! c.on_whole_pixels)
            continue;

        context.current_state = MIDI_FULL_VIEW;
        view.timerCallback();
        for (const auto part : { view.getLocalBounds().withWidth (c.width / 2), view.getLocalBounds().withLeft (c.width / 2) })
            for (int repeat = 0; repeat < 2; ++repeat)
                painted (window, c.scale, [&] (juce::Graphics& g) {
                    g.reduceClipRegion (part);
                    window.paintEntireComponent (g, false);
                });
        compare ("a state painted in parts");
    }
}

TEST (MVP_VIEW, AdditionalStatesAreMatchedByNameAndMayReplaceTheMainView)
{
    test::LOG_CAPTURE_T log;
    VIEW_FIXTURE_T fixture (
        "{\"type\":\"FRAME\",\"name\":\"root\",\"w\":1280,\"h\":720,\"additional_states\":{"
        "\"MAIN_VIEW\":"
        + frame ("replacement", 1000, 720) + ","
                                             "\"mixer_view\":"
        + frame ("lower case", 1280, 720) + ","
                                            "\"RECORDINGS_VIEW\":[1,2],"
                                            "\"ARRANGER_VIEW\":"
        + frame ("flat", 1280, 0) + ","
                                    "\"MIDI_FULL_VIEW\":"
        + frame ("midi", 640, 360) + "}}");
    const auto& view = fixture.view;

    EXPECT_EQ (root_size (view, MAIN_VIEW), "1000x720");
    EXPECT_EQ (root_size (view, MIDI_FULL_VIEW), "640x360");
    EXPECT_EQ (root_size (view, MIXER_VIEW), "<none>");
    EXPECT_EQ (root_size (view, RECORDINGS_VIEW), "<none>");
    EXPECT_EQ (root_size (view, ARRANGER_VIEW), "<none>");
    EXPECT_EQ (view.getNumChildComponents(), 2);

    const auto lines = log.lines_starting_with ("[mvp_view] ");
    EXPECT_EQ (lines, juce::StringArray (juce::Array<juce::String> { juce::String::fromUTF8 ("[mvp_view] no session \xe2\x80\x94 starting at ONBOARDING_WELCOME"), juce::String::fromUTF8 ("[mvp_view] additional_state 'mixer_view' not in VIEW_STATE_E \xe2\x80\x94 skipping"), juce::String ("[mvp_view] additional_state 'RECORDINGS_VIEW' parse failed"), juce::String::fromUTF8 ("[mvp_view] state 'ARRANGER_VIEW' has zero-sized root \xe2\x80\x94 skipping") }))
        << lines.joinIntoString ("\n");
}

TEST (MVP_VIEW, DesignFailuresBecomeTheStatusText)
{
    struct CASE_T
    {
        const char* design;
        const char* status;
    };
    for (const auto& c : { CASE_T { "{", "JSON parse failed: " },
                           CASE_T { "[]", "JSON parse failed: " },
                           CASE_T { "{\"name\":\"no type\"}", "MAIN_VIEW parse failed" } })
    {
        VIEW_FIXTURE_T fixture (c.design);
        EXPECT_FALSE (test::MVP_VIEW::design_loaded (fixture.view)) << c.design;
        EXPECT_TRUE (test::MVP_VIEW::status_text (fixture.view).startsWith (c.status)) << c.design << " -> " << test::MVP_VIEW::status_text (fixture.view);
    }

    VIEW_FIXTURE_T array_root ("[]");
    EXPECT_EQ (test::MVP_VIEW::status_text (array_root.view), "JSON parse failed: ");

    VIEW_FIXTURE_T broken ("{");
    EXPECT_GT (test::MVP_VIEW::status_text (broken.view).length(), juce::String ("JSON parse failed: ").length());

    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T no_resource (&context);
    test::MVP_VIEW::load_design_resource (no_resource, nullptr, 0);
    EXPECT_EQ (test::MVP_VIEW::status_text (no_resource), "no embedded design.json");
}

TEST (MVP_VIEW, EveryViewDrawsFromTheOneParsedDesign)
{
    test::TEMP_HOME_T home;
    const auto design = embedded_design();
    ASSERT_EQ (embedded_design(), design);
    ASSERT_EQ (design->states.size(), 10u);
    const auto holders = design.use_count();

    {
        // Two instances' views, as in a host: each state tree of each view holds the one document
        // (no copy of it) and reads its records where they lie.
        APP_CONTEXT_T first_context, second_context;
        MVP_VIEW_COMPONENT_T first (&first_context), second (&second_context);
        EXPECT_EQ (design.use_count(), holders + 2 * 10);

        for (const auto* view : { &first, &second })
            for (const auto& tree : design->states)
                EXPECT_EQ (test::MVP_VIEW::state_views (*view).at (tree.state).root->getWidth(), juce::roundToInt (tree.root.w));
    }

    // Closed editors let go of it; the process keeps it for the next one.
    EXPECT_EQ (design.use_count(), holders);
}

TEST (MVP_VIEW, PaintsTheStatusMessageOnlyWhenNoDesignIsShown)
{
    const auto bright_pixels = [] (MVP_VIEW_COMPONENT_T& view) {
        view.setSize (640, 360);
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), false);
        int bright = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                bright += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
        return bright;
    };

    VIEW_FIXTURE_T failed ("[]");
    failed.view.stopTimer();
    EXPECT_GT (bright_pixels (failed.view), 50);
    const auto corner = failed.view.createComponentSnapshot ({ 0, 0, 4, 4 }, false).getPixelAt (1, 1);
    EXPECT_EQ (corner, juce::Colour (0xff111418));

    VIEW_FIXTURE_T empty_tree ("{\"type\":\"FRAME\",\"w\":1280,\"h\":720}");
    EXPECT_EQ (bright_pixels (empty_tree.view), 0);
}

TEST (MVP_VIEW, TextInputsAreFiledButNeverDispatchedOrLogged)
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view (&context);
    context.current_state = ONBOARDING_SIGN_IN_EMAIL;
    test::LOG_CAPTURE_T log;

    for (const auto* typed : { "a", "ann@example.com" })
        test::MVP_VIEW::on_control_event (view, { "email_text_input_click", "text_input", "email", "value_changed", typed });
    test::MVP_VIEW::on_control_event (view, { "send_code_button_click", "text_input", "email", "return_pressed", "ann@example.com" });

    {
        const juce::ScopedLock hold (context.lock);
        EXPECT_EQ (context.text_inputs["email"], "ann@example.com");
    }
    EXPECT_EQ (context.current_state.load(), ONBOARDING_SIGN_IN_EMAIL);
    EXPECT_EQ (log.lines(), juce::StringArray ({ "[control] text_input: email (trigger=email_text_input_click, event=value_changed)", "[control] text_input: email (trigger=email_text_input_click, event=value_changed)", "[control] text_input: email (trigger=send_code_button_click, event=return_pressed)" }));
}

TEST (MVP_VIEW, ControlTriggersReachTheStateMachine)
{
    test::TEMP_HOME_T home;
    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view (&context);
    context.current_state = MAIN_VIEW;
    test::LOG_CAPTURE_T log;

    test::MVP_VIEW::on_control_event (view, { "", "button", "play", "clicked", {} });
    EXPECT_EQ (context.current_state.load(), MAIN_VIEW);

    test::MVP_VIEW::on_control_event (view, { "mixer_button_click", "button", "mixer", "clicked", {} });
    EXPECT_EQ (context.current_state.load(), MIXER_VIEW);

    const auto lines = log.lines();
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], "[control] button: play (trigger=, event=clicked)");
    EXPECT_EQ (lines[1], "[control] button: mixer (trigger=mixer_button_click, event=clicked)");
    EXPECT_EQ (log.count_starting_with ("[VIEW_SM] "), lines.size() - 2);
}
} // namespace sonvella
