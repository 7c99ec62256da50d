// A look inside the main view for tests: its state trees, the states it shows and follows, its
// design status, and a way to load another design or report a control event directly.
#pragma once

#include "view/mvp_view_component.h"

namespace sonvella::test
{
struct MVP_VIEW_ACCESS_T
{
    using V = MVP_VIEW_COMPONENT_T;

    static const auto& state_views (const V& v) { return v.state_views; }
    static int32_t active_state (const V& v) { return v.active_state; }
    static int32_t observed_state (const V& v) { return v.observed_state; }
    static bool design_loaded (const V& v) { return v.design_loaded; }
    static const juce::String& status_text (const V& v) { return v.status_text; }
    static void on_control_event (V& v, const CONTROL_EVENT_T& event) { v.on_control_event (event); }

    // Replaces the embedded design with `design_text`, as if it had been the embedded one.
    static void load_design (V& v, const juce::String& design_text)
    {
        v.state_views.clear();
        v.design_loaded = false;
        v.status_text = {};
        v.load_design (design_text);
    }

    // Forgets the design and loads the block at data (nothing when null), as the constructor does.
    static void load_design_resource (V& v, const char* data, int size)
    {
        v.state_views.clear();
        v.design_loaded = false;
        v.load_design_resource (data, size);
    }
};

using MVP_VIEW = MVP_VIEW_ACCESS_T;
} // namespace sonvella::test
