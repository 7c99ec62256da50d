// What an update check costs for feeds shaped to make a careless reader slow, beside a feed of the
// same size that is not: reading and judging (no network) a 1 MiB feed whose one title is letters
// (the yardstick), the same title made of line breaks, and a release with a version of 500,000
// dots followed by 8,500 older releases.
//
//   build/SonvellaBenchmarks --benchmark_filter=Update --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include "platform/updates/linux/update_library/update_check.h"

#include "platform/fixtures/appcast_feed.h"

#include <benchmark/benchmark.h>

namespace
{
void check_feed (benchmark::State& state, const std::string& feed)
{
    for (auto _ : state)
    {
        const auto appcast = sonvella::read_appcast (feed.data(), feed.size());
        benchmark::DoNotOptimize (sonvella::judge_appcast (appcast, "0.1.22"));
    }

    state.SetBytesProcessed (state.iterations() * (int64_t) feed.size());
}

void Update_CheckLetterTitle (benchmark::State& state)
{
    static const auto feed = sonvella::test::long_title_feed ('x');
    check_feed (state, feed);
}

void Update_CheckLineBreakTitle (benchmark::State& state)
{
    static const auto feed = sonvella::test::long_title_feed ('\n');
    check_feed (state, feed);
}

void Update_CheckDottedVersionFeed (benchmark::State& state)
{
    check_feed (state, sonvella::test::dotted_version_feed (500000, (int) state.range (0)));
}

BENCHMARK (Update_CheckLetterTitle)->Unit (benchmark::kMillisecond);
BENCHMARK (Update_CheckLineBreakTitle)->Unit (benchmark::kMillisecond);
BENCHMARK (Update_CheckDottedVersionFeed)->Arg (8500)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
