// The .cue reader of the disc image: any sheet text, beside a small raw track
// file "a.bin" and a file "b.mp3" that is no MP3, so FILE lines can open both.
#include "host/media/cd_image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string dir_path;

void remove_folder()
{
    for (const char* name : {"/a.bin", "/b.mp3", "/x.cue"})
        unlink((dir_path + name).c_str());
    rmdir(dir_path.c_str());
}

std::string folder()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/cue_fuzz_XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        std::string d = tmpl;
        dir_path = d;
        atexit(remove_folder);
        FILE* f = fopen((d + "/a.bin").c_str(), "wb");
        if (f) {
            for (int i = 0; i < 3 * CD_SECTOR_BYTES + 17; i++)
                fputc(i * 7, f);
            fclose(f);
        }
        f = fopen((d + "/b.mp3").c_str(), "wb");
        if (f) {
            fputs("ID3 not really", f);
            fclose(f);
        }
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string cue = folder() + "/x.cue";
    FILE* f = fopen(cue.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    const char* error = nullptr;
    cd_image* im = cd_image_open(cue.c_str(), &error);
    if (im) {
        static int16_t out[4 * CD_SECTOR_SAMPLES];
        int32_t end = cd_image_end_lba(im);
        for (int t = 1; t <= cd_image_tracks(im); t++)
            cd_image_read(im, cd_image_track_lba(im, t), 4, out);
        cd_image_read(im, end - 2, 4, out);
        cd_image_track_len(im, cd_image_track_at(im, end / 2));
        cd_image_close(im);
    }
    return 0;
}
