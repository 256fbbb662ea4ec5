// MP3 and FLAC track files of any bytes through the disc image's decoder: a
// .cue names the track file (two tracks in it, a raw file after it), and the
// image is read at every track's start and end, straight on, backwards and
// across into the raw file, each read into a buffer of exactly its sectors.
#include "host/media/cd_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string dir;

const char* const NAMES[] = {"/track.mp3", "/track.flac", "/a.bin", "/mp3.cue", "/flac.cue"};

void remove_folder()
{
    for (const char* name : NAMES)
        unlink((dir + name).c_str());
    rmdir(dir.c_str());
}

void write_file(const std::string& path, const void* bytes, size_t len)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(bytes, 1, len, f);
    fclose(f);
}

void write_cue(const char* name, const char* file_line)
{
    const std::string text = std::string(file_line) +
                             "\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    INDEX 00 00:00:05\n    INDEX 01 00:00:07\n"
                             "FILE a.bin BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n";
    write_file(dir + name, text.data(), text.size());
}

// Reads count sectors from lba into a buffer of exactly that size.
void read(cd_image* im, int32_t lba, int count)
{
    std::vector<int16_t> out(size_t(count) * CD_SECTOR_SAMPLES);
    const int got = cd_image_read(im, lba, count, out.data());
    if (got < 0 || got > count)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char tmpl[] = "/tmp/cd_track_fuzz_XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    dir = tmpl;
    atexit(remove_folder);
    std::vector<uint8_t> raw(3 * CD_SECTOR_BYTES);
    for (size_t i = 0; i < raw.size(); i++)
        raw[i] = uint8_t(i * 7);
    write_file(dir + "/a.bin", raw.data(), raw.size());
    write_cue("/mp3.cue", "FILE \"track.mp3\" MP3");
    write_cue("/flac.cue", "FILE \"track.flac\" WAVE");
    return 0;
}

// Input: a byte whose low bit picks the MP3 or the FLAC sheet, then the track
// file's bytes. The decoder follows the bytes, whatever the name says.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool flac = data[0] & 1;
    write_file(dir + (flac ? "/track.flac" : "/track.mp3"), data + 1, size - 1);
    const char* error = nullptr;
    cd_image* im = cd_image_open((dir + (flac ? "/flac.cue" : "/mp3.cue")).c_str(), &error);
    if (!im)
        return 0;
    const int32_t end = cd_image_end_lba(im);
    for (int t = 1; t <= cd_image_tracks(im); t++) {
        const int32_t lba = cd_image_track_lba(im, t), len = cd_image_track_len(im, t);
        if (len < 0)
            abort();
        read(im, lba, 4);
        read(im, lba + len - 1, 2);
        // Straight on from where the last read ended, then back to the start.
        read(im, lba, 1);
        read(im, lba + 1, 3);
        read(im, lba, 1);
    }
    read(im, 0, CD_RUN + 3);
    read(im, end - 4, 8);
    cd_image_close(im);
    return 0;
}
