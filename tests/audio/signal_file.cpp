// The tests' known signal (test_signal.h) as a sound file, for the hosts that process files: writes
// it, and checks a host's output against it sample by sample.
//
//   SonvellaSignalFile write <path> <sample rate> <channels>
//       a 32-bit float WAV file of the signal: one channel holds the signal's left channel, two
//       hold both, each of SIGNAL_FRAMES frames; or, in place of the count, the signal's channels
//       to write, in order ("right" alone, as a host's mono source file of a stereo track)
//   SonvellaSignalFile compare <path> <expected>,<expected>...
//       one expectation for each channel of the file: "left" or "right" (that channel of the
//       signal) or "silent"
//
// "compare" prints the file's sample rate and length, then one line a channel: where the signal
// starts in it ("lag", the first frame that is not silent; -1 when there is none), how many frames
// are exactly what was sent at that lag, silence before and after it included, and how many are
// not, with the first of those. It ends with "done" and exits 0 when the file could be read.
#include "test_signal.h"

#include <sndfile.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using sonvella::test::EXPECTED_T;

int usage()
{
    std::cerr << "usage: SonvellaSignalFile write <path> <sample rate> <channels|left|right[,...]>\n"
                 "       SonvellaSignalFile compare <path> <left|right|silent>[,...]\n";
    return 2;
}

// The signal's channels named by `text`: a count from the left ("1", "2") or the names
// ("left", "right", ...) separated by commas.
bool parse_channels (const std::string& text, std::vector<int>& into)
{
    if (text == "1" || text == "2")
    {
        for (int c = 0; c < text[0] - '0'; ++c)
            into.push_back (c);
        return true;
    }
    std::istringstream in (text);
    std::string item;
    while (std::getline (in, item, ','))
    {
        if (item != "left" && item != "right")
            return false;
        into.push_back (item == "left" ? 0 : 1);
    }
    return ! into.empty();
}

int write_signal (const std::string& path, int rate, const std::string& channels_text)
{
    std::vector<int> signal_channels;
    if (rate <= 0 || ! parse_channels (channels_text, signal_channels))
        return usage();
    const auto channels = static_cast<int> (signal_channels.size());

    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        std::cerr << "signal_file: cannot write " << path << ": " << sf_strerror (nullptr) << "\n";
        return 1;
    }

    std::vector<float> frames (static_cast<size_t> (sonvella::test::SIGNAL_FRAMES * channels));
    for (int64_t n = 0; n < sonvella::test::SIGNAL_FRAMES; ++n)
        for (int c = 0; c < channels; ++c)
            frames[static_cast<size_t> (n * channels + c)] = sonvella::test::signal_sample (signal_channels[static_cast<size_t> (c)], n);

    const auto written = sf_writef_float (file, frames.data(), sonvella::test::SIGNAL_FRAMES);
    sf_close (file);
    return written == sonvella::test::SIGNAL_FRAMES ? 0 : 1;
}

bool parse_expectations (const std::string& text, std::vector<EXPECTED_T>& into)
{
    std::istringstream in (text);
    std::string item;
    while (std::getline (in, item, ','))
    {
        if (item == "left" || item == "right")
            into.push_back ({ false, item == "left" ? 0 : 1 });
        else if (item == "silent")
            into.push_back ({ true, 0 });
        else
            return false;
    }
    return ! into.empty();
}

int compare_file (const std::string& path, const std::vector<EXPECTED_T>& expected)
{
    SF_INFO info {};
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        std::cerr << "signal_file: cannot read " << path << ": " << sf_strerror (nullptr) << "\n";
        return 1;
    }

    const auto channels = static_cast<size_t> (info.channels);
    std::vector<float> interleaved (static_cast<size_t> (info.frames) * channels);
    const auto read = sf_readf_float (file, interleaved.data(), info.frames);
    sf_close (file);
    if (read != info.frames)
    {
        std::cerr << "signal_file: " << path << " ends early\n";
        return 1;
    }

    std::cout << "rate " << info.samplerate << " channels " << info.channels << " frames " << info.frames << std::endl;
    for (size_t c = 0; c < channels && c < expected.size(); ++c)
    {
        std::vector<float> samples (static_cast<size_t> (info.frames));
        for (size_t n = 0; n < samples.size(); ++n)
            samples[n] = interleaved[n * channels + c];

        // The signal's first sample is never zero: the first sound is where it arrived.
        int64_t lag = -1;
        for (size_t n = 0; n < samples.size() && lag < 0; ++n)
            if (samples[n] != 0.0f)
                lag = static_cast<int64_t> (n);

        int64_t exact = 0, wrong = 0, first_wrong = -1;
        for (size_t n = 0; n < samples.size(); ++n)
        {
            // Before the lag and after the signal, silence is expected.
            const auto frame = static_cast<int64_t> (n) - (lag < 0 ? 0 : lag);
            if (sonvella::test::matches_signal (expected[c], &samples[n], frame, 1))
                ++exact;
            else if (++wrong == 1)
                first_wrong = static_cast<int64_t> (n);
        }

        std::cout << "channel " << c << " lag " << lag << " exact " << exact << " wrong " << wrong << " first_wrong "
                  << first_wrong << std::endl;
    }
    std::cout << "done" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 5)
        return write_signal (argv[2], std::atoi (argv[3]), argv[4]);

    std::vector<EXPECTED_T> expected;
    if (mode == "compare" && argc == 4 && parse_expectations (argv[3], expected))
        return compare_file (argv[2], expected);

    return usage();
}
