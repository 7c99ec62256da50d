// The main view: builds one renderer tree per view state of the embedded design (read once per
// process and shared by every main view), shows the tree of the active state letterboxed into its
// bounds, follows the context's current state as soon as the context reports a change (with a
// 10 Hz timer as the safety net for changes made without a report) and routes control events to
// the text inputs or the view state machine. What it shows is kept in an image between repaints.
// The focus ring of its controls shows only while the keyboard is in use in it.
#pragma once

#include "view/controls/control_event.h"
#include "view/focus/focus_ring_scope.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace sonvella
{
class APP_CONTEXT_T;
class FIGMA_NODE_RENDERER_T;
struct DESIGN_DOCUMENT_T;
class SESSION_FOLLOWER_T;
struct FIGMA_NODE_T;

namespace test
{
struct MVP_VIEW_ACCESS_T;
}

class MVP_VIEW_COMPONENT_T : public juce::Component,
                             public juce::Timer,
                             private juce::ChangeListener,
                             public FOCUS_RING_SCOPE_T
{
public:
    // One view state's tree and the design size of its root.
    struct STATE_VIEW_T
    {
        std::unique_ptr<FIGMA_NODE_RENDERER_T> root;
        float width = 0.0f;
        float height = 0.0f;
    };

    explicit MVP_VIEW_COMPONENT_T (APP_CONTEXT_T* context);
    ~MVP_VIEW_COMPONENT_T() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    // Tests look inside and load other designs through this accessor (tests/view/mvp_view_access.h).
    friend struct test::MVP_VIEW_ACCESS_T;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Shows the context's current state when it is not the one shown.
    void follow_current_state();

    // Shows the design in a data block, or notes that there is none.
    void load_design_resource (const char* data, int size);
    void load_design (const juce::String& design_text);
    // Builds a tree for each state of the document, or keeps the reason it has none.
    void show_design (const std::shared_ptr<const DESIGN_DOCUMENT_T>& document);
    void add_state_view (int32_t state, const std::shared_ptr<const FIGMA_NODE_T>& node);
    void fit_state_view (STATE_VIEW_T& entry);
    // Tells the entry's tree whether its design units lie on whole screen pixels at `screen_scale`
    // screen pixels per unit of the view.
    void place_on_pixels (STATE_VIEW_T& entry, float screen_scale);
    void update_visibility();
    void on_control_event (const CONTROL_EVENT_T& event);
    void resume_session();

    APP_CONTEXT_T* context;
    std::unordered_map<int32_t, STATE_VIEW_T> state_views;
    int32_t active_state = 0;
    int32_t observed_state = 0;
    bool design_loaded = false;
    juce::String status_text;
    // The view opens on the stored session (resume_session) and, while open, follows one that
    // any process of the program stores later.
    std::unique_ptr<SESSION_FOLLOWER_T> session_follower;

    CONTROL_CALLBACK_T make_control_callback();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MVP_VIEW_COMPONENT_T)
};
} // namespace sonvella
