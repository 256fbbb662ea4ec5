/*
 * Mixes the playing sound buffers and further mixer functions into one stereo stream of 16-bit
 * samples. SDL calls snd_mix on its audio thread; it adds each active slot into acc, lets the
 * extra mixers add theirs, then clamps the sums to the output. Other threads share snd_slots and
 * the mixer table with it and have to take snd_audio_lock to change them. snd_audio_open has to
 * succeed before anything is heard, and it tries the device once until snd_mix_reset.
 */
#include "host/media/snd_mix.h"

#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

snd_buffer* snd_slots[SND_SLOTS];
int32_t snd_master_volume;
snd_mix_fn snd_extra_mix;

namespace {

SDL_AudioDeviceID device;
bool attempted;
snd_mix_fn mixers[SND_MIXERS];
// Left and right sums in 32 bits, so that several loud sounds can pass the 16-bit range before the
// final clamp.
int32_t acc[SND_ACC_FRAMES * 2];

int log_on = -1;
uint64_t logged_frames;
int32_t fx_peak, out_peak, playing_max;

// Turns hundredths of a decibel into a linear factor: -2000 is -20 dB, so 0.1.
double db_factor(int32_t hundredths)
{
    return std::pow(10.0, double(hundredths) / 2000.0);
}

// One sample of a frame as a signed 16-bit value; past the store it is 0.
inline int32_t sample(std::span<const uint8_t> data, const snd_buffer* b, uint32_t frame, int right)
{
    // Mono data serves both sides from the same sample. With 16-bit stereo, the right sample of
    // frame 10 is at byte 42.
    uint64_t at = uint64_t(frame) * uint32_t(b->align) + uint64_t(right && b->channels == 2 ? b->bits / 8 : 0);
    if (b->bits == 8)
        return at < data.size() ? (int32_t(data[at]) - 128) * 256 : 0;
    if (at + 2 > data.size())
        return 0;
    return int16_t(le16(data.data() + at));
}

void mix_buffer(snd_buffer* b, int frames, double base)
{
    const snd_store* s = b->store;
    const std::span<const uint8_t> data = g_span(s->addr, s->len);
    if (data.empty())
        return;
    double g = base;
    if (b->volume < -9999)
        g = 0;
    else if (b->volume < 0)
        g *= db_factor(b->volume);
    // Pan only lowers the far side: -2000 leaves left as it is and takes right to a tenth.
    double lg = g, rg = g;
    if (b->pan < 0)
        rg = b->pan <= -10000 ? 0 : g * db_factor(b->pan);
    else if (b->pan > 0)
        lg = b->pan >= 10000 ? 0 : g * db_factor(-b->pan);
    // Source frames per output frame; a rate of half SND_RATE gives 0.5, and the positions between
    // frames are interpolated.
    double step = double(b->freq ? b->freq : b->rate) / SND_RATE;
    uint32_t n = s->len / uint32_t(b->align);
    int32_t* out = acc;
    for (int k = 0; k < frames; k++, out += 2) {
        if (b->pos >= n) {
            // A finished one-shot rewinds, so the next play starts over; looping keeps the
            // fraction, as 1000.5 of 1000 frames becomes 0.5.
            if (!b->looping) {
                b->playing = 0;
                b->pos = 0;
                return;
            }
            b->pos = std::fmod(b->pos, double(n));
        }
        uint32_t i = uint32_t(b->pos);
        double f = b->pos - i;
        // The last frame blends into the first when looping and into itself otherwise.
        uint32_t j = i + 1;
        if (j >= n)
            j = b->looping ? 0 : i;
        double l = (1 - f) * sample(data, b, i, 0) + f * sample(data, b, j, 0);
        double r = (1 - f) * sample(data, b, i, 1) + f * sample(data, b, j, 1);
        out[0] += int32_t(l * lg);
        out[1] += int32_t(r * rg);
        b->pos += step;
    }
}

void report(int frames)
{
    logged_frames += uint64_t(frames);
    if (logged_frames > 44099) {
        fprintf(stderr, "pellvane snd: effects playing %d, effects peak %d, output peak %d, master %d\n", playing_max,
                fx_peak, out_peak, snd_master_volume);
        logged_frames = 0;
        fx_peak = out_peak = playing_max = 0;
    }
}

} // namespace

void snd_mix(void*, uint8_t* stream, int len)
{
    if (log_on < 0)
        log_on = getenv("PELLVANE_SND_LOG") != nullptr;
    int frames = len > 0 ? len / 4 : 0;
    if (frames > SND_ACC_FRAMES)
        frames = SND_ACC_FRAMES;
    memset(acc, 0, size_t(frames) * 8);

    double m = snd_master_volume < -9999 ? 0 : snd_master_volume < 0 ? db_factor(snd_master_volume) : 1;
    // An effects gain of 256 is unity: 128 at full master volume gives 0.5.
    double base = qol_effects_gain() * m / 256;
    int playing = 0;
    for (snd_buffer* b : snd_slots) {
        // A store shorter than one frame would give mix_buffer a length of 0 to wrap by, and align
        // 0 a division by zero.
        if (!b || b->primary || !b->playing || !b->store || b->align == 0 || b->store->len < uint32_t(b->align))
            continue;
        playing++;
        mix_buffer(b, frames, base);
    }
    // Measured before the other mixers add to acc, so this peak covers the sound buffers alone.
    if (log_on) {
        playing_max = playing > playing_max ? playing : playing_max;
        for (int i = 0; i < frames * 2; i++)
            fx_peak = std::abs(acc[i]) > fx_peak ? std::abs(acc[i]) : fx_peak;
    }

    if (snd_extra_mix)
        snd_extra_mix(acc, frames);
    for (snd_mix_fn fn : mixers)
        if (fn)
            fn(acc, frames);

    int16_t* out = reinterpret_cast<int16_t*>(stream);
    for (int i = 0; i < frames * 2; i++) {
        int32_t v = acc[i] < -32768 ? -32768 : acc[i] > 32767 ? 32767 : acc[i];
        out[i] = int16_t(v);
        if (log_on && std::abs(v) > out_peak)
            out_peak = std::abs(v);
    }
    if (len > frames * 4)
        memset(stream + frames * 4, 0, size_t(len - frames * 4));
    if (log_on)
        report(frames);
}

void snd_mix_reset()
{
    // Closing first ends the callback, so the tables can be cleared without the lock. Records are
    // only forgotten here, not freed.
    snd_audio_close();
    attempted = false;
    for (snd_buffer*& b : snd_slots)
        b = nullptr;
    for (snd_mix_fn& m : mixers)
        m = nullptr;
    snd_extra_mix = nullptr;
    snd_master_volume = 0;
    log_on = -1;
    logged_frames = 0;
    fx_peak = out_peak = playing_max = 0;
}

int snd_audio_open()
{
    if (device)
        return 1;
    if (attempted)
        return 0;
    attempted = true;
    if (!settings_bool("audio.sound", 1))
        return 0;
    qol_effects_gain();
    qol_music_gain();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "kx5 host: SDL audio: %s (no sound)\n", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = SND_RATE;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = snd_mix;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        fprintf(stderr, "kx5 host: SDL audio device: %s (no sound)\n", SDL_GetError());
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return 1;
}

void snd_audio_close()
{
    if (device)
        SDL_CloseAudioDevice(device); // waits for a running callback
    device = 0;
}

namespace {
const int shutdown_registered = rt_register_shutdown(snd_audio_close);
} // namespace

uint32_t snd_audio_device()
{
    return device;
}

void snd_audio_lock()
{
    // Without a device no callback runs, so there is nothing to hold off.
    if (device)
        SDL_LockAudioDevice(device);
}

void snd_audio_unlock()
{
    if (device)
        SDL_UnlockAudioDevice(device);
}

// A function already in the table is not added twice and counts as success; -1 means that all
// slots are taken.
int snd_mix_add(snd_mix_fn fn)
{
    int result = -1;
    snd_audio_lock();
    for (snd_mix_fn m : mixers)
        if (m == fn)
            result = 0;
    for (int i = 0; i < SND_MIXERS && result < 0; i++)
        if (!mixers[i]) {
            mixers[i] = fn;
            result = 0;
        }
    snd_audio_unlock();
    return result;
}

// Once this returns, the callback no longer calls fn from the table, since the lock waits for a
// mix in progress.
void snd_mix_remove(snd_mix_fn fn)
{
    snd_audio_lock();
    for (snd_mix_fn& m : mixers)
        if (m == fn)
            m = nullptr;
    snd_audio_unlock();
}
