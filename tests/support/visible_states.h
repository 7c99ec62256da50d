// Which view states' trees the main view shows right now (normally exactly one).
#pragma once

#include "view/mvp_view_access.h"
#include "view/mvp_view_component.h"
#include "view/renderer/figma_node_renderer.h"

#include <vector>

namespace sonvella::test
{
inline std::vector<int32_t> visible_states (const MVP_VIEW_COMPONENT_T& view)
{
    std::vector<int32_t> visible;
    for (const auto& [state, entry] : test::MVP_VIEW::state_views (view))
        if (entry.root->isVisible())
            visible.push_back (state);
    return visible;
}
} // namespace sonvella::test
