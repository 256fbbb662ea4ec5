#include "host/media/cd_audio.h"

#include "host/media/cd_image.h"
#include "host/runtime/settings.h"
#include "host/media/snd_mix.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/winmm/win32_mm.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

cd_image* image;
bool initialised;
const char* status_text;
char status_buf[160];

// Changed under the audio device lock; game threads read them as single words.
std::atomic<int32_t> state;
std::atomic<uint32_t> position;
std::atomic<uint32_t> end_lba;
std::atomic<int32_t> finished;
std::atomic<uint32_t> volume{0xFFFFFFFF};
uint32_t loop_start;
int frame_in_sector;

// Under the frame clock (debug.frame_clock) a play moves on with that clock,
// 75 sectors a second from the reading at its start, and not with what the
// audio device has taken: so a track ends on the same frame of every run,
// and the game's reaction to its end with it. The mix then sounds the play
// from a cursor of its own.
constexpr uint64_t SECTORS_PER_SECOND = 75;
std::atomic<bool> by_clock;
uint64_t clock_from_us;
uint32_t clock_from_lba;
uint32_t mix_pos;

int32_t cache_start = -1;
int cache_count;
int16_t cache[CD_RUN * CD_SECTOR_SAMPLES];

uint64_t total_frames;
int log_frames;
int log_peak;
int log_flag = -1;

bool cached(uint32_t lba)
{
    return cache_count > 0 && int64_t(lba) >= cache_start && int64_t(lba) < int64_t(cache_start) + cache_count;
}

int track_at(uint32_t lba)
{
    return image ? cd_image_track_at(image, int32_t(lba)) : 1;
}

void reached_end(uint32_t pos)
{
    state.store(CD_STOPPED);
    finished.fetch_add(1);
    if (log_flag > 0)
        fprintf(stderr, "kx5 cd: play reached its end at LBA %u (track %d)\n", pos, track_at(pos ? pos - 1 : 0));
}

// Under the audio device lock: the play brought to the frame clock's time.
void follow_clock()
{
    if (!by_clock.load() || state.load() != CD_PLAYING)
        return;
    const uint64_t now = w32_frame_clock_peek_us();
    for (;;) {
        const uint64_t played = now > clock_from_us ? (now - clock_from_us) * SECTORS_PER_SECOND / 1000000 : 0;
        const uint32_t end = end_lba.load();
        if (uint64_t(clock_from_lba) + played < end) {
            position.store(clock_from_lba + uint32_t(played));
            return;
        }
        if (qol_loop_music() && loop_start < end) {
            // The microsecond at which the sector count reached the end.
            clock_from_us += (uint64_t(end - clock_from_lba) * 1000000 + SECTORS_PER_SECOND - 1) / SECTORS_PER_SECOND;
            clock_from_lba = loop_start;
            continue;
        }
        position.store(end);
        reached_end(end);
        return;
    }
}

// A reading of the player's state by the game: brought to the clock first.
template <class T> T read_followed(const std::atomic<T>& value)
{
    if (!by_clock.load())
        return value.load(std::memory_order_relaxed);
    snd_audio_lock();
    follow_clock();
    const T v = value.load();
    snd_audio_unlock();
    return v;
}

} // namespace

int cd_audio_log()
{
    if (log_flag < 0)
        log_flag = settings_bool("debug.cd_log", 0);
    return log_flag;
}

void cd_audio_reset()
{
    snd_audio_lock();
    if (snd_extra_mix == cd_audio_mix)
        snd_extra_mix = nullptr;
    snd_audio_unlock();
    if (image)
        cd_image_close(image);
    image = nullptr;
    initialised = false;
    status_text = nullptr;
    state.store(CD_STOPPED);
    position.store(0);
    end_lba.store(0);
    finished.store(0);
    volume.store(0xFFFFFFFF);
    loop_start = 0;
    frame_in_sector = 0;
    by_clock.store(false);
    clock_from_us = 0;
    clock_from_lba = 0;
    mix_pos = 0;
    cache_start = -1;
    cache_count = 0;
    total_frames = 0;
    log_frames = log_peak = 0;
    log_flag = -1;
}

cd_image* cd_audio_init(const char** status)
{
    if (!initialised) {
        initialised = true;
        int log = cd_audio_log();
        qol_loop_music(); // read now: the audio thread only reads the cached value
        by_clock.store(w32_frame_clock_on());
        char path[1024];
        const char* cue = nullptr;
        if (!snd_audio_open()) {
            status_text = "no audio device (KX5_NOSOUND=1 or SDL audio failed)";
        } else if (!(cue = cd_image_default_path(path, sizeof path))) {
            status_text = "no CD image (set KX5_CDIMAGE to the .cue)";
        } else {
            const char* error = nullptr;
            image = cd_image_open(cue, &error);
            if (image) {
                snd_audio_lock();
                snd_extra_mix = cd_audio_mix;
                snd_audio_unlock();
            } else {
                snprintf(status_buf, sizeof status_buf, "%s", error ? error : "cannot open the .cue");
                status_text = status_buf;
            }
        }
        if (cue && (log || !image))
            fprintf(stderr, "kx5 cd: %s: %s\n", cue, image ? "opened" : status_text);
        else if (!image)
            fprintf(stderr, "kx5 cd: %s\n", status_text);
        if (log && image)
            fprintf(stderr, "kx5 cd: %d tracks, %u sectors\n", cd_image_tracks(image),
                    unsigned(cd_image_end_lba(image)));
    }
    if (status)
        *status = status_text;
    return image;
}

void cd_audio_play(uint32_t from, uint32_t to)
{
    snd_audio_lock();
    if (to != end_lba.load() || from < loop_start || from >= to)
        loop_start = from;
    position.store(from);
    end_lba.store(to);
    frame_in_sector = 0;
    clock_from_us = w32_frame_clock_peek_us();
    clock_from_lba = mix_pos = from;
    state.store(from < to ? CD_PLAYING : CD_STOPPED);
    snd_audio_unlock();
}

void cd_audio_stop()
{
    snd_audio_lock();
    follow_clock();
    state.store(CD_STOPPED);
    snd_audio_unlock();
}

void cd_audio_pause()
{
    snd_audio_lock();
    follow_clock();
    if (state.load() == CD_PLAYING)
        state.store(CD_PAUSED);
    snd_audio_unlock();
}

void cd_audio_resume()
{
    snd_audio_lock();
    if (state.load() == CD_PAUSED && position.load() < end_lba.load()) {
        state.store(CD_PLAYING);
        clock_from_us = w32_frame_clock_peek_us();
        clock_from_lba = mix_pos = position.load();
    }
    snd_audio_unlock();
}

void cd_audio_seek(uint32_t lba)
{
    snd_audio_lock();
    position.store(lba);
    mix_pos = lba;
    frame_in_sector = 0;
    state.store(CD_STOPPED);
    snd_audio_unlock();
}

int cd_audio_state()
{
    return read_followed(state);
}

uint32_t cd_audio_pos()
{
    return read_followed(position);
}

uint32_t cd_audio_end()
{
    return end_lba.load(std::memory_order_relaxed);
}

int cd_audio_finished()
{
    return read_followed(finished);
}

void cd_audio_set_volume(uint32_t v)
{
    if (cd_audio_log() && v != volume.load())
        fprintf(stderr, "kx5 cd: volume %08x\n", v);
    volume.store(v, std::memory_order_relaxed);
}

uint32_t cd_audio_get_volume()
{
    return volume.load(std::memory_order_relaxed);
}

namespace {

// One line of the CD log for what was mixed since the last line.
void log_mixed(uint32_t pos, uint32_t v)
{
    int t = track_at(pos);
    uint32_t since = pos - uint32_t(cd_image_track_lba(image, t));
    if (int64_t(pos) < int64_t(cd_image_track_lba(image, t)))
        since = 0;
    fprintf(stderr, "kx5 cd: mixed %llu frames, track %d at %u:%02u, peak %d over the last %d ms, volume %08x\n",
            (unsigned long long)total_frames, t, since / 4500, since / 75 % 60, log_peak, log_frames * 10 / 441, v);
    log_frames = 0;
    log_peak = 0;
}

} // namespace

void cd_audio_mix(int32_t* acc, int frames)
{
    follow_clock();
    if (state.load(std::memory_order_relaxed) != CD_PLAYING || !image) {
        // A play that ended before a second was mixed (under the frame clock
        // a fast machine ends it in a fraction of one) still gets its line.
        if (log_flag > 0 && log_frames > 0 && image) {
            const uint32_t at = by_clock.load() ? mix_pos : position.load(std::memory_order_relaxed);
            log_mixed(at ? at - 1 : 0, volume.load(std::memory_order_relaxed));
        }
        return;
    }
    const bool clocked = by_clock.load();
    bool log = log_flag > 0;
    int64_t g = qol_music_gain();
    uint32_t v = volume.load(std::memory_order_relaxed);
    int64_t lg = g * (v & 0xFFFF) / 256, rg = g * (v >> 16) / 256;
    uint32_t pos = clocked ? mix_pos : position.load(std::memory_order_relaxed);
    uint32_t end = end_lba.load(std::memory_order_relaxed);
    int mixed = 0;
    while (mixed < frames) {
        if (pos >= end) {
            // An empty loop range would never mix a frame; it ends like a play without the loop.
            if (qol_loop_music() && loop_start < end) {
                pos = loop_start;
                frame_in_sector = 0;
                if (log)
                    fprintf(stderr, "kx5 cd: loop_music: play [%u, %u) starts again\n", loop_start, end);
                continue;
            }
            if (!clocked) // under the clock the clock ends the play
                reached_end(pos);
            break;
        }
        if (!cached(pos)) {
            uint32_t run = end - pos < uint32_t(CD_RUN) ? end - pos : uint32_t(CD_RUN);
            cd_image_read(image, int32_t(pos), int(run), cache);
            cache_start = int32_t(pos);
            cache_count = int(run);
        }
        int n = frames - mixed;
        if (n > CD_SECTOR_FRAMES - frame_in_sector)
            n = CD_SECTOR_FRAMES - frame_in_sector;
        const int16_t* s = cache + size_t(pos - uint32_t(cache_start)) * CD_SECTOR_SAMPLES + frame_in_sector * 2;
        int32_t* out = acc + size_t(mixed) * 2;
        for (int k = 0; k < n; k++) {
            int32_t l = int32_t(s[2 * k] * lg / 65535);
            int32_t r = int32_t(s[2 * k + 1] * rg / 65535);
            out[2 * k] += l;
            out[2 * k + 1] += r;
            int peak = abs(l) > abs(r) ? abs(l) : abs(r);
            log_peak = peak > log_peak ? peak : log_peak;
        }
        mixed += n;
        frame_in_sector += n;
        if (frame_in_sector == CD_SECTOR_FRAMES) {
            frame_in_sector = 0;
            pos++;
        }
    }
    if (clocked)
        mix_pos = pos;
    else
        position.store(pos, std::memory_order_relaxed);
    total_frames += uint64_t(mixed);
    if (!log)
        return;
    log_frames += mixed;
    if (log_frames >= 44100)
        log_mixed(pos, v);
}

namespace {

// WINMM's aux device is the CD player's volume.
struct cd_audio_hooks {
    cd_audio_hooks() { w32_mm_set_cd_volume(cd_audio_get_volume, cd_audio_set_volume); }
} cd_audio_hooks_instance;

} // namespace
