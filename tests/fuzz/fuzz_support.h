// What every fuzz target shares: a private HOME made once per process (and no session bus), the log
// captured in memory (so nothing reaches the terminal and oracles can read the lines), a check that
// stops the run with a message the fuzzer reports as a crash, and a runner for code that must fit
// the stack of an ordinary worker thread.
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

// AddressSanitizer's settings for every fuzz target, before ASAN_OPTIONS (which may change them).
// Locals live on the sanitizer's own stack for use-after-return checks, as in the sanitized test
// run, which leaves a thread's stack to roughly the frames of an ordinary build: in a frame padded
// with red zones JUCE's JSON reader needs more than 256 KiB for the 512 levels the check allows.
// Each harness includes this header once.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=1";
}

namespace sonvella::fuzz
{
// A quarter of the 1 MB default stack of a Windows thread, as the request and update threads get.
constexpr size_t SMALL_STACK_BYTES = 256 * 1024;

// Temporary files (the private HOME among them) in memory where the system offers it: the
// readers under test write their files with fsync, which on a disk costs more than the rest of
// an input.
inline bool use_memory_for_temporary_files()
{
    if (juce::File ("/dev/shm").isDirectory())
        ::setenv ("TMPDIR", "/dev/shm", 1);

    return true;
}

// No session bus: nothing a harness stores reaches the desktop's keyring.
inline bool leave_the_session_bus()
{
    ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv ("XDG_RUNTIME_DIR");
    return true;
}

// The environment of one fuzzing process, made by the first call (from LLVMFuzzerInitialize).
struct ENVIRONMENT_T
{
    const bool in_memory = use_memory_for_temporary_files();
    const bool off_the_bus = leave_the_session_bus();
    test::TEMP_HOME_T home;
    test::LOG_CAPTURE_T log;
};

inline ENVIRONMENT_T& environment()
{
    static ENVIRONMENT_T instance;
    return instance;
}

// The log lines written since the input began (or since the last call of clear_log()).
inline juce::StringArray log_lines()
{
    return environment().log.lines();
}
inline void clear_log()
{
    environment().log.clear();
}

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
    const auto started = pthread_create (
        &thread, &attributes,
        [] (void* argument) -> void* {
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
#define FUZZ_CHECK(condition, detail)                                          \
    do                                                                         \
    {                                                                          \
        if (! (condition))                                                     \
            ::sonvella::fuzz::fail (__FILE__, __LINE__, #condition, (detail)); \
    } while (false)

// Every target makes its environment before the first input.
#define FUZZ_ENVIRONMENT()                              \
    extern "C" int LLVMFuzzerInitialize (int*, char***) \
    {                                                   \
        ::sonvella::fuzz::environment();                \
        return 0;                                       \
    }

// The first statement of every harness: the log of the previous input is dropped.
#define FUZZ_INPUT_BEGINS() ::sonvella::fuzz::clear_log()
