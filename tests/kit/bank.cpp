/*
 * Has sox write a sine tone as headerless PCM into a temporary directory and returns the file's
 * bytes.
 */
#include "kit/bank.h"

#include "kit/disc.h"
#include "kit/env.h"

#include <cstdio>

namespace kit {

std::vector<uint8_t> sox_pcm(uint32_t rate, int bits, int channels, int frames, int tone)
{
    temp_dir dir;
    const std::string out = dir.file("tone.raw");
    // -D turns dithering off, which would add noise to the samples. The s after the length makes
    // sox count samples instead of seconds.
    const std::string cmd = "sox -D -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -n -b " +
                            std::to_string(bits) + " -e " +
                            (bits == 8 ? "unsigned-integer" : "signed-integer") + " -c " + std::to_string(channels) +
                            " -L -t raw " + out + " synth " + std::to_string(frames) + "s sine " +
                            std::to_string(tone) + " vol 0.5";
    if (!run(cmd))
        return {};
    const std::string s = read_file(out);
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace kit
