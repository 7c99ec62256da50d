// Runs one test of this test program again in a process of its own, with an environment variable
// set, for what can happen only once in a process (the first opening of posting to the message
// thread): the test starts its child run and, inside it, does its work.
//
//     const auto* row = test::child_run_value (test::POSTING_LEFT_CLOSED);
//     if (row == nullptr)
//         return test::expect_child_runs_pass (test::POSTING_LEFT_CLOSED, { "first", "second" });
//     ... the test's work for `row`, in the child run ...
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace sonvella::test
{
// Set in a child run: the test program leaves posting to the message thread closed.
inline constexpr const char* POSTING_LEFT_CLOSED = "SONVELLA_TEST_POSTING_LEFT_CLOSED";

// The variable's value in a child run; nullptr in the ordinary run.
inline const char* child_run_value (const char* variable)
{
    return std::getenv (variable);
}

// Runs the current test once per value, each in a new process of this program with `variable` set
// to the value, and expects each to pass.
inline void expect_child_runs_pass (const char* variable, std::initializer_list<const char*> values)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    for (const auto* value : values)
    {
        SCOPED_TRACE (value);
        // The child inherits the environment as it is when it starts.
        ::setenv (variable, value, 1);
        juce::ChildProcess child;
        const auto started = child.start (juce::StringArray { program, filter });
        ::unsetenv (variable);
        ASSERT_TRUE (started);

        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (120000));
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }
}
} // namespace sonvella::test
