// Cost of the design view's renderer trees: building every state's tree from the embedded design,
// and painting each state into an image at the design size and at 4K, scaled the way the main
// view scales its trees. Repaints of an unchanged tree are what a window shows most of the time.
//
//   build/SonvellaBenchmarks --benchmark_filter=renderer --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include "base/named_resource.h"
#include "flow/app_context.h"
#include "view/design_parser.h"
#include "view/renderer_access.h"
#include "view/figma_node_renderer.h"
#include "view/mvp_view_component.h"
#include "view/mvp_view_access.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace sonvella
{
namespace
{
const char* const STATE_NAMES[] = {
    "MAIN_VIEW", "MIDI_FULL_VIEW", "ONBOARDING_WELCOME", "ONBOARDING_AGREEMENTS", "ONBOARDING_SIGN_IN_EMAIL",
    "ONBOARDING_SIGN_IN_CODE", "ONBOARDING_NOT_INVITED", "MIXER_VIEW", "ARRANGER_VIEW", "RECORDINGS_VIEW",
};

juce::String design_text()
{
    int size = 0;
    const auto* data = get_named_resource ("design_json", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

// Every state's node tree, read as the main view reads the document: the root object is
// MAIN_VIEW, each member of "additional_states" a further state.
std::map<juce::String, FIGMA_NODE_T> parse_all_states (const juce::String& text)
{
    std::map<juce::String, FIGMA_NODE_T> states;
    const auto root = juce::JSON::parse (text);

    if (auto main_view = parse_figma_json (juce::JSON::toString (root, false, 15)))
        states.emplace ("MAIN_VIEW", std::move (*main_view));

    if (auto* further = root.getProperty ("additional_states", {}).getDynamicObject())
        for (const auto& property : further->getProperties())
            if (auto state = parse_figma_json (juce::JSON::toString (property.value, false, 15)))
                states.insert_or_assign (property.name.toString(), std::move (*state));

    return states;
}

const std::map<juce::String, FIGMA_NODE_T>& all_states()
{
    static const auto states = parse_all_states (design_text());
    return states;
}

std::unique_ptr<FIGMA_NODE_RENDERER_T> build_tree (const FIGMA_NODE_T& node)
{
    auto root = std::make_unique<FIGMA_NODE_RENDERER_T> (node, [] (const CONTROL_EVENT_T&) {});
    root->setBounds (0, 0, juce::roundToInt (node.w), juce::roundToInt (node.h));
    return root;
}

// A stand-in for the main view: one state's tree, visible, scaled and centred into w x h.
struct SCALED_VIEW_T
{
    SCALED_VIEW_T (const FIGMA_NODE_T& node, int w, int h)
        : root (build_tree (node))
    {
        view.setBounds (0, 0, w, h);
        view.addAndMakeVisible (*root);
        const auto scale = std::min (static_cast<float> (h) / node.h, static_cast<float> (w) / node.w);
        root->setTransform (juce::AffineTransform::scale (scale)
                                .translated ((static_cast<float> (w) - scale * node.w) * 0.5f,
                                             (static_cast<float> (h) - scale * node.h) * 0.5f));
    }

    void paint_into (juce::Image& image)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff111418));
        view.paintEntireComponent (g, false);
    }

    juce::Component view;
    std::unique_ptr<FIGMA_NODE_RENDERER_T> root;
};

int count_renderers (const FIGMA_NODE_RENDERER_T& renderer)
{
    int count = 1;

    for (const auto& child : test::RENDERER::child_renderers (renderer))
        count += count_renderers (*child);

    return count;
}

// What the editor pays at start: the main view reads the embedded design and builds every tree.
void load_design_and_build_every_tree (benchmark::State& state)
{
    APP_CONTEXT_T context;

    for (auto _ : state)
    {
        MVP_VIEW_COMPONENT_T view (&context);
        benchmark::DoNotOptimize (test::MVP_VIEW::state_views (view).size());
    }
}

void build_every_tree (benchmark::State& state)
{
    const auto& states = all_states();
    int renderers = 0;

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<FIGMA_NODE_RENDERER_T>> trees;

        for (const auto& [name, node] : states)
            trees.push_back (build_tree (node));

        renderers = 0;

        for (const auto& tree : trees)
            renderers += count_renderers (*tree);
    }

    state.counters["states"] = static_cast<double> (states.size());
    state.counters["renderers"] = renderers;
}

// Repaint of a tree that has been painted before: what the window does on every refresh.
void repaint_state (benchmark::State& state, const char* state_name, int w, int h)
{
    const auto found = all_states().find (state_name);

    if (found == all_states().end())
    {
        state.SkipWithError ("state missing from the design");
        return;
    }

    SCALED_VIEW_T view (found->second, w, h);
    juce::Image image (juce::Image::RGB, w, h, false);
    view.paint_into (image);

    for (auto _ : state)
        view.paint_into (image);

    state.counters["renderers"] = count_renderers (*view.root);
}

// First paint of a fresh tree, text layout included (the tree's construction is not timed).
void first_paint_state (benchmark::State& state, const char* state_name, int w, int h)
{
    const auto found = all_states().find (state_name);

    if (found == all_states().end())
    {
        state.SkipWithError ("state missing from the design");
        return;
    }

    juce::Image image (juce::Image::RGB, w, h, false);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto view = std::make_unique<SCALED_VIEW_T> (found->second, w, h);
        state.ResumeTiming();

        view->paint_into (image);

        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

const bool registered = []
{
    benchmark::RegisterBenchmark ("renderer/load_design_and_build_every_tree", load_design_and_build_every_tree)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("renderer/build_every_tree", build_every_tree)
        ->Unit (benchmark::kMillisecond);

    for (const auto* name : STATE_NAMES)
    {
        benchmark::RegisterBenchmark ((juce::String ("renderer/repaint/") + name + "/1280x720").toRawUTF8(),
                                      [name] (benchmark::State& s) { repaint_state (s, name, 1280, 720); })
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((juce::String ("renderer/repaint/") + name + "/3840x2160").toRawUTF8(),
                                      [name] (benchmark::State& s) { repaint_state (s, name, 3840, 2160); })
            ->Unit (benchmark::kMillisecond);
    }

    for (const auto* name : { "MAIN_VIEW", "MIDI_FULL_VIEW" })
        benchmark::RegisterBenchmark ((juce::String ("renderer/first_paint/") + name + "/1280x720").toRawUTF8(),
                                      [name] (benchmark::State& s) { first_paint_state (s, name, 1280, 720); })
            ->Unit (benchmark::kMillisecond);

    return true;
}();
} // namespace
} // namespace sonvella
