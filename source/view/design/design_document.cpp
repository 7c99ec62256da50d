#include "view/design/design_document.h"

#include "base/log/file_log.h"
#include "base/named_resource.h"
#include "base/text/strict_json.h"
#include "flow/view_states/view_state.h"
#include "view/design/design_parser.h"

#include <cstring>

namespace sonvella
{
namespace
{
constexpr const char* DESIGN_RESOURCE_NAME = "design_json";

// One state tree of the parsed document. The parser reads the value already parsed: writing it
// back to text and parsing that again gives the same records at several times the cost.
std::optional<FIGMA_NODE_T> parse_state_tree (const juce::var& value)
{
    if (! has_node_type (value))
        return std::nullopt;

    return parse_figma_node (value);
}

// A tree without area has nothing to show: it is left out, and an earlier tree of its state stays.
void add_state_tree (DESIGN_DOCUMENT_T& document, int32_t state, FIGMA_NODE_T root)
{
    if (root.w <= 0.0f || root.h <= 0.0f)
    {
        log_line ("[mvp_view] state '" + view_state_name (state)
                  + juce::String::fromUTF8 ("' has zero-sized root \xe2\x80\x94 skipping"));
        return;
    }

    document.states.push_back ({ state, std::move (root) });
}
} // namespace

std::shared_ptr<const DESIGN_DOCUMENT_T> read_design_document (const juce::String& design_text)
{
    auto document = std::make_shared<DESIGN_DOCUMENT_T>();
    juce::var parsed;
    const auto result = parse_strict_json (design_text, parsed);

    // JUCE counts arrays as objects too; only a JSON object can be the document.
    if (result.failed() || parsed.getDynamicObject() == nullptr)
    {
        document->status_text = "JSON parse failed: " + result.getErrorMessage();
        return document;
    }

    auto main_view = parse_state_tree (parsed);

    if (! main_view.has_value())
    {
        document->status_text = "MAIN_VIEW parse failed";
        return document;
    }

    add_state_tree (*document, MAIN_VIEW, std::move (*main_view));

    if (auto* states = parsed.getProperty (design_key::additional_states, {}).getDynamicObject())
    {
        for (const auto& [name, value] : states->getProperties())
        {
            const auto state_name = name.toString();
            const auto state = view_state_from_name (state_name);

            if (! state.has_value())
            {
                log_line ("[mvp_view] additional_state '" + state_name
                          + juce::String::fromUTF8 ("' not in VIEW_STATE_E \xe2\x80\x94 skipping"));
                continue;
            }

            if (auto node = parse_state_tree (value))
                add_state_tree (*document, *state, std::move (*node));
            else
                log_line ("[mvp_view] additional_state '" + state_name + "' parse failed");
        }
    }

    return document;
}

std::shared_ptr<const DESIGN_DOCUMENT_T> read_design_block (const char* data, int size)
{
    if (data == nullptr || size <= 0)
    {
        auto document = std::make_shared<DESIGN_DOCUMENT_T>();
        document->status_text = "no embedded design.json";
        return document;
    }

    // The block's own size counts, not a terminator; a NUL byte ends the text early.
    return read_design_document (juce::String::fromUTF8 (data, (int) ::strnlen (data, (size_t) size)));
}

std::shared_ptr<const DESIGN_DOCUMENT_T> embedded_design()
{
    static const auto document = [] {
        int size = 0;
        const auto* data = get_named_resource (DESIGN_RESOURCE_NAME, size);
        return read_design_block (data, size);
    }();

    return document;
}

std::shared_ptr<const FIGMA_NODE_T> share_state_tree (const std::shared_ptr<const DESIGN_DOCUMENT_T>& document,
                                                      const DESIGN_DOCUMENT_T::STATE_TREE_T& tree)
{
    return { document, &tree.root };
}
} // namespace sonvella
