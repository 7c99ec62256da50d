// The design document read into the node tree of every view state it holds: parsed once per
// process from the embedded design and shared read-only by every main view of the process (one per
// open editor, however many plug-in instances there are). Nothing changes a document once it is
// read, so any number of views may draw from it at once.
#pragma once

#include "view/design/figma_node.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sonvella
{
struct DESIGN_DOCUMENT_T
{
    // One view state's tree.
    struct STATE_TREE_T
    {
        int32_t state = 0;
        FIGMA_NODE_T root;
    };

    // The drawable state trees in document order: the root object as MAIN_VIEW first, then each
    // member of "additional_states" that names a state and has a tree of some size. A state listed
    // again comes again: the later tree replaces the earlier one.
    std::vector<STATE_TREE_T> states;
    // Why the design cannot be shown at all ("no embedded design.json", "JSON parse failed: ...",
    // "MAIN_VIEW parse failed"); empty otherwise.
    juce::String status_text;
};

// Reads a design document's text, logging each state it leaves out. Never fails: a text that is
// no design gives a document without states and with the reason in its status text.
std::shared_ptr<const DESIGN_DOCUMENT_T> read_design_document (const juce::String& design_text);

// Reads the design in a data block of `size` bytes (a NUL byte ends it early); without a block,
// the status text is "no embedded design.json".
std::shared_ptr<const DESIGN_DOCUMENT_T> read_design_block (const char* data, int size);

// The embedded design, read at the first call and kept until the process ends (or the plug-in's
// library is unloaded). Message thread only.
std::shared_ptr<const DESIGN_DOCUMENT_T> embedded_design();

// One state's tree, kept alive by (and sharing the memory of) the document it lies in.
std::shared_ptr<const FIGMA_NODE_T> share_state_tree (const std::shared_ptr<const DESIGN_DOCUMENT_T>& document,
                                                      const DESIGN_DOCUMENT_T::STATE_TREE_T& tree);
} // namespace sonvella
