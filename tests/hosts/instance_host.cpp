// A plug-in host of the tests, built on the framework's own hosting classes (VST3PluginFormat and
// LV2PluginFormat): it makes many instances of one plug-in in this one process, opens editors in
// windows of its own and prints the process's resident memory and the time each step took. Being a
// host with its own copy of the framework, it sees the plug-in only as any host does: what an
// editor shows is read from the screen.
//
//   SonvellaInstanceHost VST3|LV2 <bundle> instances <count> <editors> [<width>x<height>] [scale=<s>]
//       makes <count> instances and opens the editors of the first <editors> side by side, each at
//       the size given (or its own), telling each the scale given (as a host does for a screen's
//       density: VST3's content scale factor, LV2's ui:scaleFactor); prints "ready" and waits for
//       "quit" on standard input, then closes and removes everything
//   SonvellaInstanceHost VST3|LV2 <bundle> cycles <count> <editor: 0 or 1>
//       makes and removes one instance <count> times, opening and closing its editor each time
//   SonvellaInstanceHost VST3|LV2 <bundle> quick <library> <threads> <each>
//       makes and removes <each> instances at once on each of <threads> threads of its own (with
//       the library's entry points, raw_guest.h), then makes one instance that lives and opens its
//       editor while those threads go on making and removing instances; prints "ready", waits for
//       "quit", then "quick <instances made and removed>"
//   SonvellaInstanceHost VST3|LV2 <bundle> unload
//       makes one instance and opens its editor, prints "ready", waits for "quit", removes both
//       and ends its framework, which lets the plug-in's library go; then prints "mapped <0|1>"
//       (the library still in the process), waits a while for the threads left to end and prints
//       "threads <count left besides the host's>"
//   SonvellaInstanceHost load VST3|LV2 <library>
//   SonvellaInstanceHost blocks <library> <bundle> <ports> <block lengths>
//       the library alone, with no framework running in the host (raw_guest.h); <ports> and the
//       block lengths separated by commas
//
// With SONVELLA_HOST_GLOBAL_LIBRARY set, the host first loads that library with RTLD_GLOBAL, as
// hosts that load plug-ins globally leave one plug-in's names visible to the next.
//
// Editors need an X display; nothing else does, so the host opens its own connection to one only
// for an editor.
//
// Before counting, one instance is made (its time, "first ms", includes loading the plug-in's
// library) and, with editors, its editor opened; both are removed again, so that what is loaded
// once per process is in "start rss". Every instance is prepared for 48 kHz and 64-frame blocks
// and runs one block. An editor counts as open once the screen at its centre shows its first
// picture (neither the window's own fill nor black, which an X window may show before that).
//
// Lines, each a name, a number for some, then names and values, where <memory> is "rss <kB> heap
// <kB>" (the resident memory, and the heap in use): "first ms <t> parameters <the instance's
// parameters, as the host sees them>", "start <memory>", "instance <i>
// ms <t> <memory>", "editor <i> ms <t> shown_rss <kB> shown_heap <kB> <memory> x <x> y <y> width
// <w> height <h>" (the memory as its first picture showed and after it idled a while), "ready",
// "removed <memory>", "cycle <i> instance_ms <t> editor_ms <t, 0 without> <memory>", "done";
// "error <what>" and exit code 1 on failure.
#include "bench/linux/x_probe.h"
#include "hosts/raw_guest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr double RATE = 48000.0;
constexpr int BLOCK = 64;
// What the host's windows show where no editor paints.
const juce::Colour WINDOW_FILL { 0xffff00ff };
constexpr int GAP = 16;
// How long an editor's first picture may take, and how long an open editor idles before its
// memory is read (the framework keeps a window's paint buffer for 3 s after it last painted).
constexpr int PAINT_DEADLINE_MS = 20000;
constexpr int SETTLE_MS = 3500;

long resident_kb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));

    return -1;
}

// The memory the process has in use on the heap (host and plug-in share the C library's), which,
// unlike the resident memory, does not depend on whether freed memory happened to be reused.
long heap_kb()
{
    const auto info = mallinfo2();
    return (long) ((info.uordblks + info.hblkhd) / 1024);
}

// "<prefix>rss <kB> <prefix>heap <kB>"
juce::String memory (const juce::String& prefix = {})
{
    return prefix + "rss " + juce::String (resident_kb()) + " " + prefix + "heap " + juce::String (heap_kb());
}

double now_ms()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void say (const juce::String& line)
{
    std::cout << line << std::endl;
}

[[noreturn]] void fail (const juce::String& what)
{
    say ("error " + what);
    std::_Exit (1);
}

// What a program of the framework's own does for its windows (a console program like this one
// has to ask): Xlib made safe for several threads before its first call, and X errors reported
// instead of ending the process (a window property asked of a display without a window manager
// is one).
int report_x_error (Display*, XErrorEvent* event)
{
    // The same few come again at every window made: the first ones say enough.
    static int reported = 0;

    if (++reported <= 10)
        std::fprintf (stderr, "X error %d (request %d)%s\n", (int) event->error_code, (int) event->request_code,
                      reported == 10 ? "; further X errors are not reported" : "");

    return 0;
}

void run_loop_for (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// A top-level window of the host holding one editor.
class HOST_WINDOW_T final : public juce::Component
{
public:
    HOST_WINDOW_T (std::unique_ptr<juce::AudioProcessorEditor> editor_to_show, juce::Point<int> place,
                   std::optional<juce::Point<int>> size, std::optional<float> scale)
        : editor (std::move (editor_to_show))
    {
        setOpaque (true);

        if (scale.has_value())
            editor->setScaleFactor (*scale);

        addAndMakeVisible (*editor);
        setBounds (place.x, place.y, editor->getWidth(), editor->getHeight());
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);

        // The plug-in's view learns its new size once it is on the screen.
        if (size.has_value())
            editor->setSize (size->x, size->y);
    }

    ~HOST_WINDOW_T() override
    {
        removeChildComponent (editor.get());
        editor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (WINDOW_FILL); }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            setSize (editor->getWidth(), editor->getHeight());
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class HOST_T
{
public:
    HOST_T (const juce::String& format_name, const juce::String& bundle)
        : bundle_folder (bundle)
    {
        if (format_name == "VST3")
            format = std::make_unique<juce::VST3PluginFormat>();
        else if (format_name == "LV2")
            format = std::make_unique<juce::LV2PluginFormat>();
        else
            fail ("unknown format " + format_name);

        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, bundle);

        if (types.isEmpty())
            fail ("no plug-in in " + bundle);

        description = *types[0];
    }

    ~HOST_T()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    std::unique_ptr<juce::AudioPluginInstance> make_instance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, RATE, BLOCK, error);

        if (instance == nullptr)
            fail ("cannot make an instance: " + error);

        instance->enableAllBuses();
        instance->prepareToPlay (RATE, BLOCK);

        juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), BLOCK);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        return instance;
    }

    // Opens the instance's editor in a window of its own and returns once its first picture shows.
    std::unique_ptr<HOST_WINDOW_T> open_editor (juce::AudioPluginInstance& instance, juce::Point<int> place,
                                                std::optional<juce::Point<int>> size, std::optional<float> scale = {})
    {
        if (display == nullptr)
            display = x_probe::open_display();

        if (display == nullptr)
            fail ("no X display");

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());

        if (editor == nullptr)
            fail ("the plug-in made no editor");

        auto window = std::make_unique<HOST_WINDOW_T> (std::move (editor), place, size, scale);
        const auto root = DefaultRootWindow (display);
        const auto fill = (unsigned long) (WINDOW_FILL.getARGB() & 0xffffffu);
        const auto deadline = now_ms() + PAINT_DEADLINE_MS;

        for (;;)
        {
            run_loop_for (1);
            const auto centre = window->getScreenBounds().getCentre();
            const x_probe::POINT_T point { centre.x, centre.y };
            const auto pixel = x_probe::read_pixel (display, root, point) & 0xffffffu;

            if (pixel != fill && pixel != 0 && pixel != 0xffffffu)
                break;

            if (now_ms() > deadline)
                fail ("the editor never showed a picture");
        }

        return window;
    }

    // The plug-in's shared library, as the format names it in the bundle.
    juce::String library_path() const
    {
        const juce::File bundle (bundle_folder);

        if (dynamic_cast<juce::VST3PluginFormat*> (format.get()) != nullptr)
            return bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so").getFullPathName();

        return bundle.findChildFiles (juce::File::findFiles, false, "*.so").getFirst().getFullPathName();
    }

private:
    juce::String bundle_folder;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    Display* display = nullptr;
};

std::optional<juce::Point<int>> parse_size (const char* text)
{
    if (text == nullptr)
        return std::nullopt;

    if (const auto size = x_probe::parse_pair (juce::String (text).replaceCharacter ('x', ',').toRawUTF8()))
        return juce::Point<int> { size->x, size->y };

    fail ("not a size: " + juce::String (text));
}

// Waits for "quit" on standard input while the windows stay responsive.
void wait_for_quit()
{
    std::string pending;

    for (;;)
    {
        run_loop_for (20);
        pollfd input { STDIN_FILENO, POLLIN, 0 };

        if (poll (&input, 1, 0) <= 0)
            continue;

        char bytes[256];
        const auto got = read (STDIN_FILENO, bytes, sizeof (bytes));

        if (got <= 0)
            return;

        pending.append (bytes, (size_t) got);

        if (pending.find ("quit") != std::string::npos)
            return;
    }
}

// Makes one instance (and opens its editor) before anything is counted.
void warm_up (HOST_T& host, bool with_editor)
{
    const auto started = now_ms();
    auto instance = host.make_instance();
    say ("first ms " + juce::String (now_ms() - started, 2) + " parameters " + juce::String (instance->getParameters().size()));

    if (with_editor)
        host.open_editor (*instance, { 0, 0 }, std::nullopt).reset();

    instance.reset();
    run_loop_for (200);
    say ("start " + memory());
}

void run_instances (HOST_T& host, int count, int editors, std::optional<juce::Point<int>> size, std::optional<float> scale)
{
    warm_up (host, editors > 0);
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

    for (int i = 1; i <= count; ++i)
    {
        const auto started = now_ms();
        instances.push_back (host.make_instance());
        const auto took = now_ms() - started;
        say ("instance " + juce::String (i) + " ms " + juce::String (took, 2) + " " + memory());
    }

    std::vector<std::unique_ptr<HOST_WINDOW_T>> windows;

    for (int i = 0; i < juce::jmin (editors, count); ++i)
    {
        // Side by side, in rows as the screen allows.
        juce::Point<int> place;

        if (! windows.empty())
        {
            const auto last = windows.back()->getBounds();
            const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            place = last.getRight() + GAP + last.getWidth() <= screen.getRight() ? juce::Point<int> { last.getRight() + GAP, last.getY() }
                                                                                 : juce::Point<int> { 0, last.getBottom() + GAP };
        }

        const auto started = now_ms();
        windows.push_back (host.open_editor (*instances[(size_t) i], place, size, scale));
        const auto took = now_ms() - started;
        const auto shown = memory ("shown_");
        run_loop_for (SETTLE_MS);
        const auto bounds = windows.back()->getScreenBounds();
        say ("editor " + juce::String (i + 1) + " ms " + juce::String (took, 2) + " " + shown + " " + memory()
             + " x " + juce::String (bounds.getX()) + " y " + juce::String (bounds.getY()) + " width "
             + juce::String (bounds.getWidth()) + " height " + juce::String (bounds.getHeight()));
    }

    say ("ready");
    wait_for_quit();

    windows.clear();
    instances.clear();
    run_loop_for (200);
    say ("removed " + memory());
}

void run_unload (HOST_T& host)
{
    auto instance = host.make_instance();
    auto window = host.open_editor (*instance, { 0, 0 }, std::nullopt);
    say ("ready");
    wait_for_quit();
    window.reset();
    instance.reset();
}

void run_cycles (HOST_T& host, int count, bool with_editor)
{
    warm_up (host, with_editor);

    for (int i = 1; i <= count; ++i)
    {
        auto started = now_ms();
        auto instance = host.make_instance();
        const auto instance_ms = now_ms() - started;
        auto editor_ms = 0.0;

        if (with_editor)
        {
            started = now_ms();
            auto window = host.open_editor (*instance, { 0, 0 }, std::nullopt);
            editor_ms = now_ms() - started;
        }

        instance.reset();
        // What the plug-in hands to the message loop on its way out runs before the next cycle.
        run_loop_for (20);
        say ("cycle " + juce::String (i) + " instance_ms " + juce::String (instance_ms, 2) + " editor_ms "
             + juce::String (editor_ms, 2) + " " + memory());
    }
}
void run_quick (HOST_T& host, const juce::String& format_name, const juce::String& bundle, const char* library,
                int threads, int each)
{
    raw_guest::make_quick_instances (format_name.toStdString(), library, bundle.toStdString(), threads, each);
    raw_guest::start_quick_instances (format_name.toStdString(), library, bundle.toStdString(), threads);
    // An instance removed on those threads may wait for this one to run the plug-in's messages.
    while (! raw_guest::instance_turn().try_lock())
        run_loop_for (1);

    auto instance = host.make_instance();
    raw_guest::instance_turn().unlock();
    auto window = host.open_editor (*instance, { 0, 0 }, std::nullopt);
    say ("ready");
    wait_for_quit();
    window.reset();
    const auto made = raw_guest::stop_quick_instances ([] { run_loop_for (5); });
    instance.reset();
    run_loop_for (200);
    say ("quick " + juce::String (made));
}

int thread_count()
{
    int threads = 0;

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
            threads += entry->d_name[0] != '.';

        closedir (tasks);
    }

    return threads;
}

// After the framework has ended: the plug-in's library is let go by then.
void report_unload (const juce::String& library, int threads_before)
{
    auto* still = dlopen (library.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    say ("mapped " + juce::String (still != nullptr ? 1 : 0));

    if (still != nullptr)
        dlclose (still);

    // A request still on its way ends by its own deadline; the host waits for it, as a host's
    // process goes on after it let a plug-in go.
    const auto deadline = now_ms() + 30000;

    while (thread_count() > threads_before && now_ms() < deadline)
        usleep (20000);

    say ("threads " + juce::String (thread_count() - threads_before));
}
} // namespace

int main (int argc, char* argv[])
{
    if (const auto* global = std::getenv ("SONVELLA_HOST_GLOBAL_LIBRARY"); global != nullptr && global[0] != 0)
        if (dlopen (global, RTLD_NOW | RTLD_GLOBAL) == nullptr)
            fail ("cannot load " + juce::String (global) + ": " + juce::String (dlerror()));

    if (argc == 4 && juce::String (argv[1]) == "load")
        return raw_guest::run_load (argv[2], argv[3]);

    if (argc == 6 && juce::String (argv[1]) == "blocks")
    {
        std::vector<std::string> ports;
        std::vector<int> blocks;

        for (const auto& port : juce::StringArray::fromTokens (argv[4], ",", {}))
            ports.push_back (port.toStdString());

        for (const auto& block : juce::StringArray::fromTokens (argv[5], ",", {}))
            blocks.push_back (block.getIntValue());

        return raw_guest::run_blocks (argv[2], argv[3], ports, blocks);
    }

    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s VST3|LV2 <bundle> instances <count> <editors> [<width>x<height>] [scale=<s>]\n"
                              "       %s VST3|LV2 <bundle> cycles <count> <editor: 0 or 1>\n"
                              "       %s VST3|LV2 <bundle> quick <library> <threads> <each>\n"
                              "       %s VST3|LV2 <bundle> unload\n"
                              "       %s load VST3|LV2 <library>\n"
                              "       %s blocks <library> <bundle> <ports> <block lengths>\n",
                      argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }

    XInitThreads();
    XSetErrorHandler (report_x_error);
    const auto threads_before = thread_count();
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).getFullPathName();
    const juce::String command (argv[3]);
    const auto number = [&] (int index) { return juce::String (index < argc ? argv[index] : "").getIntValue(); };
    juce::String library;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        HOST_T host (argv[1], bundle);
        library = host.library_path();

        if (command == "instances" && argc >= 6)
        {
            std::optional<juce::Point<int>> size;
            std::optional<float> scale;

            for (int i = 6; i < argc; ++i)
            {
                if (const juce::String option (argv[i]); option.startsWith ("scale="))
                    scale = option.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
                else
                    size = parse_size (argv[i]);
            }

            run_instances (host, number (4), number (5), size, scale);
        }
        else if (command == "cycles" && argc >= 6)
            run_cycles (host, number (4), number (5) != 0);
        else if (command == "quick" && argc >= 7)
            run_quick (host, argv[1], bundle, argv[4], number (5), number (6));
        else if (command == "unload")
            run_unload (host);
        else
            fail ("unknown command " + command);
    }

    if (command == "unload")
        report_unload (library, threads_before);

    say ("done");
    return 0;
}
