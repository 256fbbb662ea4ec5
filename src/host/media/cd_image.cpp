/*
 * Turns a .cue sheet into one line of sector addresses and reads 16-bit stereo sectors from any
 * place on it. Opening feeds the sheet line by line to the parser, which lays the FILE rows end to
 * end and hangs each track on the row it was named under; after that the layout stays fixed. A
 * read finds the row and track at an address, then takes the samples from the raw file or from
 * libsndfile, and leaves silence elsewhere. File positions, the decoder position and the scratch
 * buffer change with each read and have no lock, so reads of one image must not overlap.
 */
#include "host/media/cd_image.h"

#include "host/os/os.h"
#include "host/os/os_file.h"
#include "host/runtime/bytes.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"

#include <sndfile.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

// REM SECTORS larger than this is cut, so 100 rows of it still fit a sector
// address of 32 bits.
constexpr uint64_t CD_MAX_ROW_SECTORS = 1u << 24;

// A decoder and the file it reads through the callbacks below. It owns both, and the file must
// stay open as long as the decoder does. next is the frame the decoder stands at, so a read that
// continues there needs no seek.
struct cd_music {
    FILE* file;
    SNDFILE* sf;
    int64_t frames;
    uint64_t next; // UINT64_MAX: nothing delivered yet
    // Set by a short read or a failed seek. A successful seek to another frame clears it.
    int at_end;
};

namespace {

// One FILE line. At most one of raw and music is set; with neither, the row takes up addresses but
// reads as silence.
struct cd_row {
    FILE* raw;
    cd_music* music;
    int32_t start;
    int32_t sectors;
};

// index0 and index1 are addresses on the whole disc, not times within the FILE. row is an index
// into the rows, which stays good while rows are added.
struct cd_track {
    int audio;
    int row;
    int32_t index0;
    int32_t index1;
    int has_index0;
};

} // namespace

struct cd_image {
    cd_row rows[CD_MAX_FILES];
    int nrows;
    cd_track tracks[CD_MAX_TRACKS + 1]; // 1..99
    int ntracks;
    int32_t end;
    // Holds one full run of raw bytes, 16 x 2352 = 37632, so a read needs no allocation. A run
    // longer than CD_RUN would overflow it.
    uint8_t scratch[CD_RUN * CD_SECTOR_BYTES];
};

namespace {

// The size is found by seeking to the end. The old position is put back because libsndfile goes on
// reading from it.
sf_count_t on_filelen(void* user)
{
    FILE* f = static_cast<FILE*>(user);
    int64_t at = os_stream_tell(f);
    if (at < 0 || os_stream_seek(f, 0, SEEK_END) != 0)
        return -1;
    int64_t len = os_stream_tell(f);
    os_stream_seek(f, at, SEEK_SET);
    return len;
}

sf_count_t on_read(void* ptr, sf_count_t count, void* user)
{
    return sf_count_t(fread(ptr, 1, size_t(count), static_cast<FILE*>(user)));
}

sf_count_t on_seek(sf_count_t offset, int whence, void* user)
{
    FILE* f = static_cast<FILE*>(user);
    // Anything but SEEK_SET and SEEK_CUR counts as SEEK_END.
    int origin = whence == SEEK_SET ? SEEK_SET : whence == SEEK_CUR ? SEEK_CUR : SEEK_END;
    if (os_stream_seek(f, offset, origin) != 0)
        return -1;
    return os_stream_tell(f);
}

sf_count_t on_tell(void* user)
{
    int64_t at = os_stream_tell(static_cast<FILE*>(user));
    return at < 0 ? 0 : at;
}

// The table needs a write callback, but the stream is opened for reading, so this one reports that
// nothing was written.
sf_count_t on_write(const void*, sf_count_t, void*)
{
    return 0;
}

// Filled by position: libsndfile's struct has length, seek, read, write and tell in this order.
SF_VIRTUAL_IO file_io = {on_filelen, on_seek, on_read, on_write, on_tell};

const char* extension(const char* name)
{
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : "";
}

// A music row keeps its file inside cd_music and leaves raw null, so no file is closed twice.
// Clearing the row makes a second close harmless.
void close_row(cd_row& row)
{
    if (row.music)
        cd_music_close(row.music);
    if (row.raw)
        fclose(row.raw);
    row = cd_row{};
}

void skip_space(const char*& p)
{
    // The cast matters: isspace is undefined for the negative values a plain char can have in
    // names outside ASCII.
    while (*p && isspace(static_cast<unsigned char>(*p)))
        p++;
}

// The next word (or a quoted name) into out, cut to size - 1 characters.
void take_word(const char*& p, char* out, size_t size)
{
    skip_space(p);
    size_t n = 0;
    if (*p == '"') {
        p++;
        // Characters that no longer fit are still stepped over, so p ends behind the whole name
        // and the next word is read from the right place.
        for (; *p && *p != '"'; p++)
            if (n + 1 < size)
                out[n++] = *p;
        if (*p == '"')
            p++;
    } else {
        for (; *p && !isspace(static_cast<unsigned char>(*p)); p++)
            if (n + 1 < size)
                out[n++] = *p;
    }
    out[n] = 0;
}

// Matches a whole word in any letter case and moves p only on a match, so a caller can try one
// keyword after another. FILE does not match FILES.
bool keyword(const char*& p, const char* word)
{
    size_t n = strlen(word);
    if (os_strncasecmp(p, word, n) != 0 || (p[n] && !isspace(static_cast<unsigned char>(p[n]))))
        return false;
    p += n;
    return true;
}

// An unsigned decimal of at most 9 digits; -1 for anything else.
int64_t read_uint(const char*& p)
{
    int64_t v = 0;
    int digits = 0;
    // A tenth digit is read but makes the number refused. Ten digits still fit in 64 bits, so v
    // can't overflow before the check.
    while (isdigit(static_cast<unsigned char>(*p)) && digits < 10) {
        v = v * 10 + (*p++ - '0');
        digits++;
    }
    return digits == 0 || digits > 9 ? -1 : v;
}

// "mm:ss:ff" as sectors, or -1.
int64_t read_msf(const char* text)
{
    const char* p = text;
    int64_t m = read_uint(p);
    if (m < 0 || *p++ != ':')
        return -1;
    int64_t s = read_uint(p);
    if (s < 0 || s > 59 || *p++ != ':')
        return -1;
    int64_t f = read_uint(p);
    // The text must end after the frames, so trailing characters make the time bad.
    if (f < 0 || f > 74 || *p)
        return -1;
    // There are 75 sectors in a second and 4500 in a minute: 02:10:05 gives 9000 + 750 + 5 = 9755.
    return m * 4500 + s * 75 + f;
}

// Only a regular file is a track: a folder opens and reads as endless
// silence, and opening a FIFO waits for a writer. Sets refused for anything else.
FILE* open_file(const char* path, bool& refused)
{
    int kind = os_path_kind(path);
    // With nothing at the path refused is left alone, which lets open_in_folder go on to look for
    // another spelling.
    if (kind <= OS_NOTHING)
        return nullptr;
    refused = kind != OS_FILE;
    return refused ? nullptr : fopen(path, "rb");
}

FILE* open_in_folder(const char* folder, const char* name, bool& refused)
{
    // A path cut to fit would open some other file.
    char path[1100];
    int n = snprintf(path, sizeof path, "%s/%s", folder, name);
    if (n < 0 || size_t(n) >= sizeof path)
        return nullptr;
    FILE* f = open_file(path, refused);
    if (f || refused)
        return f;
    // The exact name did not open, so the folder is searched without regard to letter case: a
    // sheet that says TRACK.BIN finds track.bin on a case-sensitive file system. The first match
    // ends the search, whether or not it opens.
    os_dir* d = os_dir_open(folder);
    if (!d)
        return nullptr;
    while (const char* e = os_dir_next(d)) {
        if (os_strcasecmp(e, name) == 0) {
            n = snprintf(path, sizeof path, "%s/%s", folder, e);
            f = n >= 0 && size_t(n) < sizeof path ? open_file(path, refused) : nullptr;
            break;
        }
    }
    os_dir_close(d);
    return f;
}

// Adds the row of a FILE line; line starts behind the keyword. Returns null or the reason as a
// string literal, which outlives the image.
const char* add_file(cd_image* im, const char* folder, const char* line)
{
    if (im->nrows == CD_MAX_FILES)
        return "too many FILE lines";
    char name[512], type[16];
    const char* p = line;
    take_word(p, name, sizeof name);
    take_word(p, type, sizeof type);
    cd_row& row = im->rows[im->nrows];
    row = cd_row{};
    // Rows follow each other without gaps. After files of 1000 and 500 sectors the third starts at
    // 1500. The start is worked out once, here, so the length of the row before must be final by
    // now.
    if (im->nrows > 0) {
        const cd_row& prev = im->rows[im->nrows - 1];
        row.start = prev.start + prev.sectors;
    }
    // The row counts from here even if the open below fails. It is still cleared then, so closing
    // the image finds nothing in it to close.
    im->nrows++;
    // No file stands behind this row. Its length is 0 until a REM SECTORS line gives one.
    if (os_strcasecmp(type, "NONE") == 0)
        return nullptr;
    bool refused = false;
    FILE* f = open_in_folder(folder, name, refused);
    if (refused) {
        fprintf(stderr, "kx5 cd: FILE \"%s\" is not a regular file\n", name);
        return "a FILE of the .cue is not a file";
    }
    if (!f)
        return "cannot open a FILE of the .cue";
    if (cd_music_kind(name, type)) {
        // cd_music_open takes over f and closes it when it fails, so f must not be closed here.
        row.music = cd_music_open(f, name, type);
        if (!row.music)
            return "a music FILE of the .cue can't be decoded (44.1 kHz stereo MP3 / FLAC)";
        row.sectors = cd_music_sectors(row.music);
        return nullptr;
    }
    row.raw = f;
    // Unbuffered: the audio thread reads whole runs and must not allocate.
    setvbuf(f, nullptr, _IONBF, 0);
    // A file that can't be measured counts as empty and gives a row of 0 sectors.
    off_t size = fseeko(f, 0, SEEK_END) == 0 ? ftello(f) : 0;
    uint64_t sectors = size > 0 ? uint64_t(size) / CD_SECTOR_BYTES : 0;
    // The cut keeps addresses within int32_t: 100 rows of 16777216 sectors end at 1677721600.
    if (sectors > CD_MAX_ROW_SECTORS)
        sectors = CD_MAX_ROW_SECTORS;
    if (size > 0 && size % CD_SECTOR_BYTES)
        fprintf(stderr, "kx5 cd: %s: %lld bytes are not whole sectors; the last %lld are not played\n", name,
                (long long)size, (long long)(size % CD_SECTOR_BYTES));
    row.sectors = int32_t(sectors);
    return nullptr;
}

// Handles one line of the sheet and returns null or the reason to give up. Unknown keywords are
// passed over. FILE, TRACK and INDEX depend on order, as each belongs to the latest one above it.
const char* parse_line(cd_image* im, const char* folder, const char* line)
{
    const char* p = line;
    skip_space(p);
    if (keyword(p, "FILE"))
        return add_file(im, folder, p);
    if (keyword(p, "REM")) {
        skip_space(p);
        // REM SECTORS replaces the length of the latest FILE. It has to stand before the next FILE
        // line, whose start is built from that length. Other remarks are ignored.
        if (!keyword(p, "SECTORS") || im->nrows == 0)
            return nullptr;
        skip_space(p);
        uint64_t n = 0;
        // Stops as soon as n is past the limit, so a long row of digits can't overflow it. Without
        // digits the length becomes 0.
        for (; isdigit(static_cast<unsigned char>(*p)) && n <= CD_MAX_ROW_SECTORS; p++)
            n = n * 10 + uint64_t(*p - '0');
        im->rows[im->nrows - 1].sectors = int32_t(n > CD_MAX_ROW_SECTORS ? CD_MAX_ROW_SECTORS : n);
        return nullptr;
    }
    if (keyword(p, "TRACK")) {
        if (im->nrows == 0)
            return "TRACK before FILE";
        skip_space(p);
        int64_t number = read_uint(p);
        // Tracks must count up from 1 without gaps, which lets the number serve as the index. An
        // unreadable number is -1 and fails here too.
        if (number != im->ntracks + 1 || number > CD_MAX_TRACKS)
            return "track numbers out of order";
        cd_track& t = im->tracks[number];
        t = cd_track{};
        t.row = im->nrows - 1;
        t.audio = strstr(p, "AUDIO") || strstr(p, "audio");
        // A track without INDEX 01 starts where its FILE starts.
        t.index1 = t.index0 = im->rows[t.row].start;
        im->ntracks = int(number);
        return nullptr;
    }
    if (keyword(p, "INDEX")) {
        if (im->ntracks == 0)
            return nullptr;
        char num[32], time[32];
        take_word(p, num, sizeof num);
        take_word(p, time, sizeof time);
        const char* q = num;
        int64_t index = read_uint(q);
        int64_t sectors = read_msf(time);
        if (index < 0 || *q || sectors < 0)
            return "bad INDEX";
        cd_track& t = im->tracks[im->ntracks];
        // INDEX times count from the start of their FILE. In a row that starts at 1000, 00:02:00
        // gives 1000 + 150 = 1150. The sum is made in 64 bits so the range can be checked before
        // it is narrowed.
        int64_t lba = sectors + im->rows[t.row].start;
        if (lba > INT32_MAX)
            return "bad INDEX";
        // Index numbers from 2 up are checked for form but not kept.
        if (index == 0) {
            t.index0 = int32_t(lba);
            t.has_index0 = 1;
        } else if (index == 1) {
            t.index1 = int32_t(lba);
        }
    }
    return nullptr;
}

// Where a track begins for looking up an address: at its INDEX 00 when it has one, so the gap
// before INDEX 01 counts to this track and not to the one before.
int32_t track_start(const cd_image* im, int t)
{
    return im->tracks[t].has_index0 ? im->tracks[t].index0 : im->tracks[t].index1;
}

} // namespace

const char* first_cue(const char* folder, char* buf, size_t size)
{
    os_dir* d = os_dir_open(folder);
    if (!d)
        return nullptr;
    char best[256] = "";
    while (const char* e = os_dir_next(d)) {
        size_t n = strlen(e);
        // Entries need not come sorted, so the smallest name so far is kept. Byte order puts B.cue
        // before a.cue. Names starting with a dot are skipped.
        if (n > 4 && e[0] != '.' && os_strcasecmp(e + n - 4, ".cue") == 0 && (!best[0] || strcmp(e, best) < 0))
            snprintf(best, sizeof best, "%s", e);
    }
    os_dir_close(d);
    if (!best[0])
        return nullptr;
    snprintf(buf, size, "%s/%s", folder, best);
    return buf;
}

const char* cd_image_default_path(char* buf, size_t size)
{
    const char* set = settings_str("paths.cd_image", "");
    if (set && set[0]) {
        snprintf(buf, size, "%s", set);
        return buf;
    }
    const char* data = data_dir();
    if (!data)
        return nullptr;
    char folder[1024];
    snprintf(folder, sizeof folder, "%s/music", data);
    if (first_cue(folder, buf, size))
        return buf;
    if (first_cue(data, buf, size))
        return buf;
    snprintf(folder, sizeof folder, "%s", data);
    size_t n = strlen(folder);
    // Trailing separators must go first, or the cut below would only remove them and leave the
    // same folder. A lone "/" is kept.
    while (n > 1 && (folder[n - 1] == '/' || folder[n - 1] == '\\'))
        folder[--n] = 0;
    char* cut = nullptr;
    for (char* c = folder; *c; c++)
        if (*c == '/' || *c == '\\')
            cut = c;
    // The parent of "game" is ".", that of "/game" is "/", and that of "/srv/game" is "/srv".
    if (!cut)
        snprintf(folder, sizeof folder, ".");
    else if (cut == folder)
        folder[1] = 0;
    else
        *cut = 0;
    return first_cue(folder, buf, size);
}

cd_image* cd_image_open(const char* path, const char** error)
{
    const char* dummy;
    if (!error)
        error = &dummy;
    FILE* cue = path ? fopen(path, "r") : nullptr;
    if (!cue) {
        *error = "cannot open the .cue";
        return nullptr;
    }
    // Zeroed memory means no rows, no tracks and null pointers, so cd_image_close works at
    // whatever point the parsing stops.
    cd_image* im = static_cast<cd_image*>(calloc(1, sizeof(cd_image)));
    if (!im) {
        fclose(cue);
        *error = "out of memory";
        return nullptr;
    }
    char folder[1024];
    snprintf(folder, sizeof folder, "%s", path);
    // FILE names are looked up in the folder of the sheet. For "/disc.cue" the folder becomes
    // empty, and "%s/%s" still gives "/name".
    char* slash = strrchr(folder, '/');
    if (slash)
        *slash = 0;
    else
        snprintf(folder, sizeof folder, ".");

    const char* err = nullptr;
    char line[1024];
    while (!err && fgets(line, sizeof line, cue)) {
        size_t n = strlen(line);
        // The rest of an over-long line is dropped, not read as a line of its own.
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            int c;
            while ((c = fgetc(cue)) != EOF && c != '\n') {}
        }
        err = parse_line(im, folder, line);
    }
    fclose(cue);
    if (!err && im->ntracks == 0)
        err = "no tracks";
    if (err) {
        *error = err;
        cd_image_close(im);
        return nullptr;
    }
    // There is at least one row here, because a TRACK before the first FILE is refused and a sheet
    // without tracks has just been turned away.
    const cd_row& last = im->rows[im->nrows - 1];
    im->end = last.start + last.sectors;
    *error = nullptr;
    return im;
}

void cd_image_close(cd_image* image)
{
    if (!image)
        return;
    for (int i = 0; i < image->nrows; i++)
        close_row(image->rows[i]);
    free(image);
}

int cd_image_tracks(const cd_image* image)
{
    return image->ntracks;
}

int cd_image_is_audio(const cd_image* image, int track)
{
    return track >= 1 && track <= image->ntracks ? image->tracks[track].audio : 0;
}

int32_t cd_image_track_lba(const cd_image* image, int track)
{
    return track >= 1 && track <= image->ntracks ? image->tracks[track].index1 : image->end;
}

// From INDEX 01 to the start of the next track, its gap left out, or to the end of the row when
// the next track lies in another FILE. With INDEX 01 at 150 and the next track's INDEX 00 at 1000,
// the length is 850. Indexes out of order give 0, not a negative length.
int32_t cd_image_track_len(const cd_image* image, int track)
{
    if (track < 1 || track > image->ntracks)
        return 0;
    int32_t end;
    if (track == image->ntracks) {
        end = image->end;
    } else if (image->tracks[track + 1].row != image->tracks[track].row) {
        const cd_row& row = image->rows[image->tracks[track].row];
        end = row.start + row.sectors;
    } else {
        end = track_start(image, track + 1);
    }
    int32_t len = end - image->tracks[track].index1;
    return len > 0 ? len : 0;
}

int32_t cd_image_end_lba(const cd_image* image)
{
    return image->end;
}

// The last track that starts at or before lba. An address ahead of the first track counts to track
// 1, so the result is a valid track number.
int cd_image_track_at(const cd_image* image, int32_t lba)
{
    int found = 1;
    for (int t = 1; t <= image->ntracks; t++)
        if (track_start(image, t) <= lba)
            found = t;
    return found;
}

int cd_image_read(cd_image* image, int32_t lba, int count, int16_t* out)
{
    if (count <= 0)
        return 0;
    // Cleared first, so data tracks, rows without a file, addresses outside the disc and failed
    // reads all come out as silence.
    memset(out, 0, size_t(count) * CD_SECTOR_BYTES);
    int read = 0;
    while (count > 0) {
        const cd_row* row = nullptr;
        for (int i = 0; i < image->nrows && !row; i++)
            if (lba >= image->rows[i].start && lba - image->rows[i].start < image->rows[i].sectors)
                row = &image->rows[i];
        int t = cd_image_track_at(image, lba);
        // Silent sectors are passed one at a time, since the next one may lie in another row or
        // track.
        int run = 1;
        if (row && image->tracks[t].audio && (row->raw || row->music)) {
            int32_t left_in_row = row->start + row->sectors - lba;
            // A run ends at the size of scratch, the end of the row or the start of the next
            // track, so one row and one audio flag hold for all of it. Asked for 40 sectors with
            // 10 left before the next track, the first run is 10.
            run = count < CD_RUN ? count : CD_RUN;
            run = run < left_in_row ? run : left_in_row;
            if (t < image->ntracks && &image->rows[image->tracks[t + 1].row] == row) {
                int32_t next = track_start(image, t + 1);
                if (next > lba && next - lba < run)
                    run = next - lba;
            }
            run = run < 1 ? 1 : run;
            uint64_t offset = uint64_t(lba - row->start);
            if (row->music) {
                int64_t got = cd_music_read(row->music, offset * CD_SECTOR_FRAMES, int64_t(run) * CD_SECTOR_FRAMES, out);
                // A sector filled only in part counts as read: 600 frames give (600 + 587) / 588 =
                // 2.
                read += int((got + CD_SECTOR_FRAMES - 1) / CD_SECTOR_FRAMES);
            } else if (fseeko(row->raw, off_t(offset * CD_SECTOR_BYTES), SEEK_SET) == 0) {
                size_t got = fread(image->scratch, 1, size_t(run) * CD_SECTOR_BYTES, row->raw);
                // The samples are little-endian in the file. An odd byte at the end of a short
                // read is dropped.
                for (size_t i = 0; i + 1 < got; i += 2)
                    out[i / 2] = int16_t(le16(image->scratch + i));
                read += int(got / CD_SECTOR_BYTES);
            }
        }
        lba += run;
        out += size_t(run) * CD_SECTOR_SAMPLES;
        count -= run;
    }
    return read;
}

int cd_music_kind(const char* name, const char* type)
{
    if (type && (os_strcasecmp(type, "MP3") == 0 || os_strcasecmp(type, "FLAC") == 0))
        return 1;
    const char* ext = extension(name ? name : "");
    return os_strcasecmp(ext, "mp3") == 0 || os_strcasecmp(ext, "flac") == 0;
}

namespace {

// The frames of a stream whose header gives no length (a FLAC encoded from a
// pipe), counted by decoding it once; 0 when it cannot be wound back.
int64_t count_frames(SNDFILE* sf)
{
    int16_t buf[4096 * 2];
    int64_t frames = 0;
    for (sf_count_t got; (got = sf_readf_short(sf, buf, 4096)) > 0;)
        frames += got;
    // Decoding has moved the stream to its end, so it must go back to frame 0 before the file can
    // be used.
    return sf_seek(sf, 0, SEEK_SET) == 0 ? frames : 0;
}

} // namespace

// libsndfile decodes both kinds with exact frame counts and sample-accurate
// seeks. The decoder follows the file's content, not its type word: ripping
// tools often write FILE "x.flac" WAVE.
cd_music* cd_music_open(FILE* file, const char*, const char*)
{
    if (!file)
        return nullptr;
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&file_io, SFM_READ, &info, file);
    int major = info.format & SF_FORMAT_TYPEMASK;
    bool kind_ok = major == SF_FORMAT_FLAC || major == SF_FORMAT_MPEG;
    if (sf && kind_ok && info.frames == SF_COUNT_MAX)
        info.frames = count_frames(sf);
    // Each refusal closes the decoder before the file, because the decoder reads through it.
    // Either way the caller has given the file up.
    if (!sf || !kind_ok || info.channels != 2 || info.samplerate != 44100 || info.frames <= 0) {
        if (sf)
            sf_close(sf);
        fclose(file);
        return nullptr;
    }
    cd_music* m = static_cast<cd_music*>(calloc(1, sizeof(cd_music)));
    if (!m) {
        sf_close(sf);
        fclose(file);
        return nullptr;
    }
    *m = cd_music{file, sf, info.frames, UINT64_MAX, 0};
    return m;
}

int32_t cd_music_sectors(cd_music* music)
{
    // Forgets the position, so the next read seeks.
    music->next = UINT64_MAX;
    // Rounded up so a part of a sector at the end is still played: 600 frames make 2 sectors, the
    // second mostly silence.
    int64_t sectors = music->frames / CD_SECTOR_FRAMES + (music->frames % CD_SECTOR_FRAMES != 0);
    return int32_t(sectors > int64_t(CD_MAX_ROW_SECTORS) ? int64_t(CD_MAX_ROW_SECTORS) : sectors);
}

int64_t cd_music_read(cd_music* music, uint64_t frame, int64_t count, int16_t* out)
{
    if (count <= 0)
        return 0;
    memset(out, 0, size_t(count) * 4);
    // Reads that follow each other skip the seek: after frames 0 to 587, a read from 588 goes
    // straight on.
    if (frame != music->next) {
        if (frame > uint64_t(INT64_MAX) || sf_seek(music->sf, sf_count_t(frame), SEEK_SET) < 0) {
            music->at_end = 1;
            return 0;
        }
        music->next = frame;
        music->at_end = 0;
    } else if (music->at_end) {
        return 0;
    }
    sf_count_t got = sf_readf_short(music->sf, out, count);
    if (got < 0)
        got = 0;
    // Moves on by what was delivered, not by what was asked for, to stay level with the decoder.
    music->next += uint64_t(got);
    if (got < count)
        music->at_end = 1;
    return got;
}

void cd_music_close(cd_music* music)
{
    if (!music)
        return;
    // The decoder goes first, while the file behind its callbacks is still open.
    sf_close(music->sf);
    fclose(music->file);
    free(music);
}
