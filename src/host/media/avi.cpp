/*
 * Parses a RIFF AVI file into tables of chunk positions, then serves frames and sound from disk on
 * demand. avi_open checks the RIFF head, walks the top-level lists, takes formats and stream
 * numbers from hdrl, and only then scans movi, since matching a data chunk to a stream needs those
 * numbers. The resulting avi_file owns the FILE, both tables and one reusable frame buffer, and
 * avi_close releases them all. Each read seeks to an absolute offset first, so frame and sound
 * reads may come in any order.
 */
#include "host/media/avi.h"

#include "host/runtime/bytes.h"
#include "host/runtime/game_files.h"

extern "C" {
#include <libavcodec/defs.h>
}

#include <cstdlib>
#include <cstring>

const uint32_t AVI_FRAME_PADDING = AV_INPUT_BUFFER_PADDING_SIZE;

namespace {

// Packs four characters with the first in the low byte, so the result compares directly with le32
// of the file's bytes: "RIFF" becomes 0x46464952. The casts through uint8_t keep a negative char
// from spreading its sign bits.
constexpr uint32_t tag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

constexpr uint32_t ID_RIFF = tag("RIFF"), ID_AVI = tag("AVI "), ID_LIST = tag("LIST"), ID_HDRL = tag("hdrl"),
                   ID_STRL = tag("strl"), ID_MOVI = tag("movi"), ID_AVIH = tag("avih"), ID_STRH = tag("strh"),
                   ID_STRF = tag("strf"), TYPE_VIDS = tag("vids"), TYPE_AUDS = tag("auds");

constexpr uint32_t STRF_MAX = 40;
constexpr uint32_t MIN_VIDEO_STRF = 20; // up to biCompression
constexpr uint32_t MIN_SOUND_STRF = 16; // up to wBitsPerSample
constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr int MOVI_DEPTH = 4;
constexpr int32_t TABLE_START = 1024;
constexpr uint32_t DEFAULT_US_PER_FRAME = 66667;

// Offsets of the format records read from strf.
constexpr uint32_t BI_WIDTH = 4, BI_HEIGHT = 8, BI_COMPRESSION = 16;
constexpr uint32_t WF_FORMAT_TAG = 0, WF_CHANNELS = 2, WF_RATE = 4, WF_BITS = 14;

// A short read counts as failure, so callers never use a partly filled header.
bool read_at(FILE* f, uint64_t offset, void* out, size_t len)
{
    return fseeko(f, off_t(offset), SEEK_SET) == 0 && fread(out, 1, len, f) == len;
}

// One chunk header and where its data and the next chunk lie. Every offset is
// 64-bit, so sizes near 4 GB cannot wrap.
struct chunk {
    uint32_t id;
    uint32_t size;
    uint64_t data;
    uint64_t end; // data + size
    uint64_t next;
};

// The chunk at `at`, when its header fits before limit and can be read.
bool read_chunk(FILE* f, uint64_t at, uint64_t limit, chunk* c)
{
    uint8_t h[8];
    if (at + 8 > limit || !read_at(f, at, h, sizeof h))
        return false;
    c->id = le32(h);
    c->size = le32(h + 4);
    c->data = at + 8;
    c->end = c->data + c->size;
    // RIFF pads odd-sized data to an even length: data at 100 with size 5 ends at 105, and the
    // next chunk starts at 106.
    c->next = c->end + (c->size & 1);
    return true;
}

// A list's type, or 0 when the list has none; *end is its end cut to limit.
uint32_t list_type(FILE* f, const chunk& c, uint64_t limit, uint64_t* end)
{
    uint8_t t[4];
    *end = c.end < limit ? c.end : limit;
    // *end is already set when this returns 0, but no caller uses it without a non-zero type.
    if (c.id != ID_LIST || c.size < 4 || c.data + 4 > *end || !read_at(f, c.data, t, 4))
        return 0;
    return le32(t);
}

// Doubles the rows when full: 1024, 2048 and so on. The limit check keeps the doubled int32_t from
// overflowing. When realloc fails the old rows stay in the table, and avi_close frees them.
bool table_add(avi_chunk_table* t, uint64_t offset, uint32_t size)
{
    if (t->count == t->capacity) {
        if (t->capacity > INT32_MAX / 2)
            return false;
        int32_t capacity = t->capacity ? t->capacity * 2 : TABLE_START;
        void* rows = realloc(t->rows, size_t(capacity) * sizeof(avi_chunk));
        if (!rows)
            return false;
        t->rows = static_cast<avi_chunk*>(rows);
        t->capacity = capacity;
    }
    t->rows[t->count++] = {uint32_t(offset), size};
    return true;
}

struct walker {
    FILE* f;
    avi_file* avi;
    int32_t streams;
    uint64_t movi_start;
    uint64_t movi_end;
    bool has_movi;
};

// Depends on strh coming before strf, because the type read from strh decides how the format
// record is understood. The first video stream and the first PCM sound stream win; later ones
// leave the info unchanged.
void walk_strl(walker* w, uint64_t at, uint64_t limit, int32_t stream)
{
    uint32_t type = 0;
    chunk c;
    avi_movie_info* info = &w->avi->info;
    while (read_chunk(w->f, at, limit, &c) && c.end <= limit) {
        uint8_t b[STRF_MAX] = {};
        if (c.id == ID_STRH && c.size >= 8) {
            if (!read_at(w->f, c.data, b, 4))
                return;
            type = le32(b);
        } else if (c.id == ID_STRF) {
            uint32_t n = c.size < STRF_MAX ? c.size : STRF_MAX;
            if (!read_at(w->f, c.data, b, n))
                return;
            if (type == TYPE_VIDS && n >= MIN_VIDEO_STRF && w->avi->video_stream < 0) {
                w->avi->video_stream = stream;
                info->width = int32_t(le32(b + BI_WIDTH));
                // Widened to 64 bits before the sign is dropped, since a bitmap height may be
                // negative for top-down rows and negating INT32_MIN would overflow 32 bits. That
                // one value is clamped to INT32_MAX.
                int64_t height = int32_t(le32(b + BI_HEIGHT));
                height = height < 0 ? -height : height;
                info->height = int32_t(height > INT32_MAX ? INT32_MAX : height);
                info->fourcc = le32(b + BI_COMPRESSION);
            } else if (type == TYPE_AUDS && n >= MIN_SOUND_STRF && le16(b + WF_FORMAT_TAG) == WAVE_FORMAT_PCM &&
                       w->avi->sound_stream < 0) {
                w->avi->sound_stream = stream;
                info->channels = le16(b + WF_CHANNELS);
                info->rate = int32_t(le32(b + WF_RATE));
                info->bits = le16(b + WF_BITS);
            }
        }
        at = c.next;
    }
}

void walk_hdrl(walker* w, uint64_t at, uint64_t limit)
{
    chunk c;
    while (read_chunk(w->f, at, limit, &c)) {
        uint64_t end;
        uint32_t type = list_type(w->f, c, limit, &end);
        if (type == ID_STRL) {
            // Every strl takes a number, even one whose format is not used, because data chunk ids
            // count streams in this order.
            walk_strl(w, c.data + 4, end, w->streams++);
        } else if (c.id != ID_LIST) {
            // A plain chunk past the limit ends the walk, whereas an overlong list has already
            // been cut by list_type.
            if (c.end > limit)
                return;
            uint8_t b[4];
            if (c.id == ID_AVIH && c.size >= 4) {
                if (!read_at(w->f, c.data, b, 4))
                    return;
                w->avi->info.us_per_frame = le32(b);
            }
        }
        at = c.next;
    }
}

// The stream number of a data chunk id ("01wb" is stream 1), or -1.
int32_t chunk_stream(uint32_t id)
{
    int d0 = int(id & 0xFF) - '0', d1 = int((id >> 8) & 0xFF) - '0';
    if (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9)
        return -1;
    return d0 * 10 + d1;
}

// False only when a table cannot grow.
bool walk_movi(walker* w, uint64_t at, uint64_t limit, int depth)
{
    avi_file* avi = w->avi;
    chunk c;
    while (read_chunk(w->f, at, limit, &c)) {
        if (c.id == ID_LIST) {
            uint64_t end;
            // 12 bytes are the list type plus one chunk header, the least that can hold anything.
            // Nested lists are entered down to depth 4; deeper ones are stepped over, which bounds
            // the recursion.
            if (c.size >= 12 && depth < MOVI_DEPTH && list_type(w->f, c, limit, &end) != 0 &&
                !walk_movi(w, c.data + 4, end, depth + 1))
                return false;
        } else {
            // A chunk that runs past its list is not whole: the walk ends here.
            if (c.end > limit)
                return true;
            int32_t stream = chunk_stream(c.id);
            uint32_t type = c.id >> 16;
            // The upper two bytes of the id give the kind of data. Palette changes ("pc") carry
            // the video stream's number but are not frames, so they stay out of the table and
            // frame numbers are not shifted.
            if (stream >= 0 && stream == avi->video_stream && type != (tag("00pc") >> 16)) {
                if (!table_add(&avi->frames, c.data, c.size))
                    return false;
            } else if (stream >= 0 && stream == avi->sound_stream && type == (tag("00wb") >> 16)) {
                if (!table_add(&avi->sound, c.data, c.size))
                    return false;
                avi->info.sound_bytes += c.size;
            }
        }
        at = c.next;
    }
    return true;
}

// Frees the half-built file, including its FILE, so avi_open must not close f itself once avi
// holds it.
avi_file* fail(avi_file* avi, const char** error, const char* why)
{
    if (error)
        *error = why;
    avi_close(avi);
    return nullptr;
}

} // namespace

avi_file* avi_open(const char* path, const char** error)
{
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f) {
        if (error)
            *error = "cannot open the file";
        return nullptr;
    }
    uint8_t head[12];
    if (!read_at(f, 0, head, sizeof head) || le32(head) != ID_RIFF || le32(head + 8) != ID_AVI) {
        fclose(f);
        if (error)
            *error = "not an AVI file";
        return nullptr;
    }
    // Zeroed memory leaves the tables and buffer null and empty, which lets realloc start them and
    // avi_close run at any stage.
    avi_file* avi = static_cast<avi_file*>(calloc(1, sizeof(avi_file)));
    if (!avi) {
        fclose(f);
        if (error)
            *error = "out of memory";
        return nullptr;
    }
    avi->file = f;
    // Stream 0 is a valid number, so -1 has to mark "none".
    avi->video_stream = avi->sound_stream = -1;

    // Offsets of the tables are 32-bit: nothing past 4 GB is read.
    uint64_t end = uint64_t(le32(head + 4)) + 8;
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t length = ftello(f);
        if (length > 0 && uint64_t(length) < end) {
            // What the file holds plays; the player is told once.
            end = uint64_t(length);
            rt_file_unread_host(path, RT_FILE_SHORT);
        }
    }
    if (end > UINT32_MAX)
        end = UINT32_MAX;
    // 20 is the 12-byte head plus one 8-byte chunk header.
    if (end < 20)
        return fail(avi, error, "no video stream");

    walker w{f, avi, 0, 0, 0, false};
    chunk c;
    for (uint64_t at = 12; read_chunk(f, at, end, &c); at = c.next) {
        uint64_t list_end;
        uint32_t type = list_type(f, c, end, &list_end);
        if (type == ID_HDRL && c.size >= 12) {
            walk_hdrl(&w, c.data + 4, list_end);
        } else if (type == ID_MOVI && !w.has_movi) {
            // Only the range of the first movi list is noted here, so hdrl may also come after it.
            w.movi_start = c.data + 4;
            w.movi_end = list_end;
            w.has_movi = true;
        } else if (c.id != ID_LIST && c.end > end) {
            break;
        }
    }
    if (avi->video_stream < 0)
        return fail(avi, error, "no video stream");
    if (!w.has_movi)
        return fail(avi, error, "no movi list");
    if (!walk_movi(&w, w.movi_start, w.movi_end, 0))
        return fail(avi, error, "out of memory");

    avi_movie_info* info = &avi->info;
    info->frames = avi->frames.count;
    // Sound is reported only for 8 or 16 bits, one or two channels, a positive rate and at least
    // one chunk found.
    info->has_sound = avi->sound_stream >= 0 && avi->sound.count > 0 && (info->bits == 8 || info->bits == 16) &&
                      (info->channels == 1 || info->channels == 2) && info->rate > 0;
    if (info->us_per_frame == 0)
        info->us_per_frame = DEFAULT_US_PER_FRAME;
    return avi;
}

void avi_close(avi_file* avi)
{
    if (!avi)
        return;
    if (avi->file)
        fclose(avi->file);
    free(avi->frames.rows);
    free(avi->sound.rows);
    free(avi->buffer);
    free(avi);
}

// The pointer leads into avi itself, so it must be non-null here and the result lasts until
// avi_close.
const avi_movie_info* avi_info(const avi_file* avi)
{
    return &avi->info;
}

// The data pointer stays good only until the next call or avi_close, as all frames share one
// buffer that may move when it grows.
uint32_t avi_read_frame(avi_file* avi, int32_t n, const uint8_t** data)
{
    if (!avi || n < 0 || n >= avi->frames.count)
        return UINT32_MAX;
    const avi_chunk c = avi->frames.rows[n];
    // Summed in 64 bits, so a size near 4 GB plus the padding cannot wrap to a small allocation.
    uint64_t need = uint64_t(c.size) + AVI_FRAME_PADDING;
    if (need > avi->buffer_capacity) {
        void* grown = realloc(avi->buffer, size_t(need));
        if (!grown)
            return UINT32_MAX;
        avi->buffer = static_cast<uint8_t*>(grown);
        avi->buffer_capacity = need;
    }
    if (c.size && !read_at(avi->file, c.offset, avi->buffer, c.size))
        return UINT32_MAX;
    // Cleared on every read, because a longer earlier frame may have left its bytes here.
    memset(avi->buffer + c.size, 0, AVI_FRAME_PADDING);
    if (data)
        *data = avi->buffer;
    return c.size;
}

// Each call starts again at the first chunk. With two chunks of 1000 bytes and a length of 1500,
// it copies 1000 and then 500. Bytes from a failed read are not counted.
uint32_t avi_read_audio(avi_file* avi, uint8_t* buffer, uint32_t length)
{
    uint32_t copied = 0;
    if (!avi || !buffer)
        return 0;
    for (int32_t i = 0; i < avi->sound.count && copied < length; i++) {
        const avi_chunk c = avi->sound.rows[i];
        uint32_t n = c.size < length - copied ? c.size : length - copied;
        if (n && !read_at(avi->file, c.offset, buffer + copied, n))
            break;
        copied += n;
    }
    return copied;
}
