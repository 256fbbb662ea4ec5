/*
 * Builds one text line per frame and writes it to a log that opens on demand: the first call that
 * asks whether logging is on reads the setting and opens the file, and later calls reuse that
 * answer until a reset. Watches stay registered from line to line, while notes gather between
 * frames and are emptied once written.
 */
#include "host/runtime/frame_log.h"

#include "host/runtime/settings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int MAX_WATCHES = 4;

struct watch {
    const char* name;
    uint32_t (*value)();
};

// -1 until the setting is read, then 0 or 1; out is non-null only while this is 1.
int on = -1;
FILE* out;
watch watches[MAX_WATCHES];
std::string notes;

} // namespace

uint64_t frame_log_hash(const uint8_t* pixels, int width_bytes, int height, int pitch)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < height; y++) {
        const uint8_t* row = pixels + ptrdiff_t(y) * pitch;
        int x = 0;
        for (; x + 8 <= width_bytes; x += 8) {
            uint64_t word;
            // A row may start at an address not aligned for a 64-bit read, hence the copy.
            memcpy(&word, row + x, 8);
            h = (h ^ word) * 0x100000001b3ull;
        }
        // For a row of 19 bytes, two words take 16 and this loop the last 3.
        for (; x < width_bytes; x++)
            h = (h ^ row[x]) * 0x100000001b3ull;
    }
    return h;
}

bool frame_log_on()
{
    if (on < 0) {
        const char* path = settings_str("debug.frame_log", "");
        out = path && path[0] ? fopen(path, "w") : nullptr;
        if (path && path[0] && !out)
            fprintf(stderr, "kx5 host: the frame log %s cannot be written\n", path);
        on = out ? 1 : 0;
    }
    return on == 1;
}

void frame_log_watch(const char* name, uint32_t (*value)())
{
    // Slots fill from the front without holes, so an empty one proves the name is not further on.
    // A fifth name finds no slot and is dropped.
    for (watch& w : watches)
        if (!w.name || strcmp(w.name, name) == 0) {
            // Only the pointer is kept: the name must outlive the watch.
            w = {name, value};
            return;
        }
}

void frame_log_note(const char* text)
{
    // With the log off nothing would empty the notes, so the text is dropped.
    if (frame_log_on())
        notes += text;
}

void frame_log_frame(int frame, const uint8_t* pixels, int width_bytes, int height, int pitch)
{
    if (!frame_log_on())
        return;
    fprintf(out, "%d %016llx", frame,
            (unsigned long long)(pixels ? frame_log_hash(pixels, width_bytes, height, pitch) : 0));
    for (const watch& w : watches)
        if (w.name)
            fprintf(out, " %s %08x", w.name, w.value());
    fprintf(out, "%s\n", notes.c_str());
    // Flushed per frame, so that the lines before a crash reach the file.
    fflush(out);
    notes.clear();
}

void frame_log_reset()
{
    if (out)
        fclose(out);
    out = nullptr;
    on = -1;
    for (watch& w : watches)
        w = {};
    notes.clear();
}
