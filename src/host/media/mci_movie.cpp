// The movie device: AVI files with Indeo video and PCM sound, played over the
// game picture through the MCI command strings.
#include "host/media/mci_movie.h"

#include "host/dx/dx_com.h"
#include "host/dx/dx_sdl.h"
#include "host/media/avi.h"
#include "host/media/indeo.h"
#include "host/media/mci.h"
#include "host/media/snd_mix.h"
#include "host/os/os.h"
#include "host/os/os_thread.h"
#include "host/runtime/bind.h"
#include "host/runtime/bytes.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_file.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/win32_message.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs one movie at a time from MCI command text: mci_avi_string splits a command into words,
// claims it if it is for this device and hands it to open_movie or run. Playback has no thread of
// its own for pictures. advance compares the clock with the start of the play, decodes up to the
// frame now due and shows it, and it is driven by the idle step, by each command on the open movie
// and by the wait loop in play. Sound is mixed on the audio thread from track. Notices are queued
// first and sent to window procedures by deliver.
constexpr uint32_t MOVIE_DEVICE_ID = 2;
constexpr uint32_t GWL_WNDPROC = uint32_t(-4);
constexpr int QUEUE = 8;
constexpr int MAX_WORDS = 24;
constexpr size_t COMMAND_CHARS = 1099;
constexpr size_t ALIAS_CHARS = 63;
constexpr size_t PATH_CHARS = 1023;
constexpr int32_t VOLUME_MAX = 1000;
constexpr uint64_t WAIT_STEP_US = 5000;
constexpr int32_t SHOT_EVERY = 30;
constexpr uint32_t SHOWN_LOG_EVERY = 150;

enum play_state { STOPPED = 0, PLAYING = 1, PAUSED = 2 };
enum time_format { FORMAT_FRAMES = 0, FORMAT_MS = 1 };

struct rect {
    int32_t x, y, w, h;
};

struct note {
    uint32_t window;
    uint32_t code;
};

// The sound track as the mixer reads it on the audio thread; changed only
// under the audio device lock.
struct sound_track {
    // Allocated by open_movie and freed by close_movie; null means the movie plays without sound.
    uint8_t* data;
    uint32_t bytes;
    uint32_t frames;
    int32_t channels;
    int32_t bits;
    int32_t rate;
    double pos; // in sample frames
    // In sample frames like pos; movie_mix clears playing once pos reaches it.
    double end;
    bool playing;
};

struct movie {
    // -1 until read_log_flag has looked at the environment, then 0 or 1.
    int log = -1;
    // Set by "open avivideo"; while it is set, a plain open of a name ending in .avi is taken as a
    // movie.
    bool device_open;
    bool open;
    char alias[ALIAS_CHARS + 1];
    char path[PATH_CHARS + 1];
    avi_file* avi;
    avi_movie_info info;
    indeo_decoder* decoder;
    // The frame the decoder expects next. Frames are fed to it in order, so going back means
    // starting a new decoder at 0.
    int32_t next_read;
    // False until a frame has really been decoded, so that the blank buffer is not put on screen.
    bool picture_ready;
    uint32_t* picture;
    // The frame that picture stands for, even if that frame brought no new image; -1 for none yet.
    int32_t picture_frame = -1;
    uint32_t parent;
    uint32_t window;
    bool visible;
    rect window_rect;
    // When false, the picture fills window_rect and destination is ignored.
    bool put_destination;
    rect destination;
    int format;
    int state;
    // In frames whatever the time format. It may equal info.frames, which is the end and has no
    // picture.
    int32_t position;
    int32_t start_frame;
    // Exclusive: a play of 0..10 shows frames 0 to 9.
    int32_t end_frame;
    uint64_t start_us;
    // The window waiting for the end of the current play, or 0. There is at most one; end_pending
    // moves it to the queue.
    uint32_t pending;
    note queue[QUEUE];
    int nqueue;
    uint32_t decoded;
    uint32_t shown;
    // The last frame written as a screenshot, so that redrawing a still frame does not write it
    // again.
    int32_t last_shot = -1;
    bool mixer_registered;
};

movie m;
sound_track track;
// Read by the audio thread without the device lock, hence atomic. The volume and the on/off switch
// outlast a close and apply to the next movie too, until mci_avi_reset.
std::atomic<int32_t> volume{VOLUME_MAX};
std::atomic<bool> sound_on{true};
std::atomic<uint64_t> frames_mixed;

void mlog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mlog(const char* format, ...)
{
    // Also silent while the flag is still -1.
    if (m.log <= 0)
        return;
    va_list ap;
    va_start(ap, format);
    char line[1400];
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    fprintf(stderr, "kx5 movie: %s\n", line);
}

void read_log_flag()
{
    if (m.log < 0) {
        const char* v = getenv("PELLVANE_MOVIE_LOG");
        // Unset, empty or beginning with '0' means off.
        m.log = v && v[0] && v[0] != '0';
    }
}

// A string split at spaces and tabs; a word that begins with a double quote
// runs to the next one.
struct words {
    char text[COMMAND_CHARS + 1];
    const char* w[MAX_WORDS];
    int n;

    bool is(int i, const char* keyword) const { return i < n && os_strcasecmp(w[i], keyword) == 0; }
    // The index of the first word from `from` on that is keyword, or -1.
    int find(const char* keyword, int from = 2) const
    {
        // The default start of 2 skips the command and the device name, so an alias that looks
        // like a keyword is not mistaken for one.
        for (int i = from; i < n; i++)
            if (is(i, keyword))
                return i;
        return -1;
    }
};

// Cuts the copy in place by writing zeros over separators. For example, open "a b.avi" alias x
// gives the four words open, a b.avi, alias and x. Text past COMMAND_CHARS and words past
// MAX_WORDS are dropped.
void split(const char* command, words* out)
{
    snprintf(out->text, sizeof out->text, "%s", command);
    out->n = 0;
    char* p = out->text;
    while (out->n < MAX_WORDS) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        if (*p == '"') {
            char* start = ++p;
            char* close = strchr(p, '"');
            // Without a closing quote the word takes the rest of the text.
            p = close ? close + 1 : p + strlen(p);
            if (close)
                *close = 0;
            out->w[out->n++] = start;
            continue;
        }
        out->w[out->n++] = p;
        while (*p && *p != ' ' && *p != '\t')
            p++;
        if (*p)
            *p++ = 0;
    }
}

// Kept to 32 bits, so conversions between frames and milliseconds cannot
// overflow.
int64_t number(const char* word)
{
    // Base 0 accepts hex and octal too: "0x10" is 16 and "010" is 8. A word that is no number
    // gives 0.
    long long v = strtoll(word, nullptr, 0);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v;
}

// Turns a number from a command into frames, rounding down. At 100000 us per frame in
// milliseconds, 250 becomes 250 * 1000 / 100000 = 2.
int64_t frames_of(int64_t value)
{
    return m.format == FORMAT_MS ? value * 1000 / m.info.us_per_frame : value;
}

// The reverse of frames_of for replies: frame 25 at 100000 us per frame is reported as 2500 ms.
int64_t value_of(int64_t frames)
{
    return m.format == FORMAT_MS ? frames * m.info.us_per_frame / 1000 : frames;
}

void reply(uint32_t buffer, uint32_t length, const char* text)
{
    if (buffer && length)
        w32_put_str(buffer, text, length);
}

void enqueue(uint32_t window, uint32_t code)
{
    // A full queue gives up its oldest notice to make room for the new one.
    if (m.nqueue == QUEUE) {
        memmove(&m.queue[0], &m.queue[1], sizeof(note) * (QUEUE - 1));
        m.nqueue--;
    }
    m.queue[m.nqueue++] = {window, code};
}

// Ends the wait of the current play with the given code. The notice is only queued here; the
// window hears of it at the next deliver.
void end_pending(uint32_t code)
{
    if (m.pending)
        enqueue(m.pending, code);
    m.pending = 0;
}

const char* code_name(uint32_t code)
{
    return code == MCI_NOTIFY_SUCCESSFUL ? "SUCCESSFUL" : code == MCI_NOTIFY_SUPERSEDED ? "SUPERSEDED" : "ABORTED";
}

// The window procedure may send MCI strings again, so the queue is emptied
// before anything is delivered.
void deliver()
{
    if (m.nqueue == 0)
        return;
    note taken[QUEUE];
    int count = m.nqueue;
    memcpy(taken, m.queue, sizeof(note) * size_t(count));
    m.nqueue = 0;
    uint32_t slot = rt_import_slot("GetWindowLongA");
    for (int i = 0; i < count; i++) {
        uint32_t proc = 0;
        if (slot) {
            // The procedure is looked up at delivery time through the program's own import, so a
            // window that has been subclassed since the play began gets the notice in its current
            // procedure. If none is found, the notice is dropped.
            const uint32_t args[2] = {taken[i].window, GWL_WNDPROC};
            proc = uint32_t(rt_call(slot, args, 2));
        }
        mlog("MM_MCINOTIFY %s to window %08x", code_name(taken[i].code), taken[i].window);
        if (proc)
            w32_call_wndproc(proc, taken[i].window, MM_MCINOTIFY, taken[i].code, MOVIE_DEVICE_ID);
    }
}

// Gives one side of a sample frame as 16 bits. Frames past the end are silence, which lets
// movie_mix read i + 1 at the last frame.
int16_t sample(uint32_t frame, int right)
{
    if (frame >= track.frames)
        return 0;
    // Only stereo has a separate right sample; otherwise both sides read the first channel.
    uint64_t at = uint64_t(frame) * uint32_t(track.channels) + uint32_t(right && track.channels == 2);
    // 8-bit samples are unsigned around 128: 255 becomes 127 * 256 = 32512 and 0 becomes -32768.
    if (track.bits == 8)
        return int16_t((int32_t(track.data[at]) - 128) * 256);
    return int16_t(le16(track.data + 2 * at));
}

// Runs on the audio thread; the effects and music gains do not apply.
void movie_mix(int32_t* acc, int frames)
{
    if (!track.playing || !track.data)
        return;
    double gain = sound_on.load(std::memory_order_relaxed) ? volume.load(std::memory_order_relaxed) / 1000.0 : 0;
    // Source frames per output frame: a track at half of SND_RATE advances 0.5 each time, so every
    // second output frame lies midway between two samples and is the mean of them.
    double step = double(track.rate) / SND_RATE;
    int k = 0;
    for (; k < frames && track.pos < track.end; k++) {
        uint32_t i = uint32_t(track.pos);
        double f = track.pos - i;
        double l = (1 - f) * sample(i, 0) + f * sample(i + 1, 0);
        double r = (1 - f) * sample(i, 1) + f * sample(i + 1, 1);
        // Added to acc, not stored, because other sources mix into the same buffer. With sound off
        // the gain is 0 but pos still moves, so the sound stays in step when it is turned on
        // again.
        acc[2 * k] += int32_t(l * gain);
        acc[2 * k + 1] += int32_t(r * gain);
        track.pos += step;
    }
    frames_mixed.fetch_add(uint64_t(k), std::memory_order_relaxed);
    // This is what advance waits for through sound_playing before it ends the play.
    if (track.pos >= track.end)
        track.playing = false;
}

void stop_sound()
{
    snd_audio_lock();
    track.playing = false;
    snd_audio_unlock();
}

bool sound_playing()
{
    snd_audio_lock();
    bool playing = track.playing;
    snd_audio_unlock();
    return playing;
}

void show()
{
    int32_t cw, ch;
    dx_sdl_client_size(&cw, &ch);
    rect r = m.window_rect;
    if (r.w < 1 || r.h < 1) {
        // No usable window size: start far wider than the client area, so that the shrinking step
        // below fits the picture as large as possible in its own proportions. A 320x120 movie in a
        // 640x480 client starts at 2560x960 and ends at 640x240.
        r.w = 4 * cw;
        r.h = int32_t(int64_t(r.w) * m.info.height / m.info.width);
        r.x = (cw - r.w) / 2;
        r.y = (ch - r.h) / 2;
    } else if (r.x < 0 || r.y < 0) {
        r.x = (cw - r.w) / 2;
        r.y = (ch - r.h) / 2;
    }
    if (m.put_destination) {
        // The destination is relative to the window's corner and replaces its size.
        r.w = m.destination.w;
        r.h = m.destination.h;
        r.x += m.destination.x;
        r.y += m.destination.y;
    }
    if (r.w > cw || r.h > ch) {
        // One factor for both sides keeps the proportions: 1280x480 in a 640x480 client gives
        // factors 0.5 and 1, the smaller wins, and the result is 640x240 centred at 0, 120.
        double sw = r.w > 0 ? double(cw) / r.w : 1, sh = r.h > 0 ? double(ch) / r.h : 1;
        double s = sh < sw ? sh : sw;
        r.w = int32_t(r.w * s);
        r.h = int32_t(r.h * s);
        r.x = (cw - r.w) / 2;
        r.y = (ch - r.h) / 2;
    }
    dx_sdl_overlay(m.picture, m.info.width, m.info.height, m.info.width * 4, r.x, r.y, r.w, r.h);
    m.shown++;
    if (m.shown <= 2 || m.shown % SHOWN_LOG_EVERY == 0)
        mlog("frame %d shown at %d %d %d %d", m.picture_frame, r.x, r.y, r.w, r.h);

    const char* dir = getenv("PELLVANE_MOVIE_SHOT_DIR");
    if (!dir || !dir[0] || m.picture_frame % SHOT_EVERY != 0 || m.picture_frame == m.last_shot)
        return;
    m.last_shot = m.picture_frame;
    const char* base = strrchr(m.path, '/');
    base = base ? base + 1 : m.path;
    // The name is cut at its first dot: frame 60 of intro.avi becomes intro_0060.bmp.
    int stem = int(strcspn(base, "."));
    char shot[PATH_CHARS + 64];
    snprintf(shot, sizeof shot, "%s/%.*s_%04d.bmp", dir, stem, base, m.picture_frame);
    if (dx_sdl_screenshot(shot) == 0)
        mlog("frame %d -> %s", m.picture_frame, shot);
}

void show_if_ready()
{
    if (m.picture_ready)
        show();
}

// Brings the picture to frame n, reading on from the last frame decoded (or
// from frame 0 again when n lies before it).
void decode_to(int32_t n)
{
    if (!m.decoder || n < 0 || n >= m.info.frames || m.picture_frame == n)
        return;
    // The decoder cannot step back, so it is replaced and fed from frame 0 again. If it cannot be
    // reopened, later calls return at once and the movie goes on without new pictures.
    if (n < m.next_read - 1) {
        indeo_close(m.decoder);
        m.decoder = indeo_open(m.info.fourcc, m.info.width, m.info.height);
        m.next_read = 0;
        m.picture_ready = false;
        if (!m.decoder)
            return;
    }
    indeo_picture picture;
    bool got = false;
    // Skipped frames are decoded too, because later ones may build on them; only the last result
    // is converted to pixels below.
    for (int32_t i = m.next_read; i <= n; i++) {
        const uint8_t* data = nullptr;
        uint32_t size = avi_read_frame(m.avi, i, &data);
        // An empty or unreadable frame leaves the previous picture standing.
        if (size == 0 || size == UINT32_MAX || size > INT32_MAX)
            continue;
        int r = indeo_decode(m.decoder, data, int32_t(size), &picture);
        if (r < 0) {
            mlog("frame %d: decode error %d", i, r);
        } else if (r > 0) {
            got = true;
            m.decoded++;
        }
    }
    if (n >= m.next_read)
        m.next_read = n + 1;
    if (got) {
        indeo_to_xrgb(&picture, m.picture, m.info.width * 4);
        m.picture_ready = true;
    }
    // Set even when nothing was decoded, so that the same frame is not tried again at every step.
    m.picture_frame = n;
}

// The clock decides the frame, so slow decoding skips pictures instead of slowing the play.
// Starting at frame 10 with 100000 us per frame, 250000 us later the target is 12.
void advance()
{
    if (m.state != PLAYING)
        return;
    uint64_t elapsed = w32_us() - m.start_us;
    int64_t target = m.start_frame;
    // An empty range shows its one start frame and is over at the first call.
    if (m.start_frame != m.end_frame) {
        target += int64_t(elapsed / m.info.us_per_frame);
        if (target > m.end_frame - 1)
            target = m.end_frame - 1;
    }
    if (target != m.picture_frame) {
        decode_to(int32_t(target));
        if (m.visible)
            show_if_ready();
    }
    m.position = int32_t(target);
    // The play ends only when both the time is up and the sound has run out; until then the last
    // frame stays.
    if (elapsed >= uint64_t(m.end_frame - m.start_frame) * m.info.us_per_frame && !sound_playing()) {
        m.position = m.end_frame;
        m.state = STOPPED;
        mlog("play ends at frame %d after %.2f s: %u pictures decoded, %u shown, %llu sound frames mixed",
             m.end_frame, double(elapsed) / 1e6, m.decoded, m.shown,
             (unsigned long long)frames_mixed.load(std::memory_order_relaxed));
        end_pending(MCI_NOTIFY_SUCCESSFUL);
    }
}

void close_movie()
{
    if (!m.open)
        return;
    if (m.state == PLAYING)
        stop_sound();
    m.state = STOPPED;
    // Queued before the fields are cleared; the queue survives the close, so the notice still goes
    // out at the next deliver.
    end_pending(MCI_NOTIFY_ABORTED);
    mlog("close %s: %u pictures decoded, %u shown, %llu sound frames mixed", m.alias, m.decoded, m.shown,
         (unsigned long long)frames_mixed.load(std::memory_order_relaxed));
    snd_audio_lock();
    uint8_t* data = track.data;
    // Detached under the lock and freed after it, so the audio thread cannot be reading the buffer
    // when it goes.
    track = sound_track{};
    snd_audio_unlock();
    free(data);
    indeo_close(m.decoder);
    avi_close(m.avi);
    free(m.picture);
    m.decoder = nullptr;
    m.avi = nullptr;
    m.picture = nullptr;
    m.alias[0] = 0;
    m.open = false;
    m.visible = false;
    dx_sdl_overlay_off();
}

uint32_t open_movie(const words& ws)
{
    // One movie at a time: a second open fails with this error whatever its alias is.
    if (m.open)
        return MCIERR_DUPLICATE_ALIAS;
    const char* name = ws.w[1];
    // Without an alias the movie answers to the file name as given.
    const char* alias = name;
    uint32_t parent = 0;
    // Each keyword needs a word after it, which is skipped so that it is not read as a keyword
    // itself.
    for (int i = 2; i + 1 < ws.n; i++) {
        if (ws.is(i, "alias"))
            alias = ws.w[++i];
        else if (ws.is(i, "parent"))
            parent = uint32_t(number(ws.w[++i]));
    }
    w32_host_path(name, m.path, sizeof m.path);
    const char* why = nullptr;
    avi_file* avi = avi_open(m.path, &why);
    if (!avi) {
        mlog("open %s (%s): %s", name, m.path, why);
        return MCIERR_FILE_NOT_FOUND;
    }
    const avi_movie_info info = *avi_info(avi);
    char fourcc[5] = {char(info.fourcc), char(info.fourcc >> 8), char(info.fourcc >> 16), char(info.fourcc >> 24), 0};
    indeo_decoder* decoder = indeo_open(info.fourcc, info.width, info.height);
    uint32_t* picture = nullptr;
    if (decoder)
        picture = static_cast<uint32_t*>(calloc(size_t(info.width) * size_t(info.height), 4));
    if (!picture) {
        if (decoder)
            mlog("open %s: no memory for a %dx%d picture", name, info.width, info.height);
        else
            dx_log_once("MCI avivideo: %s: video compression %.4s not supported", name, fourcc);
        indeo_close(decoder);
        avi_close(avi);
        return MCIERR_FILE_READ;
    }

    sound_track t{};
    if (info.has_sound) {
        // At least one byte, so that null means only failure. If it does fail, the movie still
        // opens, but silent.
        t.data = static_cast<uint8_t*>(malloc(info.sound_bytes ? info.sound_bytes : 1));
        if (t.data) {
            t.bytes = avi_read_audio(avi, t.data, info.sound_bytes);
            t.channels = info.channels;
            t.bits = info.bits;
            t.rate = info.rate;
            // Whole sample frames only: 16-bit stereo takes 4 bytes each, so 1003 bytes make 250.
            t.frames = t.bytes / uint32_t(info.channels * info.bits / 8);
        }
    }
    snd_audio_lock();
    track = t;
    snd_audio_unlock();

    // From here on nothing can fail. Apart from the path, m stays untouched until then, so a
    // failed open leaves no half-open movie.
    m.avi = avi;
    m.info = info;
    m.decoder = decoder;
    m.picture = picture;
    m.next_read = 0;
    m.picture_ready = false;
    m.picture_frame = -1;
    snprintf(m.alias, sizeof m.alias, "%s", alias);
    m.parent = parent;
    m.window = parent;
    m.window_rect = {0, 0, info.width, info.height};
    m.visible = false;
    m.put_destination = false;
    m.state = STOPPED;
    m.position = 0;
    m.format = FORMAT_FRAMES;
    m.decoded = 0;
    m.shown = 0;
    m.last_shot = -1;
    frames_mixed.store(0);
    m.open = true;
    mlog("open %s: %dx%d %.4s, %d frames at %u us, sound %d Hz %d ch %d bit (%u frames)", name, info.width,
         info.height, fourcc, info.frames, info.us_per_frame, info.rate, info.channels, info.bits, t.frames);
    return 0;
}

// Starts a play over the frames from..to, to being exclusive. A bad range is refused before a
// running play is touched; a good one supersedes that play and its notice.
uint32_t play(int64_t from, int64_t to, bool notify, bool wait, uint32_t window)
{
    if (from < 0 || to > m.info.frames || from > to)
        return MCIERR_OUTOFRANGE;
    if (m.state == PLAYING)
        stop_sound();
    end_pending(MCI_NOTIFY_SUPERSEDED);
    // The range check leaves only to == info.frames here, so playing a movie that stands at its
    // end starts it over.
    if (from == m.info.frames)
        from = 0;
    m.state = PLAYING;
    m.visible = true;
    m.position = m.start_frame = int32_t(from);
    m.end_frame = int32_t(to);
    if (notify)
        m.pending = window;
    m.start_us = w32_us();
    if (track.data && m.info.has_sound && snd_audio_open()) {
        // Registered once and kept across movies; with nothing playing, movie_mix returns at once.
        if (!m.mixer_registered)
            m.mixer_registered = snd_mix_add(movie_mix) == 0;
        // Sample frames per picture: 100000 us at 22050 Hz is 2205, so a play from frame 10 starts
        // the sound at 22050.
        double per_frame = double(m.info.us_per_frame) * track.rate / 1e6;
        snd_audio_lock();
        track.pos = double(from) * per_frame;
        // A play to the end lets the whole track run out, even if it is longer than the pictures;
        // a shorter one cuts the sound at its last frame.
        track.end = to < m.info.frames ? double(to) * per_frame : double(track.frames);
        track.playing = track.pos < track.end;
        snd_audio_unlock();
    }
    decode_to(m.start_frame);
    show_if_ready();
    mlog("play frames %d..%d%s (thread %u)", m.start_frame, m.end_frame, m.pending ? " with notify" : "",
         w32_thread_id());
    // The caller is held here, so this loop does the work of the idle step. A window procedure
    // called by deliver may stop or close the movie, hence the second look at the state before
    // sleeping.
    while (wait && m.state == PLAYING) {
        advance();
        deliver();
        if (m.state == PLAYING)
            os_sleep_us(WAIT_STEP_US);
    }
    return 0;
}

uint32_t play_words(const words& ws, uint32_t window)
{
    // Without "from" the play goes on at the current position, without "to" it runs to the end.
    int64_t from = m.position, to = m.info.frames;
    int at = ws.find("from");
    if (at >= 0 && at + 1 < ws.n)
        from = frames_of(number(ws.w[at + 1]));
    at = ws.find("to");
    if (at >= 0 && at + 1 < ws.n)
        to = frames_of(number(ws.w[at + 1]));
    return play(from, to, ws.find("notify") >= 0, ws.find("wait") >= 0, window);
}

// Stops a play that runs; the pending notification ends as aborted.
void cut_play()
{
    if (m.state == PLAYING)
        stop_sound();
    m.state = STOPPED;
    end_pending(MCI_NOTIFY_ABORTED);
}

uint32_t seek(const words& ws)
{
    int64_t frame;
    if (ws.find("start") >= 0) {
        frame = 0;
    } else if (ws.find("end") >= 0) {
        frame = m.info.frames;
    } else {
        int at = ws.find("to");
        if (at < 0 || at + 1 >= ws.n)
            return MCIERR_MISSING_PARAMETER;
        frame = frames_of(number(ws.w[at + 1]));
    }
    // The end itself is a valid position. The check comes before cut_play, so a refused seek
    // leaves a running play alone.
    if (frame < 0 || frame > m.info.frames)
        return MCIERR_OUTOFRANGE;
    cut_play();
    m.position = int32_t(frame);
    if (m.visible && frame < m.info.frames) {
        decode_to(m.position);
        show_if_ready();
    }
    return 0;
}

// Moves by whole frames whatever the time format and stops at the first and last frame: 5 back
// from frame 3 gives 0.
uint32_t step(const words& ws)
{
    int64_t n = 1;
    int at = ws.find("by");
    if (at >= 0 && at + 1 < ws.n)
        n = number(ws.w[at + 1]);
    if (ws.find("reverse") >= 0)
        n = -n;
    cut_play();
    int64_t p = int64_t(m.position) + n;
    if (p > m.info.frames - 1)
        p = m.info.frames - 1;
    m.position = int32_t(p < 0 ? 0 : p);
    if (m.visible) {
        decode_to(m.position);
        show_if_ready();
    }
    return 0;
}

uint32_t status(const words& ws, uint32_t buffer, uint32_t length)
{
    char text[64];
    if (ws.is(2, "mode")) {
        snprintf(text, sizeof text, "%s", m.state == PLAYING ? "playing" : m.state == PAUSED ? "paused" : "stopped");
    } else if (ws.is(2, "position")) {
        snprintf(text, sizeof text, "%ld", long(value_of(m.position)));
    } else if (ws.is(2, "length")) {
        snprintf(text, sizeof text, "%ld", long(value_of(m.info.frames)));
    } else if (ws.is(2, "ready") || ws.is(2, "media") || ws.is(2, "audio")) {
        snprintf(text, sizeof text, "true");
    } else if (ws.is(2, "time") && ws.is(3, "format")) {
        snprintf(text, sizeof text, "%s", m.format == FORMAT_MS ? "milliseconds" : "frames");
    } else if (ws.is(2, "window") && ws.is(3, "handle")) {
        snprintf(text, sizeof text, "%u", m.window);
    } else if (ws.is(2, "window") && ws.is(3, "visible")) {
        snprintf(text, sizeof text, "%s", m.visible ? "true" : "false");
    } else if (ws.is(2, "volume")) {
        snprintf(text, sizeof text, "%d", volume.load());
    } else if (ws.is(2, "frame") && ws.is(3, "rate")) {
        // Frames per second times 1000: 100000 us per frame gives 10000.
        snprintf(text, sizeof text, "%u", 1000000000u / m.info.us_per_frame);
    } else if (ws.is(2, "number") || ws.is(2, "current")) {
        snprintf(text, sizeof text, "1");
    } else {
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
    reply(buffer, length, text);
    return 0;
}

uint32_t where(const words& ws, uint32_t buffer, uint32_t length)
{
    char text[64];
    const rect& w = m.window_rect;
    const rect& d = m.destination;
    if (ws.is(2, "source"))
        snprintf(text, sizeof text, "0 0 %d %d", m.info.width, m.info.height);
    else if (ws.is(2, "destination") && m.put_destination)
        snprintf(text, sizeof text, "%d %d %d %d", d.x, d.y, d.w, d.h);
    else if (ws.is(2, "destination"))
        snprintf(text, sizeof text, "0 0 %d %d", w.w, w.h);
    else if (ws.is(2, "window"))
        snprintf(text, sizeof text, "%d %d %d %d", w.x, w.y, w.w, w.h);
    else
        return MCIERR_UNRECOGNIZED_KEYWORD;
    reply(buffer, length, text);
    return 0;
}

// The four numbers after "at", when there are four.
bool rect_after_at(const words& ws, rect* r)
{
    int at = ws.find("at", 3);
    // All four must be there, else r is left unchanged. In "put x window at 0 0 320 240" the
    // keyword is word 3 and the last number is word 7 of 8.
    if (at < 0 || at + 4 >= ws.n)
        return false;
    *r = {int32_t(number(ws.w[at + 1])), int32_t(number(ws.w[at + 2])), int32_t(number(ws.w[at + 3])),
          int32_t(number(ws.w[at + 4]))};
    return true;
}

uint32_t put(const words& ws)
{
    if (ws.is(2, "window")) {
        if (!rect_after_at(ws, &m.window_rect))
            return MCIERR_MISSING_PARAMETER;
    } else if (ws.is(2, "destination")) {
        // Without "at" the destination is dropped and the picture fills the window again.
        m.put_destination = rect_after_at(ws, &m.destination);
    } else if (!ws.is(2, "source") && !ws.is(2, "frame") && !ws.is(2, "video")) {
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    // During a play the next frame picks up the new place by itself; a still picture has to be
    // drawn again.
    if (m.visible && m.state != PLAYING)
        show_if_ready();
    return 0;
}

uint32_t window_command(const words& ws)
{
    if (ws.is(2, "handle") && ws.n > 3) {
        // The handle is only kept for "status window handle"; the picture is drawn over the client
        // area in any case.
        m.window = ws.is(3, "default") ? m.parent : uint32_t(number(ws.w[3]));
        int32_t cw, ch;
        dx_sdl_client_size(&cw, &ch);
        m.window_rect = {0, 0, cw, ch};
        return 0;
    }
    if (!ws.is(2, "state") || ws.n < 4)
        return MCIERR_UNRECOGNIZED_KEYWORD;
    if (ws.is(3, "hide") || ws.is(3, "minimize") || ws.is(3, "minimized")) {
        m.visible = false;
        dx_sdl_overlay_off();
        return 0;
    }
    m.visible = true;
    // At the end position there is no picture, so the last frame is shown: position 100 of 100
    // gives frame 99.
    decode_to(m.position < m.info.frames - 1 ? m.position : m.info.frames - 1);
    show_if_ready();
    return 0;
}

uint32_t setaudio(const words& ws)
{
    if (ws.is(2, "volume")) {
        int at = ws.find("to", 3);
        if (at < 0 || at + 1 >= ws.n)
            return MCIERR_MISSING_PARAMETER;
        int64_t v = number(ws.w[at + 1]);
        // Clamped, not refused: 1500 is stored as 1000. The on/off switch is separate, so "off"
        // followed by "on" returns to this volume.
        volume.store(int32_t(v < 0 ? 0 : v > VOLUME_MAX ? VOLUME_MAX : v));
    } else if (ws.find("off") >= 0) {
        sound_on.store(false);
    } else if (ws.find("on") >= 0) {
        sound_on.store(true);
    } else {
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    return 0;
}

// Changes only how numbers are read and reported, since positions are kept in frames. A set
// without a format is accepted and has no effect.
uint32_t set(const words& ws)
{
    int at = ws.find("format");
    if (at < 0 || at + 1 >= ws.n)
        return 0;
    if (ws.is(at + 1, "frames"))
        m.format = FORMAT_FRAMES;
    else if (ws.is(at + 1, "ms") || ws.is(at + 1, "milliseconds"))
        m.format = FORMAT_MS;
    else
        return MCIERR_BAD_TIME_FORMAT;
    return 0;
}

// A command on the open movie (word 1 is its alias).
uint32_t run(const words& ws, uint32_t buffer, uint32_t length, uint32_t window)
{
    if (ws.is(0, "close")) {
        close_movie();
        return 0;
    }
    if (ws.is(0, "play"))
        return play_words(ws, window);
    if (ws.is(0, "pause") || ws.is(0, "stop")) {
        if (m.state == PLAYING) {
            // Brings the position up to date, and lets a play that has just run out end as
            // successful; cut_play then finds no pending window to abort.
            advance();
            cut_play();
        }
        m.state = ws.is(0, "pause") ? PAUSED : STOPPED;
        return 0;
    }
    // Goes on to the end of the movie, not to an earlier "to", and without a notice, because the
    // pause has already ended that one as aborted.
    if (ws.is(0, "resume"))
        return m.state == PAUSED ? play(m.position, m.info.frames, false, false, window) : 0;
    if (ws.is(0, "seek"))
        return seek(ws);
    if (ws.is(0, "step"))
        return step(ws);
    if (ws.is(0, "set"))
        return set(ws);
    if (ws.is(0, "status"))
        return status(ws, buffer, length);
    if (ws.is(0, "where"))
        return where(ws, buffer, length);
    if (ws.is(0, "put"))
        return put(ws);
    if (ws.is(0, "window"))
        return window_command(ws);
    if (ws.is(0, "setaudio"))
        return setaudio(ws);
    if (ws.is(0, "realize") || ws.is(0, "update") || ws.is(0, "cue") || ws.is(0, "signal"))
        return 0;
    if (ws.is(0, "info")) {
        reply(buffer, length, "Video for Windows (Pellvane)");
        return 0;
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}

bool ends_with_avi(const char* name)
{
    size_t n = strlen(name);
    // The length test keeps the pointer from falling before the start of a short name.
    return n >= 4 && os_strcasecmp(name + n - 4, ".avi") == 0;
}

} // namespace

// Returns 1 when the command was for this device, with its outcome in *result, and 0 with *result
// untouched when it was not.
int mci_avi_string(const char* command, uint32_t buffer, uint32_t length, uint32_t window, uint32_t* result)
{
    if (!command)
        return 0;
    read_log_flag();
    // Local: a window procedure reached while the queue is delivered may send
    // a string of its own.
    words ws;
    split(command, &ws);
    if (ws.n < 2)
        return 0;
    const int text = int(COMMAND_CHARS);
    if (ws.n == 2 && ws.is(1, "avivideo") && ws.is(0, "open")) {
        if (settings_bool("display.skip_movies", 0)) {
            dx_log_once("MCI avivideo: [display] skip_movies: no movies");
            *result = MCIERR_INVALID_DEVICE_NAME;
            return 1;
        }
        m.device_open = true;
        mlog("\"%.*s\" -> 0 (thread %u)", text, command, w32_thread_id());
        *result = 0;
        return 1;
    }
    if (ws.n == 2 && ws.is(1, "avivideo") && ws.is(0, "close")) {
        close_movie();
        m.device_open = false;
        mlog("\"%.*s\" -> 0", text, command);
        *result = 0;
        return 1;
    }
    if (ws.n == 2 && ws.is(0, "close") && ws.is(1, "all")) {
        // Older notices go out first; the one for a play cut off by this close waits for the next
        // deliver.
        deliver();
        close_movie();
        m.device_open = false;
        *result = 0;
        return 1;
    }
    bool opening = ws.is(0, "open");
    // Taken when the command names avivideo, or when the device is open and the file ends in .avi.
    if (opening && !(m.device_open && ends_with_avi(ws.w[1])) && ws.find("avivideo") < 0)
        return 0;
    if (!opening && (!m.open || os_strcasecmp(ws.w[1], m.alias) != 0))
        return 0;
    deliver();
    uint32_t r;
    if (opening) {
        r = open_movie(ws);
    } else if (!m.open) {
        r = MCIERR_INVALID_DEVICE_NAME; // closed by a window procedure just now
    } else {
        // Before the command runs, so that a status or a play without "from" sees the position at
        // this moment.
        advance();
        r = run(ws, buffer, length, window);
    }
    mlog("\"%.*s\"%s -> %u", text, command, window ? " (callback)" : "", r);
    // Other commands are finished by now, so success is queued at once; a play sends its notice
    // when it ends. The notice goes out at a later command or idle step, after this call has
    // returned.
    if (r == 0 && !ws.is(0, "play") && ws.n > 2 && ws.find("notify", 0) >= 0 && window)
        enqueue(window, MCI_NOTIFY_SUCCESSFUL);
    *result = r;
    return 1;
}

// Steps the play first, so that a notice it raises is delivered in the same pass.
void mci_avi_idle()
{
    if (m.open)
        advance();
    deliver();
}

namespace {
// The message pump runs the idle step while the main thread waits.
struct movie_hooks {
    // Runs during static initialization, so no other code has to register the idle step.
    movie_hooks() { w32_set_movie_idle(mci_avi_idle); }
} movie_hooks_instance;
} // namespace

void mci_avi_reset()
{
    // Must come before m is cleared, or the decoder, the file and the buffers would be lost. The
    // aborted notice it may queue is dropped with the rest of m.
    close_movie();
    snd_mix_remove(movie_mix);
    // Also sets the log flag back to -1, so the environment is read again at the next command.
    m = movie{};
    volume.store(VOLUME_MAX);
    sound_on.store(true);
    frames_mixed.store(0);
}
