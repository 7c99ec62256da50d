/*
 * Loads plug-in libraries with dlopen and calls their format entry points directly, with no
 * framework in between, and prints one result line for each finding. GUEST_T opens a library and
 * holds either a VST3 factory or LV2 descriptor 0, with URID_MAP_T as the one feature an LV2
 * instance gets; run_load, run_blocks and the quick-instance functions each build a GUEST_T and
 * work through it. run_load takes a snapshot of the process with process_state before loading and
 * after unloading, and say_changes reports the differences. run_blocks feeds a known signal and
 * MIDI notes through an LV2 instance block by block, calling the plug-in through the JACK-style
 * callback this file registers with itself. The quick-instance functions share module-wide state:
 * start_quick_instances must be followed by stop_quick_instances, and every make-and-remove takes
 * its turn on instance_turn.
 */
#include "hosts/raw_guest.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

// POSIX's list of NAME=value strings, ended by a null pointer, which process_state walks.
extern char** environ;

// The JACK look-up the callback watch answers (see run_blocks): this host is its own "JACK".
using JACK_PROCESS_T = int (*) (uint32_t, void*);
namespace
{
// Set only by jack_set_process_callback below; run_blocks calls it once per block, so it must be
// set before the first block.
JACK_PROCESS_T process_callback = nullptr;
// Handed back unchanged as the callback's second argument.
void* process_argument = nullptr;
} // namespace

// C linkage and default visibility give it libjack's own name, so a lookup by name in the global
// scope, as run_blocks makes, can land here; it only stores the pair and returns 0, JACK's success
// value.
extern "C" __attribute__ ((visibility ("default"), used)) int jack_set_process_callback (void*, JACK_PROCESS_T callback,
                                                                                         void* argument)
{
    process_callback = callback;
    process_argument = argument;
    return 0;
}

namespace raw_guest
{
// The VST3 factory as its binary interface lays it out (no virtual destructor, as in the SDK). Not
// in the unnamed namespace: the compiler would know every class derived from them, none, and call
// the pure functions.
struct CLASS_INFO_T
{
    // The class id that createInstance takes back to make an instance of this class.
    char cid[16];
    int32_t cardinality;
    // Compared with "Audio Module Class" to choose the component; strcmp needs a terminating zero
    // inside these 32 bytes.
    char category[32];
    char name[64];
};

// Only the table of virtual functions matters: declaration order fixes each slot, so members must
// not be reordered or given other signatures.
struct FUNKNOWN_T
{
    virtual int32_t queryInterface (const char* iid, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

// The three FUNKNOWN_T slots come first, so these four follow them in the table.
struct PLUGIN_FACTORY_T : FUNKNOWN_T
{
    virtual int32_t getFactoryInfo (void* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual int32_t getClassInfo (int32_t index, CLASS_INFO_T* info) = 0;
    virtual int32_t createInstance (const char* cid, const char* iid, void** object) = 0;
};

namespace
{
// std::endl flushes every line, so output reaches the reader even when fail ends the process right
// after.
void say (const std::string& line)
{
    std::cout << line << std::endl;
}

// _Exit skips destructors and atexit handlers, so no library's unload code runs once something has
// gone wrong; exit code 1 marks the failure.
[[noreturn]] void fail (const std::string& what)
{
    say ("error " + what);
    std::_Exit (1);
}

// IComponent's interface id, {E831FF31-F2D54301-928EBBEE-25697802}, in the byte order of Linux.
const char COMPONENT_IID[16] = { '\xE8', '\x31', '\xFF', '\x31', '\xF2', '\xD5', '\x43', '\x01',
                                 '\x92', '\x8E', '\xBB', '\xEE', '\x25', '\x69', '\x78', '\x02' };

// Never returns null: a missing entry point ends the run with an error line.
void* symbol (void* library, const char* name)
{
    auto* found = dlsym (library, name);

    if (found == nullptr)
        fail (std::string ("the library has no ") + name);

    return found;
}

// RTLD_NOW resolves every symbol at load, so missing ones fail here; RTLD_LOCAL keeps the
// library's symbols out of the global scope that other lookups search.
void* open_library (const std::string& binary)
{
    auto* library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        fail (std::string ("cannot load the library: ") + dlerror());

    return library;
}

// A urid:map of the host's own, safe on any thread.
struct URID_MAP_T
{
    // Guards ids, since the plug-in may map from several threads at once.
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    // Ids count up from 1 in order of first sight, because an LV2 URID of 0 means none; emplace
    // keeps an existing entry, so a URI mapped again keeps its first id: mapping A, B, then A
    // gives 1, 2, 1. The handle is this object's address, so the object must stay where it was
    // made.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                              auto& self = *static_cast<URID_MAP_T*> (handle);
                              const std::lock_guard<std::mutex> hold (self.lock);
                              return self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1).first->second;
                          } };
    LV2_Feature map_feature { LV2_URID__map, &feature };
    // Null-terminated as LV2 requires; urid:map is the only feature offered.
    const LV2_Feature* features[2] { &map_feature, nullptr };

    LV2_URID map (const char* uri) { return feature.map (feature.handle, uri); }
};

// One of the formats' plug-in, made and removed through its own entry points.
class GUEST_T
{
public:
    // For VST3 it enters the module, fetches the factory and picks the component class; otherwise
    // it takes descriptor 0 only and fails if there is none.
    GUEST_T (const std::string& format_name, const std::string& binary, const std::string& bundle)
        : vst3 (format_name == "VST3"),
          library (open_library (binary)),
          bundle_path (bundle + "/")
    {
        if (vst3)
        {
            // ModuleEntry gets the library's own handle before the factory is asked for.
            reinterpret_cast<bool (*) (void*)> (symbol (library, "ModuleEntry")) (library);
            factory = reinterpret_cast<PLUGIN_FACTORY_T* (*) ()> (symbol (library, "GetPluginFactory"))();

            // Every class is scanned; if several are audio modules, the last one listed is the one
            // made.
            for (int32_t i = 0; i < factory->countClasses(); ++i)
            {
                CLASS_INFO_T info {};

                if (factory->getClassInfo (i, &info) == 0 && std::strcmp (info.category, "Audio Module Class") == 0)
                    std::memcpy (component_cid, info.cid, sizeof (component_cid));
            }
        }
        else
        {
            descriptor = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (symbol (library, "lv2_descriptor")) (0);

            if (descriptor == nullptr)
                fail ("lv2_descriptor (0) gave nothing");
        }
    }

    // The factory is released and ModuleExit called while the library's code is still mapped;
    // dlclose must come last.
    ~GUEST_T()
    {
        if (factory != nullptr)
        {
            factory->release();
            reinterpret_cast<bool (*)()> (symbol (library, "ModuleExit"))();
        }

        dlclose (library);
    }

    // Makes an instance and removes it at once.
    void make_and_remove()
    {
        if (vst3)
        {
            void* component = nullptr;

            // A failure code and a null object both count as a refusal.
            if (factory->createInstance (component_cid, COMPONENT_IID, &component) != 0 || component == nullptr)
                fail ("the VST3 factory made no component");

            // Releasing the only reference destroys the component, with nothing called in between.
            static_cast<FUNKNOWN_T*> (component)->release();
            return;
        }

        // A fixed 48 kHz rate, with urid:map as the only feature; the instance is cleaned up at
        // once.
        auto* instance = descriptor->instantiate (descriptor, 48000.0, bundle_path.c_str(), map.features);

        if (instance == nullptr)
            fail ("the LV2 plug-in made no instance");

        descriptor->cleanup (instance);
    }

    // Chooses whether factory or descriptor is used; the other one stays null.
    const bool vst3;
    void* const library;
    const std::string bundle_path;
    // An owned reference, released in the destructor.
    PLUGIN_FACTORY_T* factory = nullptr;
    char component_cid[16] {};
    const LV2_Descriptor* descriptor = nullptr;
    URID_MAP_T map;
};

// What loading or unloading may change in a process, each as text.
std::map<std::string, std::string> process_state()
{
    // Keys are "environment NAME", "signal N" or single words, so say_changes can report each one
    // by name.
    std::map<std::string, std::string> state;
    // Sorted and free of repeats before keying.
    std::set<std::string> variables;

    for (auto** variable = environ; *variable != nullptr; ++variable)
        variables.insert (*variable);

    for (const auto& variable : variables)
        state["environment " + variable.substr (0, variable.find ('='))] = variable;

    // Reads each handler from 1 up to SIGRTMAX-1 without changing it, because the new-action
    // argument is null; numbers that sigaction rejects are left out.
    for (int number = 1; number < SIGRTMAX; ++number)
    {
        struct sigaction action
        {
        };

        if (sigaction (number, nullptr, &action) == 0)
            state["signal " + std::to_string (number)] = std::to_string ((uintptr_t) action.sa_handler) + " flags "
                + std::to_string (action.sa_flags);
    }

    state["locale"] = std::setlocale (LC_ALL, nullptr);
    char folder[4096] = {};
    state["working_folder"] = getcwd (folder, sizeof (folder)) != nullptr ? folder : "?";
    // umask can only be read by setting it, so a value is set and the old one is put straight
    // back.
    const auto mask = umask (022);
    umask (mask);
    state["umask"] = std::to_string (mask);
    rlimit files {};
    getrlimit (RLIMIT_NOFILE, &files);
    state["open_file_limit"] = std::to_string (files.rlim_cur) + "/" + std::to_string (files.rlim_max);
    int threads = 0;

    // Each entry of /proc/self/task that does not start with '.' is one thread; if the folder
    // cannot be opened the count stays 0.
    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
            threads += entry->d_name[0] != '.';

        closedir (tasks);
    }

    state["threads"] = std::to_string (threads);
    return state;
}

// Reports each key whose value differs, with "(none)" for a side that lacks it; keys come in the
// sorted order the set holds them.
void say_changes (const char* step, const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after)
{
    std::set<std::string> names;

    for (const auto& [name, value] : before)
        names.insert (name);

    for (const auto& [name, value] : after)
        names.insert (name);

    for (const auto& name : names)
    {
        const auto was = before.count (name) != 0 ? before.at (name) : "(none)";
        const auto is = after.count (name) != 0 ? after.at (name) : "(none)";

        if (was != is)
            say (std::string (step) + " changed " + name + " from " + was + " to " + is);
    }
}

// Shared by start_quick_instances and stop_quick_instances: quick_running counts threads not yet
// out of their loop, and quick_count counts every instance made and removed.
std::vector<std::thread> quick_threads;
std::atomic<bool> quick_stop { false };
std::atomic<int> quick_count { 0 };
std::atomic<int> quick_running { 0 };
// Kept alive until stop_quick_instances has joined every thread that uses it.
std::unique_ptr<GUEST_T> quick_guest;

// Holds instance_turn across both making and removing, so one instance exists at a time across all
// threads and any host code that takes the same lock.
void make_in_turn (GUEST_T& guest)
{
    const std::lock_guard<std::mutex> hold (instance_turn());
    guest.make_and_remove();
    ++quick_count;
}
} // namespace

int run_load (const std::string& format, const std::string& binary)
{
    const auto before = process_state();
    // The bundle is the folder that holds the binary: "/a/b/x.so" gives "/a/b".
    auto guest = std::make_unique<GUEST_T> (format, binary, binary.substr (0, binary.rfind ('/')));

    // For LV2 the UI entry point is required too and is called with index 0; a library without it
    // ends the run.
    if (! guest->vst3)
        reinterpret_cast<const void* (*) (uint32_t)> (symbol (guest->library, "lv2ui_descriptor")) (0);

    say_changes ("load", before, process_state());
    // Destroying the guest unloads the library before the unload snapshot is taken.
    guest.reset();
    // What the library leaves running ends on its own (a thread asked to stop): a short while for it.
    for (int i = 0; i < 100 && process_state()["threads"] != before.at ("threads"); ++i)
        usleep (20000);

    // Compared with the state before loading, so anything the load changed and the unload did not
    // undo shows here.
    say_changes ("unload", before, process_state());
    // RTLD_NOLOAD returns a handle only if the library is still mapped, without loading it; that
    // handle holds a reference, so it is closed again.
    auto* still = dlopen (binary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    say (std::string ("mapped ") + (still != nullptr ? "1" : "0"));

    if (still != nullptr)
        dlclose (still);

    say ("done");
    return 0;
}

int run_blocks (const std::string& binary, const std::string& bundle, const std::vector<std::string>& ports,
                const std::vector<int>& blocks)
{
    GUEST_T guest ("LV2", binary, bundle);
    // blocks must not be empty; every audio buffer is as long as the longest block, so 64, 4096, 1
    // gives buffers of 4096 samples.
    const auto longest = (size_t) *std::max_element (blocks.begin(), blocks.end());
    auto* instance = guest.descriptor->instantiate (guest.descriptor, 48000.0, guest.bundle_path.c_str(), guest.map.features);

    if (instance == nullptr)
        fail ("the LV2 plug-in made no instance");

    struct AUDIO_T
    {
        std::vector<float> samples;
        int channel = 0;
    };

    std::vector<AUDIO_T> inputs, outputs;
    // One slot for each port, indexed like ports and never resized, so the pointers that
    // connect_port gets stay valid.
    std::vector<float> controls (ports.size());
    // 64 KiB for each atom port, held in uint64_t so that every sequence starts 8-byte aligned, as
    // LV2 atoms require.
    constexpr size_t ATOM_BYTES = 65536;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<LV2_Atom_Sequence*> atom_outputs;
    LV2_Atom_Sequence* atom_input = nullptr;
    // Room for every port up front, so the lists do not grow while their buffers are being
    // connected.
    inputs.reserve (ports.size());
    outputs.reserve (ports.size());
    atoms.reserve (ports.size());

    for (const auto& port : ports)
    {
        // stoul reads the leading digits and stops at ':', so "3:ain" gives port 3 and kind "ain".
        const auto index = (uint32_t) std::stoul (port);
        const auto kind = port.substr (port.find (':') + 1);

        if (kind == "ain" || kind == "aout")
        {
            auto& list = kind == "ain" ? inputs : outputs;
            // channel is the position among ports of the same direction, so the n-th output is
            // checked against the n-th input's signal.
            list.push_back ({ std::vector<float> (longest), (int) list.size() });
            guest.descriptor->connect_port (instance, index, list.back().samples.data());
        }
        else if (kind == "atomin" || kind == "atomout")
        {
            atoms.emplace_back (ATOM_BYTES / sizeof (uint64_t));
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms.back().data());
            // An empty sequence: its size covers only the body header.
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence->atom.type = guest.map.map (LV2_ATOM__Sequence);

            // Only the last atomin port is fed; every atomout is reset each block, but only the
            // first is read back.
            if (kind == "atomout")
                atom_outputs.push_back (sequence);
            else
                atom_input = sequence;

            guest.descriptor->connect_port (instance, index, sequence);
        }
        else
        {
            // The position of this port within ports, from the pointer distance.
            auto& control = controls[(size_t) (&port - ports.data())];
            // "cin=0.5" gives 0.5; any other kind, cout included, starts at 0.
            control = kind.rfind ("cin=", 0) == 0 ? std::stof (kind.substr (4)) : 0.0f;
            guest.descriptor->connect_port (instance, index, &control);
        }
    }

    // A signal no plug-in makes by chance, exact in floating point.
    const auto signal = [] (int channel, long sample) { return (float) ((sample * 7 + channel * 13) % 2001 - 1000) / 1024.0f; };
    // first_wrong stays -1 unless some output sample differs.
    long position = 0, wrong = 0, first_wrong = -1;
    // MIDI notes at the start, a third, the middle and the end of each block, which lie in different
    // pieces of a block longer than the plug-in prepared for: each must come back at its frame.
    const auto midi_urid = guest.map.map (LV2_MIDI__MidiEvent);
    long midi_sent = 0, midi_wrong = 0;
    using NOTE_T = std::pair<int64_t, uint32_t>;
    // The length of the current block, set before each callback.
    uint32_t frames = 0;

    // What the callback needs to run the plug-in, passed to it as its argument.
    struct RUN_T
    {
        GUEST_T* guest;
        LV2_Handle instance;
    } run { &guest, instance };

    // Looked up as a JACK program looks libjack up, so a preloaded watch may take the callback.
    auto* set_process = reinterpret_cast<int (*) (void*, JACK_PROCESS_T, void*)> (dlsym (RTLD_DEFAULT, "jack_set_process_callback"));

    if (set_process == nullptr)
        fail ("the host's own jack_set_process_callback is not exported");

    // The first argument is passed where JACK expects its client and is not read here.
    set_process (
        &run, [] (uint32_t count, void* argument) -> int {
            auto& self = *static_cast<RUN_T*> (argument);
            self.guest->descriptor->run (self.instance, count);
            return 0;
        },
        &run);

    // activate is optional in LV2, so it is called only when present; deactivate is handled the
    // same way.
    if (guest.descriptor->activate != nullptr)
        guest.descriptor->activate (instance);

    for (const auto block : blocks)
    {
        frames = (uint32_t) block;

        // Only the first frames of each buffer are written; position keeps the signal continuous
        // across blocks.
        for (auto& input : inputs)
            for (uint32_t i = 0; i < frames; ++i)
                input.samples[i] = signal (input.channel, position + i);

        // 2.0 lies outside the signal's range of about ±0.977, so an output sample the plug-in
        // does not write always counts as wrong.
        for (auto& output : outputs)
            std::fill (output.samples.begin(), output.samples.end(), 2.0f);

        for (auto* sequence : atom_outputs)
        {
            // Before each run an output sequence announces its capacity as a Chunk of the whole
            // buffer, which the plug-in replaces with its events.
            sequence->atom.size = ATOM_BYTES - sizeof (LV2_Atom);
            sequence->atom.type = guest.map.map (LV2_ATOM__Chunk);
        }

        std::vector<NOTE_T> sent;

        if (atom_input != nullptr)
        {
            lv2_atom_sequence_clear (atom_input);
            // The set drops repeats: a block of 1 sends one note at frame 0, and a block of 6
            // sends notes at 0, 2, 3 and 5.
            const std::set<int64_t> times { 0, block / 3, block / 2, block - 1 };

            for (const auto time : times)
            {
                // Each note is a note-on (status 0x90) at velocity 100 whose key is its absolute
                // sample position modulo 128, so notes of successive blocks differ.
                struct
                {
                    LV2_Atom_Event event;
                    uint8_t bytes[3];
                } note { { { time }, { 3, midi_urid } }, { 0x90, (uint8_t) ((position + time) % 128), 100 } };

                lv2_atom_sequence_append_event (atom_input, ATOM_BYTES - sizeof (LV2_Atom), &note.event);
                sent.emplace_back (time, (uint32_t) note.bytes[1]);
            }
        }

        // Calls through whatever jack_set_process_callback stored, so a version interposed by name
        // that passes the callback on lies on the path of every block.
        process_callback (frames, process_argument);

        if (! atom_outputs.empty())
        {
            std::vector<NOTE_T> received;

            // Only three-byte MIDI events count; the pairs of frame and key are compared, in
            // order, with what was sent.
            LV2_ATOM_SEQUENCE_FOREACH (atom_outputs.front(), event)
            {
                if (event->body.type == midi_urid && event->body.size == 3)
                    received.emplace_back (event->time.frames, (uint32_t) static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&event->body))[1]);
            }

            midi_sent += (long) sent.size();
            // A block counts once, however many of its notes differ.
            midi_wrong += sent == received ? 0 : 1;
        }

        for (const auto& output : outputs)
            for (uint32_t i = 0; i < frames; ++i)
                if (output.samples[i] != signal (output.channel, position + i) && wrong++ == 0)
                    first_wrong = position + i;

        position += frames;
    }

    if (guest.descriptor->deactivate != nullptr)
        guest.descriptor->deactivate (instance);

    guest.descriptor->cleanup (instance);
    say ("blocks " + std::to_string (blocks.size()) + " samples " + std::to_string (position) + " wrong "
         + std::to_string (wrong) + " first_wrong " + std::to_string (first_wrong) + " midi_sent "
         + std::to_string (midi_sent) + " midi_wrong " + std::to_string (midi_wrong));
    say ("done");
    return 0;
}

// The guest outlives the threads, which hold it by reference and are all joined before it is
// destroyed.
void make_quick_instances (const std::string& format, const std::string& binary, const std::string& bundle,
                           int threads, int each)
{
    GUEST_T guest (format, binary, bundle);
    std::vector<std::thread> makers;

    for (int t = 0; t < threads; ++t)
        makers.emplace_back ([&guest, each] {
            for (int i = 0; i < each; ++i)
                make_in_turn (guest);
        });

    for (auto& maker : makers)
        maker.join();
}

void start_quick_instances (const std::string& format, const std::string& binary, const std::string& bundle,
                            int threads)
{
    // Replaces any earlier guest; quick_running is set to the full count before any thread starts,
    // so a stop never sees zero too early.
    quick_guest = std::make_unique<GUEST_T> (format, binary, bundle);
    quick_stop = false;
    quick_count = 0;

    quick_running = threads;

    for (int t = 0; t < threads; ++t)
        quick_threads.emplace_back ([] {
            while (! quick_stop)
            {
                make_in_turn (*quick_guest);
                usleep (5000);
            }

            --quick_running;
        });
}

// A function-local static built on first use, so callers in other files get the same mutex.
std::mutex& instance_turn()
{
    static std::mutex turn;
    return turn;
}

int stop_quick_instances (const std::function<void()>& keep_host_running)
{
    quick_stop = true;

    // Pumps the host while the threads finish, because removing an instance may wait on the host's
    // thread; the joins that follow then do not block on it.
    while (quick_running > 0)
        keep_host_running();

    for (auto& maker : quick_threads)
        maker.join();

    quick_threads.clear();
    quick_guest.reset();
    return quick_count;
}
} // namespace raw_guest
