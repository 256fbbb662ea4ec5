/*
 * Makes disc samples as files, with sox, ffmpeg and flac run through the shell for the audio and a
 * byte pattern computed here. Success is passed back as a bool from each step, and write_disc
 * turns it into the sheet's path or an empty string.
 */
#include "kit/disc.h"

#include <cstdio>
#include <cstdlib>

namespace kit {

bool run(const std::string& cmd)
{
    return system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

namespace {

bool write(const std::string& path, const void* bytes, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes, 1, size, f) == size;
    // fclose always runs, and its result counts too, because buffered bytes may only fail to reach
    // the disk there.
    return fclose(f) == 0 && ok;
}

} // namespace

std::vector<uint8_t> disc_pattern(int sectors, size_t extra)
{
    std::vector<uint8_t> b(size_t(sectors) * DISC_SECTOR_BYTES + extra);
    // The pattern repeats every 256 bytes, and 2352 is not a multiple of that, so neighbouring
    // sectors differ: sector 0 starts with 0 and sector 1 with 80.
    for (size_t i = 0; i < b.size(); i++)
        b[i] = uint8_t(i * 7);
    return b;
}

bool sox_track(const std::string& path, int sectors, int tone)
{
    // The trailing s makes sox count samples, not seconds: 30 sectors are 17640.
    return run("sox -r 44100 -c 2 -n -b 16 -e signed -t raw '" + path + "' synth " +
               std::to_string(sectors * DISC_SECTOR_FRAMES) + "s sine " + std::to_string(tone) + " sine " +
               std::to_string(tone + 200) + " vol 0.5");
}

bool mp3_track(const std::string& raw, const std::string& path, const std::string& options)
{
    return run("ffmpeg -loglevel error -y -f s16le -ar 44100 -ac 2 -i '" + raw + "' " + options + " '" + path + "'");
}

bool flac_track(const std::string& raw, const std::string& path)
{
    return run("flac -s -f --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
               "--sample-rate=44100 '" + raw + "' -o '" + path + "'");
}

std::string write_disc(const std::string& folder, bool tones)
{
    const std::string bin = folder + "/disc.bin", cue = folder + "/disc.cue";
    bool ok;
    if (tones) {
        ok = sox_track(bin, DISC_SECTORS);
    } else {
        std::vector<uint8_t> b = disc_pattern(DISC_SECTORS);
        ok = write(bin, b.data(), b.size());
    }
    std::string sheet = DISC_CUE;
    // The sheet is written only when the track file succeeded.
    return ok && write(cue, sheet.data(), sheet.size()) ? cue : "";
}

} // namespace kit
