// What the instance host does with a plug-in's library directly, as the smallest C hosts do, with
// no framework of its own running: load and unload it while watching the process's state, run the
// LV2 plug-in with no block bound in blocks of any length, and make and remove instances at once on
// threads of the host's.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace raw_guest
{
// Loads the library (dlopen, then the format's entry points: ModuleEntry and GetPluginFactory for
// "VST3", lv2_descriptor and lv2ui_descriptor for "LV2"), unloads it (ModuleExit, dlclose) and
// prints what changed in the process at each step: "load changed <what> <detail>" and "unload
// changed <what> <detail>" for the environment, the signal handlers, the locale, the working
// folder, the umask, the limit of open files and the threads; then "mapped <0|1>" (the library
// still in the process after dlclose), "done".
int run_load (const std::string& format, const std::string& binary);

// Runs one LV2 instance made without any feature but urid:map (so no block bound), prepared by the
// plug-in for whatever it chooses, over the given block lengths; `ports` names each port as
// "<index>:<kind>", kind one of ain, aout, atomin, atomout, cin (a control input, at its default
// given as cin=<value>) and cout. Audio goes in as a known signal and must come out unchanged, and
// MIDI notes sent at the start, a third, the middle and the end of each block must come back at
// their frames: prints "blocks <count> samples <total> wrong <count> first_wrong <sample or -1>
// midi_sent <notes> midi_wrong <blocks whose notes came back otherwise>", then "done".
// Each block is run through the process callback the JACK way (jack_set_process_callback looked up
// with dlsym), so the callback watch, preloaded, sees it as an audio callback.
int run_blocks (const std::string& binary, const std::string& bundle, const std::vector<std::string>& ports,
                const std::vector<int>& blocks);

// Makes and removes instances straight away, `each` on each of `threads` threads of the host's at
// once, with the library's own entry points (the formats' threading rules let a host make and
// remove instances on any thread, one at a time: the threads take turns for that). Returns when all
// are done; an instance the plug-in refuses to make is an "error" line and exit code 1.
void make_quick_instances (const std::string& format, const std::string& binary, const std::string& bundle,
                           int threads, int each);

// The same on threads of their own that keep going, interleaved with what the host does meanwhile,
// until stop_quick_instances.
void start_quick_instances (const std::string& format, const std::string& binary, const std::string& bundle,
                            int threads);
// Stops them and returns how many instances they made and removed. `keep_host_running` is called
// until they have ended: an instance removed on those threads may wait for the host's own thread
// (where a plug-in runs its messages once the host has given it a run loop).
int stop_quick_instances (const std::function<void()>& keep_host_running);

// Held while an instance is made or removed here: a host that makes instances of its own besides
// these holds it too.
std::mutex& instance_turn();
} // namespace raw_guest
