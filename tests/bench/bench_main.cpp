// The one main of the benchmark program: starts JUCE's GUI support once, then runs every
// benchmark registered by the other files of this folder. HOME is a fresh folder, so the main
// views the benchmarks build never read or change the user's stored session.
#include "support/temp_home.h"

#if JUCE_LINUX
#include "support/x_errors.h"
#endif

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    const sonvella::test::TEMP_HOME_T home;
#if JUCE_LINUX
    // Windows go on a bare X server, as in the tests.
    sonvella::test::ignore_x_errors();
#endif
    const juce::ScopedJuceInitialiser_GUI juce_init;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
