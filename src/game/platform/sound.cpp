/*
 * Opens DirectSound with its primary buffer and carries out the game's sound operations on it.
 * Start-up works on the guest's sound_device object, while the pf_ds functions work on a host-side
 * snapshot of it, taken by pf_sound_snapshot. They refuse a null buffer or device, convert the
 * game's pan, pitch and volume where needed, and call through the snapshot's function table
 * s_ds_be, whose entries call the guest's DirectSound routines. A snapshot is a copy, so a new one
 * is needed once the device, the primary buffer or the listener's range has changed.
 */
#include "game/platform/sound.h"

#include "game/engine/calls.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <cmath>

namespace {

// The game's thunk of DirectSoundCreate: a jump through the import slot.
struct jump_thunk : guest::record<jump_thunk, 6> {
    using record::record;
    auto opcode() const { return fields<uint8_t, 0, 2>(); }
    auto slot() const { return field<uint32_t, 2>(); }
};
constexpr jump_thunk CREATE_THUNK{0x4d18e4};
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t PRIMARY_FLAGS = 0xC1; // primary buffer, volume and pan control
// The start-up frame: the buffer description, the primary's format, its volume.
struct startup_frame : guest::record<startup_frame, 68> {
    using record::record;
    auto desc() const { return block<DSBUFFERDESC, 0>(); }
    auto format() const { return block<WAVEFORMATEX, 32>(); }
    auto volume() const { return field<int32_t, 64>(); }
};

// A guest call with one 4-byte out-value in a frame of its own.
template <typename F> uint32_t with_out(uint32_t* out, F f)
{
    // The guest routine cannot write through a host pointer, so the value passes through a word in
    // guest memory. It starts with the caller's value, which therefore survives a call that writes
    // nothing, and it must be read back before the frame is popped.
    const uint32_t at = rt_frame_push(4);
    const guest::ref<uint32_t> word(at);
    word = *out;
    const uint32_t r = f(at);
    *out = word;
    rt_frame_pop(4);
    return r;
}

uint32_t sb_play(uint32_t b, uint32_t flags) { return game_call(gf::IDirectSoundBuffer__Play, b, 0, 0, flags); }
uint32_t sb_stop(uint32_t b) { return game_call(gf::IDirectSoundBuffer__Stop, b); }
uint32_t sb_setpos(uint32_t b, uint32_t p) { return game_call(gf::IDirectSoundBuffer__SetCurrentPosition, b, p); }
uint32_t sb_release(uint32_t h)
{
    // One release entry serves both the device and the buffers; the handle is compared with the
    // live sound object to pick the right interface.
    return h == THE_SOUND.dsound() ? game_call(gf::IDirectSound__Release, h)
                                             : game_call(gf::IDirectSoundBuffer__Release, h);
}
uint32_t sb_lock(uint32_t b, uint32_t offset, uint32_t bytes, uint32_t p1, uint32_t l1, uint32_t p2, uint32_t l2,
                 uint32_t flags)
{
    return game_call(gf::IDirectSoundBuffer__Lock, b, offset, bytes, p1, l1, p2, l2, flags);
}
uint32_t sb_unlock(uint32_t b, uint32_t p1, uint32_t l1, uint32_t p2, uint32_t l2)
{
    return game_call(gf::IDirectSoundBuffer__Unlock, b, p1, l1, p2, l2);
}
uint32_t sb_status(uint32_t b, uint32_t* out)
{
    return with_out(out, [b](uint32_t at) { return game_call(gf::IDirectSoundBuffer__GetStatus, b, at); });
}
uint32_t sb_setvol(uint32_t b, int32_t v) { return game_call(gf::IDirectSoundBuffer__SetVolume, b, uint32_t(v)); }
uint32_t sb_getvol(uint32_t b, uint32_t* out)
{
    return with_out(out, [b](uint32_t at) { return game_call(gf::IDirectSoundBuffer__GetVolume, b, at); });
}
uint32_t sb_setpan(uint32_t b, int32_t p) { return game_call(gf::IDirectSoundBuffer__SetPan, b, uint32_t(p)); }
uint32_t sb_setfreq(uint32_t b, uint32_t f) { return game_call(gf::IDirectSoundBuffer__SetFrequency, b, f); }
// Here out is a guest address handed straight on, unlike the host pointers that sb_status and
// sb_getvol take.
uint32_t sb_getfreq(uint32_t b, uint32_t out) { return game_call(gf::IDirectSoundBuffer__GetFrequency, b, out); }
uint32_t sb_dup(uint32_t device, uint32_t source, uint32_t out)
{
    return game_call(gf::IDirectSound__DuplicateSoundBuffer, device, source, out);
}
uint32_t sb_sfx_start(uint32_t bank, uint32_t index, uint32_t key, uint32_t volume, uint32_t pan, uint32_t pitch)
{
    return game_call(gf::sfx_start, bank, index, key, volume, pan, pitch);
}

// Truncation toward zero into 32 bits, 0x80000000 for what does not fit
// (not a number included), as the processor's conversion gives.
int32_t trunc32(double v)
{
    // The lower bound is one below the smallest integer because -2147483648.5 still truncates to a
    // value that fits. The test is written as a negation so that a NaN, which fails both
    // comparisons, is caught too.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return int32_t(v);
}

int32_t div32(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    // Dividing the lowest integer by -1 overflows in C++; the unsigned negation wraps back to the
    // same value instead.
    if (b == -1)
        return int32_t(0u - uint32_t(a));
    return a / b;
}

// Multiplying as unsigned makes an overflow wrap, where a signed one would be undefined.
int32_t mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

} // namespace

// The entries are matched by position, so they must stay in the order of ds_be's members. The
// first is left null.
const ds_be s_ds_be = {nullptr,   sb_play,   sb_stop,   sb_setpos,  sb_release, sb_lock,   sb_unlock,   sb_status,
                       sb_setvol, sb_getvol, sb_setpan, sb_setfreq, sb_getfreq, sb_dup,    sb_sfx_start};

// Creates the device and then the primary buffer, sets its format and starts it. The first failing
// step returns its code, leaving what was already created in the object and the open mark unset by
// this call.
uint32_t init_direct_sound(const rt_callbacks* cb, uint32_t o)
{
    // The game reaches DirectSoundCreate through its thunk, a jump through the import slot.
    const sound_device object(o);
    const bool jump = CREATE_THUNK.opcode()[0] == 0xff && CREATE_THUNK.opcode()[1] == 0x25;
    const uint32_t create = jump ? CREATE_THUNK.slot().get() : CREATE_THUNK.address();
    // DirectSoundCreate writes the device pointer straight into the object's field; the first 0
    // asks for the default device.
    uint32_t r = en_call_at(cb, create, {0, object.dsound().address(), 0});
    if (r != 0)
        return r;
    const uint32_t device = object.dsound();
    if (device) {
        r = en_call(cb, gf::IDirectSound__SetCooperativeLevel, device, en_call(cb, gf::main_window_get),
                    DSSCL_PRIORITY);
        if (r != 0)
            return r;
    }
    // A call that succeeded but left no device still counts as a failure.
    if (!device)
        return DS_E_FAIL;
    const startup_frame f(cb->frame);
    const DSBUFFERDESC desc = f.desc();
    // Clearing the description leaves the buffer size and format pointer at 0, which DirectSound
    // demands for a primary buffer. Its format is set separately afterwards.
    g_fill(desc.address(), 0, DSBUFFERDESC::size);
    desc.dwSize() = DSBUFFERDESC::size;
    desc.dwFlags() = PRIMARY_FLAGS;
    r = en_call(cb, gf::IDirectSound__CreateSoundBuffer, device, desc.address(), object.buffer().address(), 0);
    if (r != 0)
        return r;
    const uint32_t primary = object.buffer();
    if (!primary)
        return DS_E_FAIL;
    // 16-bit stereo at 11025 a second.
    const WAVEFORMATEX format = f.format();
    format.wFormatTag() = 1;
    format.nChannels() = 2;
    format.nSamplesPerSec() = 11025;
    // The derived fields must agree with the others: a block is 2 channels of 2 bytes, 4 in all,
    // and 11025 blocks of 4 bytes make 44100 bytes a second.
    format.nAvgBytesPerSec() = 44100;
    format.nBlockAlign() = 4;
    format.wBitsPerSample() = 16;
    format.cbSize() = 0;
    r = en_call(cb, gf::IDirectSoundBuffer__SetFormat, primary, format.address());
    if (r != 0)
        return r;
    // This is the result the function returns; those of the volume calls after it are not looked
    // at.
    const uint32_t result = en_call(cb, gf::IDirectSoundBuffer__Play, primary, 0, 0, 1);
    object.word12() = 0;
    // A volume of -1 means none has been chosen yet, so the current one is taken over. DirectSound
    // counts from -10000 to 0, which becomes 0 to 100: -2500 gives -25 + 100 = 75.
    if (object.volume() == uint32_t(-1)) {
        en_call(cb, gf::IDirectSoundBuffer__GetVolume, primary, f.volume().address());
        object.volume() = uint32_t(div32(f.volume(), 100) + 100);
    }
    // A volume of 0 is DirectSound's loudest, meaning no attenuation.
    en_call(cb, gf::IDirectSoundBuffer__SetVolume, primary, 0);
    object.open() = 1;
    return result;
}

uint32_t sound_startup(const rt_callbacks* cb)
{
    const uint32_t r = en_call(cb, gf::dsound_init, PF_SOUND);
    // The level is set whether or not the device could be opened; the caller learns of a failure
    // from the result.
    sound_level = 3;
    return r;
}

uint32_t sound_get_level(const rt_callbacks*) { return uint32_t(sound_level.get()); }

uint32_t dsound_create_buffer(const rt_callbacks* cb, uint32_t o, uint32_t out, uint32_t bytes, uint32_t format,
                                  uint32_t flags)
{
    const uint32_t device = sound_device(o).dsound();
    if (!device)
        return DS_E_FAIL;
    const DSBUFFERDESC desc(cb->frame);
    desc.dwSize() = DSBUFFERDESC::size;
    desc.dwFlags() = flags;
    desc.dwBufferBytes() = bytes;
    // The frame is not cleared here, so the reserved word has to be set to 0 explicitly.
    desc.dwReserved() = 0;
    desc.lpwfxFormat() = format;
    return en_call(cb, gf::IDirectSound__CreateSoundBuffer, device, cb->frame, out, 0);
}

// A lost buffer is reported as success; other codes pass through unchanged.
uint32_t dserr_filter(const rt_callbacks*, uint32_t, uint32_t hr) { return hr == DSERR_BUFFERLOST ? 0 : hr; }

int32_t pf_ds_pan_value(int32_t pan)
{
    if (pan == 0)
        return 0;
    // The magnitude is taken as a double because the lowest integer has no positive counterpart in
    // 32 bits.
    const double s = std::fabs(double(pan));
    // Three straight pieces that meet at their ends, steeper towards the side: 64 gives 1000, 96
    // gives 2000 and 127 gives 9750. From 128 on the clamp holds the value at DirectSound's limit
    // of 10000.
    const double v = s <= 64 ? s * 125 * 0.125 : s <= 96 ? s * 125 * 0.25 - 1000 : s * 250 - 22000;
    int64_t r = !(v > -2147483649.0 && v < 2147483648.0) ? -10000 : int64_t(v);
    if (pan < 0)
        r = -r;
    return int32_t(std::clamp<int64_t>(r, -10000, 10000));
}

uint32_t pf_ds_pitch_value(const sound_snapshot* s, const sample_snapshot* m, int32_t pitch)
{
    // Only the upper end is limited here; a low or negative pitch is caught by the clamp of the
    // step below.
    pitch = std::min(pitch, 99);
    // The step is kept inside the table: both entries read are real ones, the
    // top step reading entry 0 as its upper neighbour's end.
    double step = double(m->span) * pitch * 0.01 + m->base_step;
    step = std::clamp(step, 0.0, double(PF_PITCH_ENTRIES - 1));
    // The table is read backwards, and g stops one short of the top step so that 23 - g stays a
    // valid index. There step - g is 1 and the interpolation gives hi exactly.
    const int32_t g = std::min(int32_t(step), int32_t(PF_PITCH_ENTRIES) - 2);
    const double lo = s->pitch[24 - g], hi = s->pitch[23 - g];
    // The frequency is the base scaled by entry 24 over the interpolated entry, so step 0 gives
    // the base itself. With span 25, base step 0 and pitch 50 the step is 12.5, halfway between
    // entries 12 and 11.
    const double f = double(m->base_frequency) * s->pitch[24] / ((hi - lo) * (step - g) + lo);
    return uint32_t(trunc32(f));
}

uint32_t pf_ds_tuned_frequency(const float* table, uint32_t rate, int32_t tuning)
{
    // Tuning 0 picks entry 24, the numerator's own entry, and so leaves the rate unchanged.
    const int32_t k = 24 - std::clamp(tuning, 0, int32_t(PF_PITCH_ENTRIES) - 1);
    const double f = double(table[24]) * double(rate) / double(table[k]);
    // A zero entry gives an infinity: treated as no number, frequency 0.
    if (!std::isfinite(f))
        return 0;
    // Beyond this range the conversion to 64 bits would be undefined. Within it, the low 32 bits
    // of the result are kept.
    if (!(f > -9.2e18 && f < 9.2e18))
        return 0;
    return uint32_t(int64_t(f));
}

uint32_t pf_ds_play(const sound_snapshot* s, uint32_t buffer, uint32_t flags)
{
    return buffer ? s->be->play(buffer, flags) : DS_E_FAIL;
}

uint32_t pf_ds_stop(const sound_snapshot* s, uint32_t buffer)
{
    if (!buffer)
        return DS_E_FAIL;
    const uint32_t r = s->be->stop(buffer);
    // Stopping leaves the play position where it was, so other buffers are rewound to start from
    // the beginning next time. The result is that of the stop, not of the rewind.
    if (buffer != s->primary)
        s->be->set_position(buffer, 0);
    return r;
}

uint32_t pf_ds_release_buffer(const sound_snapshot* s, uint32_t buffer)
{
    // The device is checked first, so without one even a null buffer gives DSERR_UNINITIALIZED.
    if (!s->device)
        return DSERR_UNINITIALIZED;
    return buffer ? s->be->release(buffer) : DS_E_FAIL;
}

uint32_t pf_ds_release_device(const sound_snapshot* s) { return s->device ? s->be->release(s->device) : DS_E_FAIL; }
uint32_t pf_ds_primary(const sound_snapshot* s) { return s->primary; }
uint32_t pf_ds_field8(const sound_snapshot* s) { return s->word8; }

uint32_t pf_ds_duplicate(const sound_snapshot* s, uint32_t out, uint32_t source)
{
    if (!source || !s->device)
        return DS_E_FAIL;
    return s->be->duplicate(s->device, source, out);
}

uint32_t pf_ds_lock(const sound_snapshot* s, uint32_t buffer, uint32_t bytes, uint32_t p1, uint32_t l1, uint32_t p2,
                    uint32_t l2)
{
    // The lock begins at offset 0, and p1 to l2 are the guest addresses that receive the two
    // regions and their lengths.
    return buffer ? s->be->lock(buffer, 0, bytes, p1, l1, p2, l2, 0) : DS_E_FAIL;
}

uint32_t pf_ds_unlock(const sound_snapshot* s, uint32_t buffer, uint32_t p1, uint32_t l1, uint32_t p2, uint32_t l2)
{
    return buffer ? s->be->unlock(buffer, p1, l1, p2, l2) : DS_E_FAIL;
}

uint32_t pf_ds_set_position(const sound_snapshot* s, uint32_t buffer, uint32_t position)
{
    return buffer ? s->be->set_position(buffer, position) : DS_E_FAIL;
}

uint32_t pf_ds_get_status(const sound_snapshot* s, uint32_t buffer, uint32_t* status)
{
    return buffer ? s->be->status(buffer, status) : DS_E_FAIL;
}

uint32_t pf_ds_set_volume(const sound_snapshot* s, uint32_t buffer, int32_t volume)
{
    return buffer ? s->be->set_volume(buffer, volume) : DS_E_FAIL;
}

uint32_t pf_ds_get_volume(const sound_snapshot* s, uint32_t buffer, uint32_t* volume)
{
    return buffer ? s->be->get_volume(buffer, volume) : DS_E_FAIL;
}

uint32_t pf_ds_set_pan(const sound_snapshot* s, uint32_t buffer, int32_t pan)
{
    if (!buffer)
        return DS_E_FAIL;
    // The pan is already in DirectSound's units here, unlike in pf_ds_sample_set_pan, which
    // converts it first. Negating as unsigned avoids overflow for the lowest integer.
    return s->be->set_pan(buffer, s->pan_reverse ? int32_t(0u - uint32_t(pan)) : pan);
}

uint32_t pf_ds_set_frequency(const sound_snapshot* s, uint32_t buffer, uint32_t frequency)
{
    return buffer ? s->be->set_frequency(buffer, frequency) : DS_E_FAIL;
}

uint32_t pf_ds_get_frequency(const sound_snapshot* s, uint32_t buffer, uint32_t out)
{
    return buffer ? s->be->get_frequency(buffer, out) : DS_E_FAIL;
}

uint32_t pf_ds_sample_set_pan(const sound_snapshot* s, const sample_snapshot* m, int32_t pan)
{
    if (!m->buffer)
        return DS_E_FAIL;
    const int32_t v = pf_ds_pan_value(pan);
    return s->be->set_pan(m->buffer, s->pan_reverse ? -v : v);
}

uint32_t pf_ds_sample_set_pitch(const sound_snapshot* s, const sample_snapshot* m, int32_t pitch)
{
    return m->buffer ? s->be->set_frequency(m->buffer, pf_ds_pitch_value(s, m, pitch)) : DS_E_FAIL;
}

uint32_t pf_ds_sample_is_playing(const sound_snapshot* s, const sample_snapshot* m, uint32_t* playing)
{
    // The status word carries several flags and only the playing bit is kept, so a looping sound's
    // 5 becomes 1. Without a buffer nothing is written and the caller's own value is masked, so it
    // must be initialised.
    const uint32_t r = m->buffer ? s->be->status(m->buffer, playing) : DS_E_FAIL;
    *playing &= 1;
    return r;
}

uint32_t pf_ds_play_at(const sound_snapshot* s, uint32_t bank, uint32_t index, uint32_t key, int32_t volume,
                       int32_t distance, int32_t lateral, uint32_t pitch)
{
    const int32_t range = s->range;
    // A sound farther than the range is treated as being at its edge, which gives level 0; it is
    // still started.
    const int32_t dc = std::min(distance, range);
    // An audible range of 0 would divide by zero: nothing is in range then.
    const int32_t level = div32(mul32(div32(mul32(volume, 127), 99), int32_t(uint32_t(range) - uint32_t(dc))), range);
    int32_t pan = 0;
    // At distance 0 there is no direction to work out and the division below would fail, so the
    // pan stays central.
    if (dc != 0) {
        if (std::fabs(double(dc)) >= std::fabs(double(lateral))) {
            const double r = double(lateral) / dc;
            // This is the arcsine of r, scaled so that a quarter turn is 127.5: r = 1 gives 127
            // and r = 0.5 gives 42. The test above keeps r within -1 to 1, so the square root is
            // never of a negative number.
            pan = trunc32(std::atan2(r, std::sqrt(1 - r * r)) * 255 / M_PI);
        } else {
            pan = div32(lateral, 5);
        }
    }
    return s->be->sfx_start(bank, index, key, uint32_t(level), uint32_t(pan), pitch);
}

void pf_sound_snapshot(sound_snapshot* s, uint32_t object)
{
    const sound_device o(object);
    s->device = o.dsound();
    s->primary = o.buffer();
    s->word8 = o.word8();
    s->pan_reverse = o.pan_reverse();
    s->be = &s_ds_be;
    for (uint32_t k = 0; k < PF_PITCH_ENTRIES; k++)
        s->pitch[k] = pitch_table[k];
    // The range comes from the global listener, not from the object passed in.
    s->range = THE_LISTENER.audible_range();
}

sample_snapshot pf_sample_snapshot(uint32_t sample)
{
    // The values fill sample_snapshot by position, so their order must follow its members.
    return {int32_t(sound_sample(sample).base_step()), int32_t(sound_sample(sample).span()), sound_sample(sample).frequency(),
            sound_sample(sample).buffer()};
}
