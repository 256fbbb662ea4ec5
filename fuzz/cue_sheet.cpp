// The .cue reader of the disc image: any sheet text, beside a small raw track
// file "a.bin" and a file "b.mp3" that is no MP3, so FILE lines can open both.
#include "host/media/cd_image.h"
#include "kit/disc.h"
#include "kit/env.h"

#include <cstdint>
#include <string>

namespace {

// Removed with its files when the process ends.
const kit::temp_dir& folder()
{
    static kit::temp_dir dir;
    static bool made = [] {
        dir.write("a.bin", kit::disc_pattern(3, 17));
        dir.write("b.mp3", std::string("ID3 not really"));
        return true;
    }();
    (void)made;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string cue = folder().write("x.cue", std::string(reinterpret_cast<const char*>(data), size));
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
