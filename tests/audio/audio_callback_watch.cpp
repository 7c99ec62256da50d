// Preloaded into a JACK program (LD_PRELOAD), watches its JACK process callback: times every call,
// and counts the allocations and lock calls made on the audio thread from inside chosen functions
// of the program (or of a plug-in it loads), without any change to the program.
//
// JUCE loads libjack with dlopen and looks its functions up with dlsym; this library answers the
// look-up of jack_set_process_callback with its own, which installs a wrapper around the program's
// callback. A host linked with libjack (jalv) calls this library's jack_set_process_callback,
// which the preload puts in front of libjack's. The wrapper marks the thread as "in the callback"
// while the callback runs. Allocation and lock calls (malloc, calloc, realloc, free, the aligned
// allocators, pthread_mutex_lock and trylock) made while that mark is set walk the stack (libgcc's
// unwinder, which reads the program's unwind tables, so it needs no frame pointers) and are
// counted when a return address lies in one of the address ranges given:
//
//   SONVELLA_WATCH_TRAP      ranges where no such call may happen (processBlock)
//   SONVELLA_WATCH_CONTROL   ranges where such calls do happen (the caller of processBlock, which
//                            takes its locks): a count above zero shows the trap sees them
//   SONVELLA_WATCH_REPORT    the figures are written as JSON, when the program exits, to this path
//                            with ".<process id>" added (child processes inherit the preload)
//   SONVELLA_WATCH_LOCK_MEMORY  when "1", the program's memory is locked (mlockall) as it starts,
//                            as real-time audio programs may do, to see what page faults cost
//
//   SONVELLA_WATCH_MODULE    the ranges lie in this shared object (the end of its path, as
//                            "/libSonvella.so"), not in the executable: a plug-in the host loads
//
// A range is "offset:size" in hexadecimal, the symbol's value and size in the executable or the
// module (as nm prints them), several separated by commas. Without SONVELLA_WATCH_TRAP nothing is
// unwound and only the callback is timed. Ranges in a module are placed once the module is loaded:
// the watch is armed at the first callback that finds it.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
using JACK_PROCESS_T = int (*) (uint32_t, void*);
using SET_PROCESS_T = int (*) (void*, JACK_PROCESS_T, void*);
using DLSYM_T = void* (*) (void*, const char*);
using MUTEX_LOCK_T = int (*) (pthread_mutex_t*);

enum CALL_E
{
    MALLOC,
    CALLOC,
    REALLOC,
    FREE,
    FREE_NULL,
    ALIGNED,
    MUTEX_LOCK,
    MUTEX_TRYLOCK,
    CALL_KINDS
};
const char* const CALL_NAMES[CALL_KINDS] = { "malloc", "calloc", "realloc", "free", "free(nullptr)", "aligned_alloc",
                                             "pthread_mutex_lock", "pthread_mutex_trylock" };

struct RANGE_T
{
    uintptr_t begin = 0, end = 0;
};

constexpr int MAX_RANGES = 16;
struct RANGES_T
{
    RANGE_T ranges[MAX_RANGES];
    int count = 0;

    bool contains (uintptr_t address) const
    {
        for (int i = 0; i < count; ++i)
            if (address >= ranges[i].begin && address < ranges[i].end)
                return true;
        return false;
    }
};

// Callback durations in microseconds, one bin each up to 20 ms; the exact worst beside them; and,
// for the first slow ones (half a millisecond or more), when they started, to set beside what else
// happened, and where the time went: the thread's own CPU time, how often it waited (a lock, a
// page, a call into the kernel) or was put off the CPU, and its page faults.
constexpr int HISTOGRAM_BINS = 20000;
constexpr uint64_t SLOW_NS = 500000;
constexpr int MAX_SLOW = 64;

struct SLOW_T
{
    uint64_t start_ns, took_ns, cpu_ns;
    long waits, preemptions, minor_faults, major_faults;
};

struct WATCH_T
{
    RANGES_T trapped, control;
    // The module the ranges lie in, and whether they have been placed in it.
    const char* module = nullptr;
    std::atomic<bool> placed { false };
    std::atomic<bool> armed { false };
    bool memory_locked = false;
    const char* report_path = nullptr;

    std::atomic<uint64_t> trapped_calls[CALL_KINDS] {};
    std::atomic<uint64_t> control_calls[CALL_KINDS] {};
    std::atomic<uint64_t> unwinds { 0 };

    std::atomic<uint32_t> histogram[HISTOGRAM_BINS + 1] {};
    std::atomic<uint64_t> callbacks { 0 };
    std::atomic<uint64_t> worst_ns { 0 };
    std::atomic<uint64_t> total_ns { 0 };

    std::atomic<uint64_t> faulting_callbacks { 0 };
    std::atomic<int> slow_count { 0 };
    SLOW_T slow[MAX_SLOW] {};
};

WATCH_T watch;

// The program's callbacks, one slot per registration (the wrapper's argument points at it).
struct SLOT_T
{
    void* client = nullptr;
    JACK_PROCESS_T callback = nullptr;
    void* argument = nullptr;
};
constexpr int MAX_SLOTS = 16;
SLOT_T slots[MAX_SLOTS];
std::atomic<int> slots_used { 0 };

thread_local bool in_callback __attribute__ ((tls_model ("initial-exec"))) = false;
thread_local bool in_watch __attribute__ ((tls_model ("initial-exec"))) = false;

// The functions this library stands in front of, looked up on first use. Plain pointers, not
// function-local statics: a static's guard may itself take a lock.
DLSYM_T real_dlsym_pointer = nullptr;
MUTEX_LOCK_T real_lock = nullptr;
MUTEX_LOCK_T real_trylock = nullptr;

DLSYM_T real_dlsym()
{
    if (real_dlsym_pointer == nullptr)
        real_dlsym_pointer = reinterpret_cast<DLSYM_T> (dlvsym (RTLD_NEXT, "dlsym", "GLIBC_2.34"));
    if (real_dlsym_pointer == nullptr)
        real_dlsym_pointer = reinterpret_cast<DLSYM_T> (dlvsym (RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
    return real_dlsym_pointer;
}

uint64_t now_ns (clockid_t clock = CLOCK_MONOTONIC)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<uint64_t> (t.tv_sec) * 1000000000u + static_cast<uint64_t> (t.tv_nsec);
}

void place_ranges (uintptr_t base);
uintptr_t module_base (const char* path_end);

int timed_process (uint32_t frames, void* argument)
{
    const auto* slot = static_cast<const SLOT_T*> (argument);
    if (slot->callback == nullptr)
        return 0;

    // A plug-in's ranges are placed as soon as the host has loaded it (before its first callback).
    if (watch.module != nullptr && ! watch.placed.load (std::memory_order_acquire))
    {
        in_watch = true;
        if (const auto base = module_base (watch.module); base != 0)
        {
            place_ranges (base);
            watch.placed.store (true, std::memory_order_release);
            watch.armed.store (watch.trapped.count > 0, std::memory_order_release);
        }
        in_watch = false;
    }

    rusage usage_before {};
    getrusage (RUSAGE_THREAD, &usage_before);
    const auto cpu_before = now_ns (CLOCK_THREAD_CPUTIME_ID);

    in_callback = true;
    const auto start = now_ns();
    const auto result = slot->callback (frames, slot->argument);
    const auto took = now_ns() - start;
    in_callback = false;

    watch.histogram[std::min<uint64_t> (took / 1000, HISTOGRAM_BINS)].fetch_add (1, std::memory_order_relaxed);
    watch.callbacks.fetch_add (1, std::memory_order_relaxed);
    watch.total_ns.fetch_add (took, std::memory_order_relaxed);
    auto worst = watch.worst_ns.load (std::memory_order_relaxed);
    while (took > worst && ! watch.worst_ns.compare_exchange_weak (worst, took, std::memory_order_relaxed))
    {
    }
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    if (usage.ru_minflt != usage_before.ru_minflt || usage.ru_majflt != usage_before.ru_majflt)
        watch.faulting_callbacks.fetch_add (1, std::memory_order_relaxed);
    if (took >= SLOW_NS)
        if (const auto index = watch.slow_count.fetch_add (1, std::memory_order_relaxed); index < MAX_SLOW)
        {
            const auto cpu = now_ns (CLOCK_THREAD_CPUTIME_ID) - cpu_before;
            watch.slow[index] = { start, took, cpu, usage.ru_nvcsw - usage_before.ru_nvcsw,
                                  usage.ru_nivcsw - usage_before.ru_nivcsw, usage.ru_minflt - usage_before.ru_minflt,
                                  usage.ru_majflt - usage_before.ru_majflt };
        }
    return result;
}

SET_PROCESS_T real_set_process_callback = nullptr;

int watched_set_process_callback (void* client, JACK_PROCESS_T callback, void* argument)
{
    // The program sets its callback only while its client is inactive; a client keeps its slot.
    SLOT_T* slot = nullptr;
    const auto used = slots_used.load();
    for (int i = 0; i < used && slot == nullptr; ++i)
        if (slots[i].client == client)
            slot = &slots[i];
    if (slot == nullptr && used < MAX_SLOTS)
    {
        slot = &slots[used];
        slot->client = client;
        slots_used.store (used + 1);
    }
    if (slot == nullptr)
        return real_set_process_callback (client, callback, argument);

    slot->callback = callback;
    slot->argument = argument;
    return real_set_process_callback (client, timed_process, slot);
}

struct UNWIND_STATE_T
{
    bool trapped = false, control = false;
    int depth = 0;
};

_Unwind_Reason_Code visit_frame (_Unwind_Context* context, void* argument)
{
    auto& state = *static_cast<UNWIND_STATE_T*> (argument);
    const auto address = static_cast<uintptr_t> (_Unwind_GetIP (context));
    state.trapped = state.trapped || watch.trapped.contains (address);
    state.control = state.control || watch.control.contains (address);
    return ++state.depth < 128 ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// Counts a call made inside the program's audio callback by the functions it was made from.
void note_call (CALL_E kind)
{
    if (! in_callback || in_watch || ! watch.armed.load (std::memory_order_relaxed))
        return;
    in_watch = true;
    UNWIND_STATE_T state;
    _Unwind_Backtrace (visit_frame, &state);
    watch.unwinds.fetch_add (1, std::memory_order_relaxed);
    if (state.trapped)
        watch.trapped_calls[kind].fetch_add (1, std::memory_order_relaxed);
    if (state.control)
        watch.control_calls[kind].fetch_add (1, std::memory_order_relaxed);
    in_watch = false;
}

uintptr_t program_base()
{
    uintptr_t base = 0;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* out) -> int {
        *static_cast<uintptr_t*> (out) = info->dlpi_addr;
        return 1; // the first object is the program itself
    },
                     &base);
    return base;
}

// The load address of the shared object whose path ends with `path_end`; 0 while none is loaded.
uintptr_t module_base (const char* path_end)
{
    struct SEARCH_T
    {
        const char* path_end;
        uintptr_t base = 0;
    } search { path_end };
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* out) -> int {
        auto& wanted = *static_cast<SEARCH_T*> (out);
        const auto length = std::strlen (info->dlpi_name);
        const auto end_length = std::strlen (wanted.path_end);
        if (length < end_length || std::strcmp (info->dlpi_name + length - end_length, wanted.path_end) != 0)
            return 0;
        wanted.base = info->dlpi_addr;
        return 1;
    },
                     &search);
    return search.base;
}

void parse_ranges (const char* text, uintptr_t base, RANGES_T& into)
{
    while (text != nullptr && *text != '\0' && into.count < MAX_RANGES)
    {
        char* rest = nullptr;
        const auto offset = std::strtoull (text, &rest, 16);
        if (rest == nullptr || *rest != ':')
            return;
        const auto size = std::strtoull (rest + 1, &rest, 16);
        into.ranges[into.count++] = { base + offset, base + offset + size };
        text = (*rest == ',') ? rest + 1 : nullptr;
    }
}

double percentile_us (double fraction)
{
    const auto total = watch.callbacks.load();
    if (total == 0)
        return 0.0;
    const auto wanted = static_cast<uint64_t> (fraction * static_cast<double> (total));
    uint64_t seen = 0;
    for (int i = 0; i <= HISTOGRAM_BINS; ++i)
    {
        seen += watch.histogram[i].load();
        if (seen > wanted)
            return i + 1.0; // the upper edge of the bin
    }
    return HISTOGRAM_BINS;
}

void write_calls (FILE* out, const char* name, const std::atomic<uint64_t> (&calls)[CALL_KINDS])
{
    std::fprintf (out, "\"%s\": {", name);
    for (int k = 0; k < CALL_KINDS; ++k)
        std::fprintf (out, "%s\"%s\": %llu", k == 0 ? "" : ", ", CALL_NAMES[k], static_cast<unsigned long long> (calls[k].load()));
    std::fprintf (out, "}");
}

void place_ranges (uintptr_t base)
{
    parse_ranges (std::getenv ("SONVELLA_WATCH_TRAP"), base, watch.trapped);
    parse_ranges (std::getenv ("SONVELLA_WATCH_CONTROL"), base, watch.control);
}

__attribute__ ((constructor)) void start_watch()
{
    if (const char* module = std::getenv ("SONVELLA_WATCH_MODULE"); module != nullptr && *module != '\0')
        watch.module = module;
    else
    {
        place_ranges (program_base());
        watch.armed = watch.trapped.count > 0;
    }
    watch.report_path = std::getenv ("SONVELLA_WATCH_REPORT");
    if (const char* lock = std::getenv ("SONVELLA_WATCH_LOCK_MEMORY"); lock != nullptr && std::strcmp (lock, "1") == 0)
        watch.memory_locked = mlockall (MCL_CURRENT | MCL_FUTURE) == 0;
}

__attribute__ ((destructor)) void write_report()
{
    if (watch.report_path == nullptr)
        return;
    char path[4096];
    std::snprintf (path, sizeof (path), "%s.%d", watch.report_path, static_cast<int> (getpid()));
    FILE* out = std::fopen (path, "w");
    if (out == nullptr)
        return;
    const auto callbacks = watch.callbacks.load();
    std::fprintf (out, "{\"callbacks\": %llu, \"worst_us\": %.3f, \"mean_us\": %.3f, \"p50_us\": %.0f, \"p99_us\": %.0f, "
                       "\"p999_us\": %.0f, \"faulting_callbacks\": %llu, \"memory_locked\": %s, \"armed\": %s, \"unwinds\": %llu, ",
                  static_cast<unsigned long long> (callbacks), watch.worst_ns.load() / 1000.0,
                  callbacks > 0 ? watch.total_ns.load() / 1000.0 / static_cast<double> (callbacks) : 0.0,
                  percentile_us (0.5), percentile_us (0.99), percentile_us (0.999),
                  static_cast<unsigned long long> (watch.faulting_callbacks.load()), watch.memory_locked ? "true" : "false",
                  watch.armed.load() ? "true" : "false",
                  static_cast<unsigned long long> (watch.unwinds.load()));
    write_calls (out, "trapped", watch.trapped_calls);
    std::fprintf (out, ", ");
    write_calls (out, "control", watch.control_calls);
    std::fprintf (out, ", \"histogram_us\": {");
    bool first = true;
    for (int i = 0; i <= HISTOGRAM_BINS; ++i)
        if (const auto n = watch.histogram[i].load(); n > 0)
        {
            std::fprintf (out, "%s\"%d\": %u", first ? "" : ", ", i, n);
            first = false;
        }
    std::fprintf (out, "}, \"slow\": [");
    for (int i = 0; i < std::min (watch.slow_count.load(), MAX_SLOW); ++i)
    {
        const auto& slow = watch.slow[i];
        std::fprintf (out, "%s{\"start_ns\": %llu, \"took_ns\": %llu, \"cpu_ns\": %llu, \"waits\": %ld, \"preemptions\": %ld, "
                           "\"minor_faults\": %ld, \"major_faults\": %ld}",
                      i == 0 ? "" : ", ", static_cast<unsigned long long> (slow.start_ns),
                      static_cast<unsigned long long> (slow.took_ns), static_cast<unsigned long long> (slow.cpu_ns),
                      slow.waits, slow.preemptions, slow.minor_faults, slow.major_faults);
    }
    std::fprintf (out, "]}\n");
    std::fclose (out);
}
} // namespace

extern "C"
{
    void* dlsym (void* handle, const char* name)
    {
        auto* found = real_dlsym() (handle, name);
        if (found != nullptr && std::strcmp (name, "jack_set_process_callback") == 0)
        {
            real_set_process_callback = reinterpret_cast<SET_PROCESS_T> (found);
            return reinterpret_cast<void*> (&watched_set_process_callback);
        }
        return found;
    }

    // A host linked with libjack sets its callback here: libjack's own comes next in the search.
    int jack_set_process_callback (void* client, JACK_PROCESS_T callback, void* argument)
    {
        if (real_set_process_callback == nullptr)
            real_set_process_callback = reinterpret_cast<SET_PROCESS_T> (real_dlsym() (RTLD_NEXT, "jack_set_process_callback"));
        return watched_set_process_callback (client, callback, argument);
    }

    void* malloc (size_t size)
    {
        note_call (MALLOC);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        note_call (CALLOC);
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        note_call (REALLOC);
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        note_call (pointer != nullptr ? FREE : FREE_NULL);
        __libc_free (pointer);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        note_call (ALIGNED);
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        note_call (ALIGNED);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        note_call (ALIGNED);
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        auto* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *out = pointer;
        return 0;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (real_lock == nullptr)
            real_lock = reinterpret_cast<MUTEX_LOCK_T> (real_dlsym() (RTLD_NEXT, "pthread_mutex_lock"));
        note_call (MUTEX_LOCK);
        return real_lock (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        if (real_trylock == nullptr)
            real_trylock = reinterpret_cast<MUTEX_LOCK_T> (real_dlsym() (RTLD_NEXT, "pthread_mutex_trylock"));
        note_call (MUTEX_TRYLOCK);
        return real_trylock (mutex);
    }
}
