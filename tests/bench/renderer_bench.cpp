// Cost of the design view's renderer trees: building every state's tree from the embedded design,
// and painting each state with the program's main view into an image at the design size and at 4K.
// A repaint of an unchanged view is what a window shows most of the time; a redraw of the whole
// view is what a change of state or of the window's size costs. Both are reported beside the floor,
// one background fill of the same image, measured right after them: x_floor is the ratio.
//
//   build/SonvellaBenchmarks --benchmark_filter=renderer --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include "base/named_resource.h"
#include "flow/app_context.h"
#include "flow/view_states/view_state.h"
#include "view/design/design_parser.h"
#include "view/mvp_view_access.h"
#include "view/mvp_view_component.h"
#include "view/renderer/figma_node_renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace sonvella
{
namespace
{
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

// The main view inside a stand-in for the editor, showing one state at w x h. The editor paints the
// view as a window does, through the view's kept image.
struct SHOWN_VIEW_T
{
    SHOWN_VIEW_T (int32_t state, int w, int h)
    {
        editor.setBounds (0, 0, w, h);
        view.setBounds (0, 0, w, h);
        editor.addAndMakeVisible (view);
        context.set_current_state (state);
        view.timerCallback();
    }

    void paint_into (juce::Image& image)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }

    APP_CONTEXT_T context;
    MVP_VIEW_COMPONENT_T view { &context };
    juce::Component editor;
};

const juce::Colour BACKGROUND (0xff111418);

// The floor: one background fill of the whole image, what the repaint of an editor that draws
// nothing but its background costs (the median of a few).
double floor_ms (juce::Image& image)
{
    constexpr int FILLS = 15;
    std::vector<double> times;

    for (int i = 0; i < FILLS; ++i)
    {
        const auto started = std::chrono::steady_clock::now();
        {
            juce::Graphics g (image);
            g.fillAll (BACKGROUND);
        }
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());
    }

    std::nth_element (times.begin(), times.begin() + FILLS / 2, times.end());
    return times[FILLS / 2];
}

// Runs `paint` once per iteration and reports, beside Google Benchmark's own figures, the time of one
// iteration as a multiple of the floor measured right after the loop.
template <typename PAINT>
void time_against_floor (benchmark::State& state, juce::Image& image, PAINT paint)
{
    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
        paint();

    const auto per_iteration = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count()
        / static_cast<double> (std::max<benchmark::IterationCount> (1, state.iterations()));
    const auto floor = floor_ms (image);
    state.counters["floor_ms"] = floor;
    state.counters["x_floor"] = per_iteration / floor;
}

int count_renderers (const FIGMA_NODE_RENDERER_T& renderer)
{
    int count = 1;

    for (const auto* child : renderer.getChildren())
        if (const auto* child_renderer = dynamic_cast<const FIGMA_NODE_RENDERER_T*> (child))
            count += count_renderers (*child_renderer);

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

void floor_fill (benchmark::State& state, int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, false);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (BACKGROUND);
    }
}

// Repaint of the view with nothing changed since its last paint: what the window does on every
// refresh. With `redraw`, the whole view is marked dirty before each paint, as a change of state does.
void repaint_state (benchmark::State& state, const char* state_name, int w, int h, bool redraw)
{
    const auto state_value = view_state_from_name (state_name);

    if (! state_value.has_value() || all_states().count (state_name) == 0)
    {
        state.SkipWithError ("state missing from the design");
        return;
    }

    SHOWN_VIEW_T shown (*state_value, w, h);
    juce::Image image (juce::Image::RGB, w, h, false);
    shown.paint_into (image);

    time_against_floor (state, image, [&] {
        if (redraw)
            shown.view.repaint();

        shown.paint_into (image);
    });

    const auto& entry = test::MVP_VIEW::state_views (shown.view).at (*state_value);
    state.counters["renderers"] = count_renderers (*entry.root);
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

const bool registered = [] {
    benchmark::RegisterBenchmark ("renderer/load_design_and_build_every_tree", load_design_and_build_every_tree)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("renderer/build_every_tree", build_every_tree)
        ->Unit (benchmark::kMillisecond);

    struct SIZE_T
    {
        int w, h;
    };
    const SIZE_T sizes[] = { { 1280, 720 }, { 3840, 2160 } };

    for (const auto size : sizes)
        benchmark::RegisterBenchmark ((juce::String ("renderer/floor/") + juce::String (size.w) + "x" + juce::String (size.h)).toRawUTF8(),
                                      [size] (benchmark::State& s) { floor_fill (s, size.w, size.h); })
            ->Unit (benchmark::kMillisecond);

    for (const auto* kind : { "repaint", "redraw" })
        for (int32_t view_state = 0; view_state < VIEW_STATE_COUNT; ++view_state)
            for (const auto size : sizes)
            {
                const auto name = view_state_name (view_state);
                const auto redraw = juce::String (kind) == "redraw";
                benchmark::RegisterBenchmark ((juce::String ("renderer/") + kind + "/" + name + "/" + juce::String (size.w) + "x"
                                               + juce::String (size.h))
                                                  .toRawUTF8(),
                                              [name, size, redraw] (benchmark::State& s) { repaint_state (s, name.toRawUTF8(), size.w, size.h, redraw); })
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
