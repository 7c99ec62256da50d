// What every fuzz target shares: a private HOME made once per process, the log captured in memory
// (so nothing reaches the terminal and oracles can read the lines), a check that stops the run
// with a message the fuzzer reports as a crash, and a runner for code that must fit the stack of
// an ordinary worker thread.
#pragma once

#include "support/log_capture.h"
#include "support/temp_home.h"

#include <juce_core/juce_core.h>

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// libFuzzer's entry points, which every harness defines.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace sonvella::fuzz
{
// A quarter of the 1 MB default stack of a Windows thread, as the request and update threads get.
constexpr size_t SMALL_STACK_BYTES = 256 * 1024;

// The environment of one fuzzing process, made by the first call (from LLVMFuzzerInitialize).
struct ENVIRONMENT_T
{
    test::TEMP_HOME_T home;
    test::LOG_CAPTURE_T log;
};

inline ENVIRONMENT_T& environment()
{
    static ENVIRONMENT_T instance;
    return instance;
}

// The log lines written since the last call of clear_log().
inline juce::StringArray log_lines() { return environment().log.lines(); }
inline void clear_log() { environment().log.clear(); }

// The input as a byte string, as the harnesses hand it on.
inline std::string bytes_of (const uint8_t* data, size_t size)
{
    return size == 0 ? std::string() : std::string (reinterpret_cast<const char*> (data), size);
}

// Text made from bytes the way the framework does when nobody checks them first.
inline juce::String lenient_text (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

// Text made from bytes one character per byte, as the framework reads header lines.
inline juce::String latin1_text (const std::string& bytes)
{
    return juce::String (bytes.data(), bytes.size());
}

[[noreturn]] inline void fail (const char* file, int line, const char* condition, const juce::String& detail)
{
    std::fprintf (stderr, "\n==== oracle failed at %s:%d: %s\n", file, line, condition);

    if (detail.isNotEmpty())
        std::fprintf (stderr, "%s\n", detail.toRawUTF8());

    std::fflush (stderr);
    std::abort();
}

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it.
inline void run_on_small_stack (const std::function<void()>& body, size_t stack_bytes = SMALL_STACK_BYTES)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stack_bytes);

    pthread_t thread;
    const auto started = pthread_create (&thread, &attributes,
                                         [] (void* argument) -> void*
                                         {
                                             (*static_cast<const std::function<void()>*> (argument))();
                                             return nullptr;
                                         },
                                         const_cast<std::function<void()>*> (&body));
    pthread_attr_destroy (&attributes);

    if (started != 0)
        fail (__FILE__, __LINE__, "pthread_create", "no thread could be started");

    pthread_join (thread, nullptr);
}
} // namespace sonvella::fuzz

// Stops the run when `condition` is false; `detail` (a juce::String expression) says why.
#define FUZZ_CHECK(condition, detail) \
    do { if (! (condition)) ::sonvella::fuzz::fail (__FILE__, __LINE__, #condition, (detail)); } while (false)

// Every target makes its environment before the first input.
#define FUZZ_ENVIRONMENT() \
    extern "C" int LLVMFuzzerInitialize (int*, char***) { ::sonvella::fuzz::environment(); return 0; }
