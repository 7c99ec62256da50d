// Parse cost of the embedded design document: "parse all states" as the main view does it (one
// juce::JSON::parse, then each state root read from the parsed value) against one plain
// juce::JSON::parse, and the slower way of writing each root back to text for parse_figma_json.
//
//   build/SonvellaBenchmarks --benchmark_filter=Design --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include "base/named_resource.h"
#include "base/text/strict_json.h"
#include "view/design/design_parser.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
const juce::String& design_text()
{
    static const juce::String text = [] {
        int size = 0;
        const auto* data = sonvella::get_named_resource ("design_json", size);
        return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
    }();
    return text;
}

// Every state tree of the document, read from the parsed value (the main view's way) or from
// each root written back to text and parsed again.
int parse_all_states (const juce::String& text, bool write_back)
{
    juce::var document;
    if (juce::JSON::parse (text, document).failed())
        return -1;

    int parsed = 0;
    const auto parse_state = [&] (const juce::var& value) {
        const auto node = write_back ? sonvella::parse_figma_json (juce::JSON::toString (value, false, 15))
                                     : (sonvella::has_node_type (value) ? std::optional (sonvella::parse_figma_node (value))
                                                                        : std::nullopt);
        parsed += node.has_value() ? 1 : 0;
        benchmark::DoNotOptimize (node);
    };

    parse_state (document);

    if (auto* states = document.getProperty (sonvella::design_key::additional_states, {}).getDynamicObject())
        for (const auto& member : states->getProperties())
            parse_state (member.value);

    return parsed;
}

void parse_all_states_bench (benchmark::State& state, bool write_back)
{
    const auto& text = design_text();
    if (parse_all_states (text, write_back) != 10)
    {
        state.SkipWithError ("the design does not give ten state trees");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (parse_all_states (text, write_back));

    state.SetBytesProcessed (state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

void Design_ParseAllStates (benchmark::State& state)
{
    parse_all_states_bench (state, false);
}
void Design_ParseAllStatesWrittenBack (benchmark::State& state)
{
    parse_all_states_bench (state, true);
}

void Design_PlainJsonParse (benchmark::State& state)
{
    const auto& text = design_text();

    for (auto _ : state)
    {
        juce::var document;
        benchmark::DoNotOptimize (juce::JSON::parse (text, document).wasOk());
        benchmark::DoNotOptimize (document);
    }

    state.SetBytesProcessed (state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

// The pieces of "parse all states", to see where its time goes.
struct STATES_T
{
    juce::Array<juce::var> values; // the state roots as parsed from the document
    juce::StringArray texts; // each written back as the main view does
    juce::Array<juce::var> reparsed; // each text parsed again
};

const STATES_T& states()
{
    static const STATES_T instance = [] {
        STATES_T out;
        const auto document = juce::JSON::parse (design_text());
        out.values.add (document);

        if (auto* members = document.getProperty (sonvella::design_key::additional_states, {}).getDynamicObject())
            for (const auto& member : members->getProperties())
                out.values.add (member.value);

        for (const auto& value : out.values)
        {
            out.texts.add (juce::JSON::toString (value, false, 15));
            out.reparsed.add (juce::JSON::parse (out.texts.strings.getLast()));
        }

        return out;
    }();
    return instance;
}

int64_t state_text_bytes()
{
    int64_t bytes = 0;
    for (const auto& text : states().texts)
        bytes += (int64_t) text.getNumBytesAsUTF8();
    return bytes;
}

// Step 1 of the main view's reading: each state root written back to text.
void Design_Step_WriteStateTexts (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& value : states().values)
            benchmark::DoNotOptimize (juce::JSON::toString (value, false, 15));

    state.SetBytesProcessed (state.iterations() * state_text_bytes());
}

// Step 2: parse_figma_json of those texts (nesting check, JSON reader, node walk).
void Design_Step_ParseFigmaJson (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& text : states().texts)
            benchmark::DoNotOptimize (sonvella::parse_figma_json (text));

    state.SetBytesProcessed (state.iterations() * state_text_bytes());
}

// Within step 2: the JSON reader alone on the state texts.
void Design_Step_JsonParseStateTexts (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& text : states().texts)
        {
            juce::var value;
            benchmark::DoNotOptimize (juce::JSON::parse (text, value).wasOk());
        }

    state.SetBytesProcessed (state.iterations() * state_text_bytes());
}

// Within step 2: the strict check alone on the state texts.
void Design_Step_StrictCheckStateTexts (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& text : states().texts)
            benchmark::DoNotOptimize (sonvella::check_strict_json (text.toRawUTF8(), text.getNumBytesAsUTF8()).wasOk());

    state.SetBytesProcessed (state.iterations() * state_text_bytes());
}

// Within step 2: the node walk alone (parse_figma_node of the parsed values).
void Design_Step_ParseFigmaNode (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& value : states().reparsed)
            benchmark::DoNotOptimize (sonvella::parse_figma_node (value));
}

// The strict check that runs before juce::JSON::parse, on the whole document.
void Design_StrictCheck (benchmark::State& state)
{
    const auto& text = design_text();

    for (auto _ : state)
        benchmark::DoNotOptimize (sonvella::check_strict_json (text.toRawUTF8(), text.getNumBytesAsUTF8()).wasOk());

    state.SetBytesProcessed (state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

BENCHMARK (Design_ParseAllStates)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_ParseAllStatesWrittenBack)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_PlainJsonParse)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_StrictCheck)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_Step_WriteStateTexts)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_Step_ParseFigmaJson)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_Step_JsonParseStateTexts)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_Step_StrictCheckStateTexts)->Unit (benchmark::kMicrosecond);
BENCHMARK (Design_Step_ParseFigmaNode)->Unit (benchmark::kMicrosecond);
} // namespace
