// What one line of the diagnostic log costs: the program's file logger, which opens the file anew
// for every line inside the folder it checked (without following a link, checking what it opened),
// beside the framework's file logger writing the same line to a file in the same kind of folder
// (the yardstick).
//
//   build/SonvellaBenchmarks --benchmark_filter=Log_ --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include "base/log/file_logger.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::String LINE = "[auth] signed in as ann@example.com role=tester -> MAIN_VIEW";

template <typename LOGGER_T>
void write_lines (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("sonvella_log_bench");
    const auto file = folder.getChildFile ("Sonvella").getChildFile ("sonvella.log");
    folder.createDirectory();
    {
        // Each line goes the way the program writes one: through the current logger.
        LOGGER_T logger (file, "Sonvella v0.1.22 log start", 131072);
        juce::Logger::setCurrentLogger (&logger);

        for (auto _ : state)
            juce::Logger::writeToLog (LINE);

        juce::Logger::setCurrentLogger (nullptr);
    }
    folder.deleteRecursively();
}

void Log_FrameworkFileLogger (benchmark::State& state)
{
    write_lines<juce::FileLogger> (state);
}

void Log_ProgramFileLogger (benchmark::State& state)
{
    write_lines<sonvella::FILE_LOGGER_T> (state);
}

BENCHMARK (Log_FrameworkFileLogger)->Unit (benchmark::kMicrosecond);
BENCHMARK (Log_ProgramFileLogger)->Unit (benchmark::kMicrosecond);
} // namespace
