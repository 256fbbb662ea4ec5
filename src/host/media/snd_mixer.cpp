/*
 * Keeps the volume and mute state of the mixer lines and turns it into two gains, effects and
 * music, each from 0 (silent) to 256 (full). A static object hands the accessors to WINMM's mixer
 * and the gain functions to the settings during static initialisation. The setters store into
 * atomics and the gain functions compute from them afresh on each call, so neither side takes a
 * lock.
 */
#include "host/media/snd_mixer.h"

#include "host/runtime/settings.h"
#include "host/win32/winmm/win32_mm.h"

#include <atomic>
#include <cstdio>

namespace {

const char* const names[MIXER_LINES] = {"speakers", "wave", "cd"};

// Single words written by the game thread and read by the audio thread.
std::atomic<uint32_t> vol[MIXER_LINES][2] = {{0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}};
std::atomic<int32_t> mute[MIXER_LINES];

// Averages left and right into 0..256: 0xFFFF on both sides gives 131070 * 128 / 65535 = 256, and
// 0x8000 on both gives 128. The balance between the sides is lost.
int line_gain(int line)
{
    if (mute[line].load(std::memory_order_relaxed))
        return 0;
    uint32_t sum = vol[line][0].load(std::memory_order_relaxed) + vol[line][1].load(std::memory_order_relaxed);
    return int(sum * 128u / 65535u);
}

void log_change(int line, const char* what)
{
    if (!settings_bool("debug.mixer_log", 0))
        return;
    fprintf(stderr, "kx5 mixer: %s %s: volume %04x / %04x%s -> effects gain %d, music gain %d (of 256)\n",
            names[line], what, vol[line][0].load(), vol[line][1].load(), mute[line].load() ? " muted" : "",
            mixer_effects_gain(), mixer_music_gain());
}

} // namespace

void mixer_reset()
{
    for (int line = 0; line < MIXER_LINES; line++) {
        vol[line][0].store(0xFFFF);
        vol[line][1].store(0xFFFF);
        mute[line].store(0);
    }
}

uint32_t mixer_volume(int line, int channel)
{
    if (line < 0 || line >= MIXER_LINES)
        return 0;
    return vol[line][channel & 1].load(std::memory_order_relaxed);
}

int mixer_muted(int line)
{
    if (line < 0 || line >= MIXER_LINES)
        return 0;
    return mute[line].load(std::memory_order_relaxed);
}

void mixer_set_volume(int line, uint32_t left, uint32_t right)
{
    if (line < 0 || line >= MIXER_LINES)
        return;
    // Clamping here is what keeps line_gain at 256 or below.
    left = left > 0xFFFF ? 0xFFFF : left;
    right = right > 0xFFFF ? 0xFFFF : right;
    if (vol[line][0].load() == left && vol[line][1].load() == right)
        return;
    vol[line][0].store(left);
    vol[line][1].store(right);
    log_change(line, "volume");
}

void mixer_set_mute(int line, int on)
{
    if (line < 0 || line >= MIXER_LINES)
        return;
    // Made 0 or 1, so that muting with 1 and then with 5 counts as no change.
    on = on != 0;
    if (mute[line].load() == on)
        return;
    mute[line].store(on);
    log_change(line, "mute");
}

int mixer_effects_gain()
{
    if (mute[MIXER_WAVE].load(std::memory_order_relaxed))
        return 0;
    // The product is at most 65536, and the shift brings it back to 0..256: speakers at 128 and
    // wave at 256 give 128.
    return (line_gain(MIXER_SPEAKERS) * line_gain(MIXER_WAVE)) >> 8;
}

int mixer_music_gain()
{
    if (mute[MIXER_CD].load(std::memory_order_relaxed))
        return 0;
    return (line_gain(MIXER_SPEAKERS) * line_gain(MIXER_CD)) >> 8;
}

namespace {

// WINMM's mixer API sets the lines, and the settings' volumes take the gains.
const w32_mm_mixer winmm_mixer = {mixer_volume, mixer_muted, mixer_set_volume, mixer_set_mute};

struct snd_mixer_hooks {
    snd_mixer_hooks()
    {
        w32_mm_set_mixer(&winmm_mixer);
        settings_set_mixer_gains(mixer_effects_gain, mixer_music_gain);
    }
} snd_mixer_hooks_instance;

} // namespace
