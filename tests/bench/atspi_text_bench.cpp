// What a screen reader's client costs the program when it hands a field a megabyte: the time from
// a client's call on a private bus to its reply, for SetTextContents of 1 MiB and for PasteText
// of 1 MiB on the clipboard (each until the message thread has done all the edit set off), into a
// field with the e-mail field's rules (at most 320 bytes), beside the same calls with
// 16 bytes and 64 KiB and a GetText (the bus's round trip) in the same run. A frame at 60 Hz is
// 16.7 ms.
//
//   xvfb-run -a build/SonvellaBenchmarks --benchmark_filter=AtSpi --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include "platform/accessibility/linux/atspi_bridge.h"
#include "platform/accessibility/linux/atspi_requests.h"
#include "platform/accessibility/linux/private_bus.h"
#include "support/desktop_host.h"
#include "view/controls/text_input_rules.h"

#include <atspi/atspi-constants.h>
#include <benchmark/benchmark.h>

namespace
{
using namespace sonvella;

// A window with one field, served on a bus of its own, and the client that edits it.
struct SERVED_FIELD_T
{
    SERVED_FIELD_T()
    {
        field.setInputFilter (new TEXT_INPUT_FILTER_T (text_input_rules ("email")), true);
        field.setBounds (10, 10, 300, 30);
        content.addAndMakeVisible (field);

        bridge.start();

        // The client walks to the field as a screen reader does: the window, then its one child.
        const auto windows = bus.call (bridge_name, ATSPI_OBJECTS_T::ROOT_PATH, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();

        if (! windows.empty())
        {
            const auto children = bus.call (bridge_name, windows[0], ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildren").list();

            if (! children.empty())
                path = children[0];
        }
    }

    void edit (benchmark::State& state, const char* member, const test::WRITE_ARGS& args)
    {
        if (path.empty())
        {
            state.SkipWithError ("the field is not served on the bus");
            return;
        }

        for (auto _ : state)
        {
            state.PauseTiming();
            field.setText ({}, false);
            state.ResumeTiming();

            if (! bus.call (bridge_name, path, ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, member, args).error().empty())
                state.SkipWithError ("no reply");

            // And whatever the edit left for the message thread (the notice of the new text).
            auto done = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([done] { *done = true; });
            test::run_until ([&done] { return *done; }, 600000);
        }
    }

    juce::TextEditor field;
    juce::Component content;
    test::DESKTOP_HOST_T window { content, 320, 60 };
    test::PRIVATE_BUS_T bus;
    ATSPI_BRIDGE_T bridge { "Sonvella", [address = bus.address] (const char* name) {
                               return juce::String (name) == "AT_SPI_BUS_ADDRESS" ? address : juce::String();
                           } };
    const std::string bridge_name = ":1.1";
    std::string path;
};

// Words of seven letters and a space, as typed text reads.
std::string text_of_size (int64_t bytes)
{
    std::string text;
    text.reserve ((size_t) bytes);

    while ((int64_t) text.size() < bytes)
        text += text.size() % 8 == 7 ? ' ' : (char) ('a' + text.size() % 8);

    return text;
}

void AtSpi_SetTextContents (benchmark::State& state)
{
    SERVED_FIELD_T served;
    const auto text = text_of_size (state.range (0));
    served.edit (state, "SetTextContents", [&] (DBUS_WRITER_T& out) { out.text (text.c_str()); });
}

void AtSpi_PasteText (benchmark::State& state)
{
    SERVED_FIELD_T served;
    juce::SystemClipboard::copyTextToClipboard (juce::String (text_of_size (state.range (0))));
    served.edit (state, "PasteText", [] (DBUS_WRITER_T& out) { out.int32 (0); });
}

void AtSpi_GetText (benchmark::State& state)
{
    SERVED_FIELD_T served;

    for (auto _ : state)
        benchmark::DoNotOptimize (served.bus.call (served.bridge_name, served.path, ATSPI_DBUS_INTERFACE_TEXT, "GetText",
                                                   [] (DBUS_WRITER_T& out) { out.int32 (0).int32 (-1); }));
}

// The program's own part of the megabyte's SetTextContents: the request handler the bridge hands a
// call it has read off the bus (no bus, no client).
void AtSpi_AnswerSetTextContents (benchmark::State& state)
{
    SERVED_FIELD_T served;
    ATSPI_OBJECTS_T objects;
    ATSPI_REQUESTS_T requests { objects, "Sonvella" };
    const auto text = text_of_size (state.range (0));
    auto* call = dbus_message_new_method_call (":1.1", objects.path_of (served.field.getAccessibilityHandler()).c_str(),
                                               ATSPI_DBUS_INTERFACE_EDITABLE_TEXT, "SetTextContents");
    DBUS_WRITER_T (*call).text (text.c_str());
    // As the bus numbers it on sending: the reply refers to it.
    dbus_message_set_serial (call, 7);

    for (auto _ : state)
    {
        state.PauseTiming();
        served.field.setText ({}, false);
        state.ResumeTiming();
        dbus_message_unref (requests.answer (*call));
    }

    dbus_message_unref (call);
}

BENCHMARK (AtSpi_AnswerSetTextContents)->Arg (1 << 20)->Unit (benchmark::kMillisecond);
BENCHMARK (AtSpi_GetText)->Unit (benchmark::kMillisecond);
BENCHMARK (AtSpi_SetTextContents)->Arg (16)->Arg (64 << 10)->Arg (1 << 20)->Unit (benchmark::kMillisecond);
BENCHMARK (AtSpi_PasteText)->Arg (16)->Arg (64 << 10)->Arg (1 << 20)->Unit (benchmark::kMillisecond);
} // namespace
