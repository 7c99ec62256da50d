// A look inside a renderer for tests: its node and the state it keeps, read-only.
#pragma once

#include "view/renderer/figma_node_renderer.h"

namespace sonvella::test
{
// Static getters that let tests read a renderer's members, given a const renderer, without going
// through its public interface.
struct FIGMA_NODE_RENDERER_ACCESS_T
{
    using R = FIGMA_NODE_RENDERER_T;

    static const FIGMA_NODE_T& node (const R& r) { return r.node; }
    static bool has_icon_path (const R& r) { return r.has_icon_path; }
    static bool is_toggled (const R& r) { return r.is_toggled; }
    static bool is_pressed (const R& r) { return r.is_pressed; }
    static const juce::String& display_text (const R& r) { return r.display_text; }
    static bool has_display_text (const R& r) { return r.has_display_text; }
    static int selected_index (const R& r) { return r.selected_index; }
    static int first_text_child_index (const R& r) { return r.first_text_child_index; }
    // Returns the raw pointer held by the renderer's unique_ptr, so it is null when no number
    // editor exists, and the renderer still owns it.
    static juce::TextEditor* number_editor (const R& r) { return r.number_editor.get(); }
    static juce::TextEditor* text_editor (const R& r) { return r.text_editor.get(); }
    // Returns the renderer's own vector by const reference, with no copy, so it stays valid only
    // while the renderer lives.
    static const std::vector<std::unique_ptr<R>>& child_renderers (const R& r) { return r.child_renderers; }
};

using RENDERER = FIGMA_NODE_RENDERER_ACCESS_T;
} // namespace sonvella::test
