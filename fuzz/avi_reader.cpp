// The AVI reader: any file bytes, opened, every frame read and the whole
// sound track copied out, as the movie device would.
#include "host/media/avi.h"
#include "no_settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string file_path;

void remove_file()
{
    unlink(file_path.c_str());
}

const std::string& path()
{
    static const std::string& p = [] () -> const std::string& {
        char tmpl[] = "/tmp/avi_fuzz_XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0)
            abort();
        close(fd);
        file_path = tmpl;
        atexit(remove_file);
        return file_path;
    }();
    return p;
}

} // namespace

// A file cut short is told of under its name, which takes the data folder:
// the settings stay off, as in every target.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(path().c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    const char* error = nullptr;
    avi_file* avi = avi_open(path().c_str(), &error);
    if (!avi)
        return 0;
    const avi_movie_info* info = avi_info(avi);
    uint64_t frame_bytes = 0;
    for (int32_t i = -1; i <= info->frames; i++) {
        const uint8_t* frame = nullptr;
        uint32_t n = avi_read_frame(avi, i, &frame);
        if (n != UINT32_MAX) {
            // The padding must be there to read.
            volatile uint8_t last = frame[n + AVI_FRAME_PADDING - 1];
            (void)last;
            frame_bytes += n;
        }
    }
    if (frame_bytes > size)
        abort(); // frames are parts of the file
    std::vector<uint8_t> sound(info->sound_bytes);
    if (avi_read_audio(avi, sound.data(), uint32_t(sound.size())) > size)
        abort();
    avi_close(avi);
    return 0;
}
