// The design parser and the drawing of what it reads, SVG icons included: any bytes as the design
// document, read as the main view reads it (the text up to a NUL byte; the document's root and each
// of its further states as node trees). Every node read has a type, no tree is deeper than the
// parser's limit, and each node, drawn alone by its renderer at its own size into a small image
// (icons through the SVG path reader), draws without fault.
#include "base/text/strict_json.h"
#include "view/design/design_parser.h"
#include "view/renderer/figma_node_renderer.h"

#include "fuzz/fuzz_support.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <vector>

using namespace sonvella;

namespace
{
// Drawing dominates the cost of an input: the first nodes of each input are drawn.
constexpr int MAX_NODES_DRAWN = 48;

// Every node of a tree, without recursion, with its depth below the root.
void check_tree (const FIGMA_NODE_T& root, int& nodes_drawn)
{
    std::vector<std::pair<const FIGMA_NODE_T*, int>> pending { { &root, 0 } };

    while (! pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();

        FUZZ_CHECK (node->type.isNotEmpty(), "a node without a type");
        FUZZ_CHECK (depth <= MAX_DESIGN_NODE_DEPTH, "a node " + juce::String (depth) + " levels deep");
        FUZZ_CHECK (node->has_icon == node->svg_path.isNotEmpty(), node->svg_path.substring (0, 100).quoted());

        if (nodes_drawn++ < MAX_NODES_DRAWN)
        {
            // The node alone, as a still picture: no children, no control behaviour.
            auto alone = *node;
            alone.children.clear();
            alone.interactive = false;
            alone.kind = {};

            FIGMA_NODE_RENDERER_T renderer (alone, {});
            renderer.setBounds (0, 0, juce::roundToInt (alone.w), juce::roundToInt (alone.h));
            renderer.setVisible (true);

            juce::Image image (juce::Image::ARGB, 24, 24, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            renderer.paintEntireComponent (g, true);
        }

        for (const auto& child : node->children)
            pending.push_back ({ &child, depth + 1 });
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::environment();
    // Components belong to the message thread: this one.
    juce::MessageManager::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FUZZ_INPUT_BEGINS();
    const auto* text_bytes = reinterpret_cast<const char*> (data);
    const auto text = juce::String::fromUTF8 (text_bytes, (int) ::strnlen (text_bytes, size));
    int nodes_drawn = 0;

    // The parser's own entry: the root of the text.
    if (const auto root = parse_figma_json (text))
        check_tree (*root, nodes_drawn);

    // The main view's: the document, then each of its further states.
    juce::var document;

    if (parse_strict_json (text, document).failed())
        return 0;

    if (auto* states = document.getProperty (design_key::additional_states, {}).getDynamicObject())
        for (const auto& [name, value] : states->getProperties())
            if (has_node_type (value))
                check_tree (parse_figma_node (value), nodes_drawn);

    return 0;
}
