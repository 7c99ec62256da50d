// The audio tests' JACK client: plays the tests' known stereo signal (test_signal.h) into the
// program and records what comes back, or in "loop" mode plays the signal without end and counts
// the xruns the server reports.
//
//   SonvellaJackProbe check <client name> <channel,channel>   each channel "signal" or "silent"
//   SonvellaJackProbe loop <client name>
//
// It prints "ready" once its ports exist. "check" then waits for "play" on standard input, plays a
// pilot until it comes back on every "signal" channel, then the signal once, and prints one line a
// channel and a last line "done". "loop" prints "xruns N" for every "stats" line it reads and
// stops at "quit" or the end of its input.
#include "test_signal.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using sonvella::test::SIGNAL_FRAMES;
using sonvella::test::signal_sample;

constexpr int NUM_CHANNELS = sonvella::test::SIGNAL_CHANNELS;

// The longest round trip looked for, and how long the returning pilot must last before the signal.
constexpr int MAX_LAG_PERIODS = 32;
constexpr int PILOT_PERIODS_NEEDED = 16;

enum class STATE_E : int
{
    IDLE,
    PILOT,
    GAP,
    PLAY,
    DONE
};

struct PROBE_T
{
    jack_client_t* client = nullptr;
    std::array<jack_port_t*, NUM_CHANNELS> outputs {};
    std::array<jack_port_t*, NUM_CHANNELS> inputs {};
    std::array<bool, NUM_CHANNELS> expect_signal { true, true };
    bool loop = false;
    jack_nframes_t period = 0;

    std::atomic<STATE_E> state { STATE_E::IDLE };
    std::atomic<int> xruns { 0 };
    int pilot_periods = 0;
    int gap_periods = 0;
    int64_t signal_start = 0; // frame time at which sample 0 of the signal left

    // What came back: the frame time of every recorded period and its samples.
    std::vector<jack_nframes_t> recorded_times;
    std::array<std::vector<float>, NUM_CHANNELS> recorded;
    std::atomic<size_t> recorded_periods { 0 };
    size_t periods_to_record = 0;

    int process (jack_nframes_t frames)
    {
        const auto now = static_cast<int64_t> (jack_last_frame_time (client));
        std::array<float*, NUM_CHANNELS> out {};
        std::array<const float*, NUM_CHANNELS> in {};
        for (int c = 0; c < NUM_CHANNELS; ++c)
        {
            out[c] = static_cast<float*> (jack_port_get_buffer (outputs[c], frames));
            in[c] = static_cast<const float*> (jack_port_get_buffer (inputs[c], frames));
        }

        const auto current = state.load (std::memory_order_relaxed);
        for (int c = 0; c < NUM_CHANNELS; ++c)
        {
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                float value = 0.0f;
                if (current == STATE_E::PILOT)
                    value = i == 0 ? 0.25f : 0.0f;
                else if (current == STATE_E::PLAY || loop)
                    value = signal_sample (c, loop ? (now + i) % SIGNAL_FRAMES : now + i - signal_start);
                out[c][i] = value;
            }
        }

        if (current == STATE_E::PILOT)
        {
            // The pilot has come back once every channel that should carry sound does.
            bool back = true;
            for (int c = 0; c < NUM_CHANNELS; ++c)
                if (expect_signal[c])
                    back = back && std::any_of (in[c], in[c] + frames, [] (float v) { return v != 0.0f; });
            pilot_periods = back ? pilot_periods + 1 : 0;
            if (pilot_periods >= PILOT_PERIODS_NEEDED)
                state.store (STATE_E::GAP);
        }
        else if (current == STATE_E::GAP)
        {
            // Silence long enough to empty the loop, then the signal from the next period on.
            if (++gap_periods >= MAX_LAG_PERIODS)
            {
                signal_start = now + frames;
                state.store (STATE_E::PLAY);
            }
        }
        else if (current == STATE_E::PLAY)
        {
            const auto index = recorded_periods.load (std::memory_order_relaxed);
            if (index < periods_to_record && frames == period)
            {
                recorded_times[index] = static_cast<jack_nframes_t> (now);
                for (int c = 0; c < NUM_CHANNELS; ++c)
                    std::memcpy (recorded[c].data() + index * period, in[c], frames * sizeof (float));
                recorded_periods.store (index + 1, std::memory_order_release);
            }
            if (index + 1 >= periods_to_record)
                state.store (STATE_E::DONE);
        }
        return 0;
    }
};

int process_callback (jack_nframes_t frames, void* arg)
{
    return static_cast<PROBE_T*> (arg)->process (frames);
}

int xrun_callback (void* arg)
{
    static_cast<PROBE_T*> (arg)->xruns.fetch_add (1);
    return 0;
}

// How the recording of one channel compares with the signal. Each recorded period is compared with
// the signal as it left whole periods earlier: the lag that fits most periods is the round trip;
// a period that fits another lag is a period the server skipped or repeated; one of silence where
// sound was due at every lag is a period the server dropped (PipeWire does, for a cycle it ran
// without one of the clients); one that fits none carries samples that were never sent.
struct CHANNEL_RESULT_T
{
    int lag_periods = -1;
    size_t periods = 0;
    size_t exact = 0;
    size_t other_lag = 0;
    size_t dropped = 0;
    size_t wrong = 0;
    size_t signal_periods_back = 0; // periods of the signal (all hold sound) that came back exactly
    size_t missed = 0; // cycles of the recording the server ran without this client
};

bool period_matches (const PROBE_T& probe, int channel, size_t index, int64_t lag_frames)
{
    const auto* got = probe.recorded[channel].data() + index * probe.period;
    const auto first = static_cast<int64_t> (probe.recorded_times[index]) - probe.signal_start - lag_frames;
    return sonvella::test::matches_signal ({ ! probe.expect_signal[channel], channel }, got, first, probe.period);
}

CHANNEL_RESULT_T compare (const PROBE_T& probe, int channel)
{
    CHANNEL_RESULT_T result;
    result.periods = probe.recorded_periods.load (std::memory_order_acquire);

    std::vector<std::vector<bool>> fits (result.periods, std::vector<bool> (MAX_LAG_PERIODS + 1));
    std::vector<size_t> count (MAX_LAG_PERIODS + 1);
    for (size_t p = 0; p < result.periods; ++p)
        for (int k = 0; k <= MAX_LAG_PERIODS; ++k)
            if ((fits[p][k] = period_matches (probe, channel, p, static_cast<int64_t> (k) * probe.period)))
                ++count[k];

    result.lag_periods = static_cast<int> (std::max_element (count.begin(), count.end()) - count.begin());
    if (result.periods > 0)
        result.missed = (probe.recorded_times[result.periods - 1] - probe.recorded_times[0]) / probe.period + 1 - result.periods;
    for (size_t p = 0; p < result.periods; ++p)
    {
        if (fits[p][result.lag_periods])
        {
            ++result.exact;
            const auto first = static_cast<int64_t> (probe.recorded_times[p]) - probe.signal_start
                - static_cast<int64_t> (result.lag_periods) * probe.period;
            if (first >= 0 && first + probe.period <= SIGNAL_FRAMES)
                ++result.signal_periods_back;
        }
        else if (std::find (fits[p].begin(), fits[p].end(), true) != fits[p].end())
            ++result.other_lag;
        else if (sonvella::test::matches_signal ({ true, 0 }, probe.recorded[channel].data() + p * probe.period, 0, probe.period))
            ++result.dropped;
        else
            ++result.wrong;
    }
    return result;
}

bool parse_expectation (const std::string& text, PROBE_T& probe)
{
    std::istringstream in (text);
    std::string item;
    for (int c = 0; c < NUM_CHANNELS; ++c)
    {
        if (! std::getline (in, item, ','))
            return false;
        if (item != "signal" && item != "silent")
            return false;
        probe.expect_signal[c] = item == "signal";
    }
    return ! std::getline (in, item, ',');
}

int usage()
{
    std::cerr << "usage: SonvellaJackProbe check <client name> <signal|silent>,<signal|silent>\n"
                 "       SonvellaJackProbe loop <client name>\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    PROBE_T probe;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (! ((mode == "check" && argc == 4) || (mode == "loop" && argc == 3)))
        return usage();
    probe.loop = mode == "loop";
    if (! probe.loop && ! parse_expectation (argv[3], probe))
        return usage();

    jack_status_t status {};
    probe.client = jack_client_open (argv[2], JackNoStartServer, &status);
    if (probe.client == nullptr)
    {
        std::cerr << "probe: cannot open a JACK client (status 0x" << std::hex << status << ")\n";
        return 1;
    }
    probe.period = jack_get_buffer_size (probe.client);

    for (int c = 0; c < NUM_CHANNELS; ++c)
    {
        const auto number = std::to_string (c + 1);
        probe.outputs[c] = jack_port_register (probe.client, ("out_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.inputs[c] = jack_port_register (probe.client, ("in_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (probe.outputs[c] == nullptr || probe.inputs[c] == nullptr)
        {
            std::cerr << "probe: cannot register ports\n";
            return 1;
        }
    }

    // Everything the process callback writes exists before it first runs.
    probe.periods_to_record = static_cast<size_t> (SIGNAL_FRAMES / probe.period + 2 * MAX_LAG_PERIODS);
    probe.recorded_times.resize (probe.periods_to_record);
    for (auto& channel : probe.recorded)
        channel.resize (probe.periods_to_record * probe.period);

    jack_set_process_callback (probe.client, process_callback, &probe);
    jack_set_xrun_callback (probe.client, xrun_callback, &probe);
    if (jack_activate (probe.client) != 0)
    {
        std::cerr << "probe: cannot activate\n";
        return 1;
    }
    std::cout << "ready period " << probe.period << " rate " << jack_get_sample_rate (probe.client) << std::endl;

    std::string line;
    while (std::getline (std::cin, line))
    {
        if (line == "quit")
            break;
        if (line == "stats")
            std::cout << "xruns " << probe.xruns.load() << std::endl;
        if (line == "play" && ! probe.loop)
        {
            probe.state.store (STATE_E::PILOT);
            while (probe.state.load() != STATE_E::DONE)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            for (int c = 0; c < NUM_CHANNELS; ++c)
            {
                const auto r = compare (probe, c);
                std::cout << "channel " << c << " " << (probe.expect_signal[c] ? "signal" : "silent")
                          << " lag_periods " << r.lag_periods << " periods " << r.periods << " exact " << r.exact
                          << " other_lag " << r.other_lag << " dropped " << r.dropped << " wrong " << r.wrong
                          << " signal_periods_back " << r.signal_periods_back << " missed " << r.missed
                          << " signal_periods " << SIGNAL_FRAMES / probe.period << std::endl;
            }
            std::cout << "xruns " << probe.xruns.load() << std::endl;
            std::cout << "done" << std::endl;
        }
    }

    jack_deactivate (probe.client);
    jack_client_close (probe.client);
    return 0;
}
