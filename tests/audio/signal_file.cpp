// The known signal of the audio tests (test_signal.h) as a sound file a host reads, and the check of
// a file a host wrote: the tests that run hosts over files share these with the JACK client.
//
//   SonvellaSignalFile write <file> <rate> <channel>[,<channel>...]
//       writes the signal's channels (0 or 1 each) as a 32-bit floating-point WAV file
//   SonvellaSignalFile frames
//       prints the signal's length in frames
//   SonvellaSignalFile compare <file> <expected>[,<expected>...]
//       one expectation a channel of the file: "<channel>@<frame>" (the signal's channel 0 or 1
//       starting at that frame of the file, silence before and after it) or "silent"
//
// "compare" prints one line a channel of the file, "channel <c> frames <n> mismatches <m>
// first_mismatch <frame> got <value> expected <value> first_sound <frame>" (-1 where there is
// none; first_sound shows where a signal that landed elsewhere starts), then "exact" or "differs",
// and exits with 0 only when every sample is right (1 when one differs, 3 when the file cannot be
// read).
#include "test_signal.h"

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using sonvella::test_signal::SIGNAL_FRAMES;
using sonvella::test_signal::signal_sample;
using sonvella::test_signal::SILENCE;

struct EXPECTATION_T
{
    int channel = SILENCE;
    int64_t start = 0;
};

std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::istringstream in (text);
    for (std::string item; std::getline (in, item, separator);)
        items.push_back (item);
    return items;
}

bool parse_channel (const std::string& text, int& channel)
{
    if (text != "0" && text != "1")
        return false;
    channel = text[0] - '0';
    return true;
}

bool parse_expectation (const std::string& text, EXPECTATION_T& expectation)
{
    if (text == "silent")
        return true;
    const auto at = text.find ('@');
    if (at == std::string::npos || ! parse_channel (text.substr (0, at), expectation.channel))
        return false;
    try
    {
        size_t used = 0;
        expectation.start = std::stoll (text.substr (at + 1), &used);
        return used == text.size() - at - 1 && expectation.start >= 0;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

int write_file (const std::string& path, const std::string& rate_text, const std::string& channels_text)
{
    std::vector<int> channels;
    for (const auto& item : split (channels_text, ','))
    {
        int channel = 0;
        if (! parse_channel (item, channel))
            return 2;
        channels.push_back (channel);
    }
    const int rate = std::atoi (rate_text.c_str());
    if (channels.empty() || rate <= 0)
        return 2;

    SF_INFO info {};
    info.samplerate = rate;
    info.channels = static_cast<int> (channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        std::cerr << "signal_file: cannot write " << path << ": " << sf_strerror (nullptr) << "\n";
        return 1;
    }
    std::vector<float> frames (static_cast<size_t> (SIGNAL_FRAMES) * channels.size());
    for (int64_t n = 0; n < SIGNAL_FRAMES; ++n)
        for (size_t c = 0; c < channels.size(); ++c)
            frames[static_cast<size_t> (n) * channels.size() + c] = signal_sample (channels[c], n);
    const auto written = sf_writef_float (file, frames.data(), SIGNAL_FRAMES);
    const bool closed = sf_close (file) == 0;
    return written == SIGNAL_FRAMES && closed ? 0 : 1;
}

int compare_file (const std::string& path, const std::string& expected_text)
{
    std::vector<EXPECTATION_T> expected;
    for (const auto& item : split (expected_text, ','))
    {
        EXPECTATION_T expectation;
        if (! parse_expectation (item, expectation))
            return 2;
        expected.push_back (expectation);
    }

    SF_INFO info {};
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        std::cerr << "signal_file: cannot read " << path << ": " << sf_strerror (nullptr) << "\n";
        return 3;
    }
    std::vector<float> frames (static_cast<size_t> (info.frames) * static_cast<size_t> (info.channels));
    const auto read = sf_readf_float (file, frames.data(), info.frames);
    sf_close (file);
    if (read != info.frames)
        return 3;
    if (info.channels != static_cast<int> (expected.size()))
    {
        std::cout << "the file has " << info.channels << " channels, " << expected.size() << " expected\ndiffers" << std::endl;
        return 1;
    }

    bool exact = true;
    for (int c = 0; c < info.channels; ++c)
    {
        const auto& expectation = expected[static_cast<size_t> (c)];
        int64_t mismatches = 0, first_mismatch = -1, first_sound = -1;
        float got_at_mismatch = 0.0f, expected_at_mismatch = 0.0f;
        for (int64_t n = 0; n < info.frames; ++n)
        {
            const float got = frames[static_cast<size_t> (n * info.channels + c)];
            const float want = signal_sample (expectation.channel, n - expectation.start);
            if (got != 0.0f && first_sound < 0)
                first_sound = n;
            if (got != want && mismatches++ == 0)
            {
                first_mismatch = n;
                got_at_mismatch = got;
                expected_at_mismatch = want;
            }
        }
        // A signal cut off by the file's end is no match either.
        if (expectation.channel != SILENCE && expectation.start + SIGNAL_FRAMES > info.frames && mismatches++ == 0)
            first_mismatch = info.frames;
        exact = exact && mismatches == 0;
        std::cout << "channel " << c << " frames " << info.frames << " mismatches " << mismatches
                  << " first_mismatch " << first_mismatch << " got " << got_at_mismatch << " expected "
                  << expected_at_mismatch << " first_sound " << first_sound << std::endl;
    }
    std::cout << (exact ? "exact" : "differs") << std::endl;
    return exact ? 0 : 1;
}

int usage()
{
    std::cerr << "usage: SonvellaSignalFile frames\n"
                 "       SonvellaSignalFile write <file> <rate> <channel>[,<channel>...]\n"
                 "       SonvellaSignalFile compare <file> <channel>@<frame>|silent[,...]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    int result = 2;
    if (mode == "frames" && argc == 2)
    {
        std::cout << SIGNAL_FRAMES << std::endl;
        result = 0;
    }
    else if (mode == "write" && argc == 5)
        result = write_file (argv[2], argv[3], argv[4]);
    else if (mode == "compare" && argc == 4)
        result = compare_file (argv[2], argv[3]);
    return result == 2 ? usage() : result;
}
