// A look inside the editor for tests: the context its view holder uses and the main view it owns.
#pragma once

#include "shell/plugin_editor.h"

namespace sonvella::test
{
struct VIEW_HOLDER_ACCESS_T
{
    static APP_CONTEXT_T* context (const PLUGIN_EDITOR_T& editor) { return editor.holder.context; }
    static MVP_VIEW_COMPONENT_T* view (const PLUGIN_EDITOR_T& editor) { return editor.holder.view.get(); }
};
} // namespace sonvella::test
