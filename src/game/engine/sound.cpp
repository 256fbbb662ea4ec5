/*
 * Shuts the sound device object down and turns linear volumes into hundredths of a decibel. Both
 * dsound_device_dtor and dsound_close set the buffer's volume, stop and release the buffer, then
 * release the DirectSound object and zero its word. They act only while the open word is nonzero,
 * so whichever runs second does nothing. The audio-settings constructor at the end fills a volume
 * set and applies it.
 */
#include "game/engine/sound.h"

#include "game/engine/calls.h"
#include "game/engine/clock.h"
#include "game/engine/audio_record.h"
#include "host/runtime/game_functions.h"

#include <cmath>

namespace {

constexpr uint32_t M_RELEASE = 8, M_SET_POSITION = 52, M_SET_VOLUME = 60, M_STOP = 72;

// A COM method of a guest object, through its method table.
uint32_t method(const rt_callbacks* cb, uint32_t object, uint32_t offset, std::initializer_list<uint32_t> more = {})
{
    uint32_t words[4] = {object};
    int n = 1;
    for (uint32_t w : more)
        if (n < 4)
            words[n++] = w;
    return uint32_t(cb->call(cb->user, com_method(object, offset), words, n));
}

uint32_t scaled(sound_device o, uint32_t k)
{
    const uint32_t v = o.volume();
    const volume_scale s{k};
    return v ? dsound_volume_mb(v, s.factor().address(), s.weight().address(), s.floor().address())
             : uint32_t(EN_DSBVOLUME_MIN);
}

void stop_release(const rt_callbacks* cb, sound_device o, int report)
{
    const uint32_t s = o.buffer();
    if (!s)
        return;
    method(cb, s, M_STOP);
    if (o.buffer() != s) {
        const uint32_t r = method(cb, s, M_SET_POSITION, {0});
        if (report)
            en_call(cb, gf::dserr_filter, o.address(), r);
    }
    if (o.dsound() && o.buffer())
        method(cb, o.buffer(), M_RELEASE);
    o.buffer() = 0;
}

} // namespace

uint32_t dsound_volume_mb(uint32_t v, uint32_t k1, uint32_t k2, uint32_t k3)
{
    if (v == 0)
        return uint32_t(EN_DSBVOLUME_MIN);
    // The three doubles of a volume scale: factor, weight and floor.
    const double x = std::log(double(int32_t(v)) * guest::ref<double>{k1}) * guest::ref<double>{k2};
    // A result at or below the floor becomes full silence. With factor 0.001, weight 1000 and
    // floor -5000, a volume of 500 gives about -693, while 1 gives about -6908 and so -10000. A
    // volume with its top bit set counts as negative; with a positive factor its logarithm is not
    // a number, fails the compare and also gives -10000.
    const double y = x > guest::ref<double>{k3} ? x : -10000.0;
    return en_double_to_i32(y);
}

uint32_t dsound_device_dtor(const rt_callbacks* cb, uint32_t object)
{
    const sound_device o{object};
    if (o.open() == 0)
        return object;
    if (o.buffer())
        en_call(cb, gf::dsbuf_set_volume, object, o.buffer().get(), scaled(o, EN_DTOR_SCALE));
    stop_release(cb, o, 1);
    if (o.dsound())
        method(cb, o.dsound(), M_RELEASE);
    o.open() = 0;
    o.dsound() = 0;
    return object;
}

uint32_t dsound_close(const rt_callbacks* cb, uint32_t object)
{
    const sound_device o{object};
    if (o.open() == 0)
        return 0;
    if (o.buffer()) {
        const uint32_t m = scaled(o, EN_CLOSE_SCALE);
        if (const uint32_t s = o.buffer()) {
            const uint32_t r = method(cb, s, M_SET_VOLUME, {m});
            en_call(cb, gf::dserr_filter, object, r);
        }
    }
    // The buffer belongs to the DirectSound object, so it goes first.
    stop_release(cb, o, 0);
    const uint32_t ds = o.dsound();
    // The caller gets Release's own result, or EN_E_FAIL when there was no object to release.
    const uint32_t result = ds ? method(cb, ds, M_RELEASE) : EN_E_FAIL;
    o.open() = 0;
    o.dsound() = 0;
    return result;
}

uint32_t audio_settings_ctor(const rt_callbacks* cb, uint32_t o)
{
    en_call(cb, gf::overlay_draw, 29);
    const volume_set v = audio_record(o).dialog_set();
    // The set has to be filled before audio_apply_volume is called on the record.
    v.cd() = 39321;
    v.treble() = 0;
    v.bass() = v.treble();
    v.wave() = 58982;
    en_call(cb, gf::audio_apply_volume, o, 2);
    return en_call(cb, gf::audio_read_sliders, o);
}
