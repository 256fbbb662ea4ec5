// The sound object's wrappers: the dsbuf and dsound ones work on a snapshot
// of the sound object in word 0, the sample ones on the game's one sound
// object and the bank sample in word 0; the readers write their answer to the
// guest word named.
#include "bind/platform/library.h"
#include "host/runtime/guest_mem.h"

namespace {

// Takes the snapshot anew for each call and runs op on it at once. The snapshot is a local, so op
// must not keep the pointer. Op may be a lambda or a plain function such as pf_ds_primary.
template <typename Op> uint32_t on(const uint32_t* w, int n, Op op)
{
    sound_snapshot s;
    pf_sound_snapshot(&s, rt_arg(w, n, 0));
    return op(&s);
}

// The counterpart of on for calls whose word 0 is a sample: the sound object comes from the fixed
// PF_SOUND instead.
template <typename Op> uint32_t on_game(Op op)
{
    sound_snapshot s;
    pf_sound_snapshot(&s, PF_SOUND);
    return op(&s);
}

} // namespace

uint64_t b_ds_play(const uint32_t* w, int n)
{
    // Capturing w and n by reference holds here and below because on runs the lambda before it
    // returns.
    return on(w, n, [&](const sound_snapshot* s) { return pf_ds_play(s, rt_arg(w, n, 1), rt_arg(w, n, 2)); });
}

uint64_t b_ds_stop(const uint32_t* w, int n)
{
    return on(w, n, [&](const sound_snapshot* s) { return pf_ds_stop(s, rt_arg(w, n, 1)); });
}

uint64_t b_ds_relbuf(const uint32_t* w, int n)
{
    return on(w, n, [&](const sound_snapshot* s) { return pf_ds_release_buffer(s, rt_arg(w, n, 1)); });
}

// These three need nothing beyond the sound object, so the library function itself serves as the
// op.
uint64_t b_ds_reldev(const uint32_t* w, int n) { return on(w, n, pf_ds_release_device); }
uint64_t b_ds_primary(const uint32_t* w, int n) { return on(w, n, pf_ds_primary); }
uint64_t b_ds_field8(const uint32_t* w, int n) { return on(w, n, pf_ds_field8); }

uint64_t b_ds_dup(const uint32_t* w, int n)
{
    return on(w, n, [&](const sound_snapshot* s) { return pf_ds_duplicate(s, rt_arg(w, n, 1), rt_arg(w, n, 2)); });
}

uint64_t b_ds_lock(const uint32_t* w, int n)
{
    return on(w, n, [&](const sound_snapshot* s) {
        // Words 1 to 6 are handed on as they came; no host temporaries stand in for the guest's
        // out-parameters here, unlike in b_ds_status.
        return pf_ds_lock(s, rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3), rt_arg(w, n, 4), rt_arg(w, n, 5),
                          rt_arg(w, n, 6));
    });
}

uint64_t b_ds_unlock(const uint32_t* w, int n)
{
    return on(w, n, [&](const sound_snapshot* s) {
        return pf_ds_unlock(s, rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3), rt_arg(w, n, 4), rt_arg(w, n, 5));
    });
}

uint64_t b_ds_setpos(const uint32_t* w, int n)
{
    return on(w, n,
              [&](const sound_snapshot* s) { return pf_ds_set_position(s, rt_arg(w, n, 1), rt_arg(w, n, 2)); });
}

uint64_t b_ds_status(const uint32_t* w, int n)
{
    const uint32_t buffer = rt_arg(w, n, 1), out = rt_arg(w, n, 2);
    // Seeded with the guest's present value, so if the call leaves status alone the write below
    // puts back what was there. With a zero out address nothing is read.
    uint32_t status = out ? guest::ref<uint32_t>(out).get() : 0;
    const uint32_t r = on(w, n, [&](const sound_snapshot* s) { return pf_ds_get_status(s, buffer, &status); });
    // The write depends on the two addresses and not on r: a zero buffer leaves the guest word
    // unchanged even when out is given.
    if (out && buffer)
        guest::ref<uint32_t>{out} = status;
    return r;
}

uint64_t b_ds_setvol(const uint32_t* w, int n)
{
    return on(w, n, [&](const sound_snapshot* s) {
        // DirectSound volumes are attenuations of zero or below, so the word must become signed:
        // 0xFFFFFC18 is passed as -1000.
        return pf_ds_set_volume(s, rt_arg(w, n, 1), int32_t(rt_arg(w, n, 2)));
    });
}

uint64_t b_ds_getvol(const uint32_t* w, int n)
{
    const uint32_t buffer = rt_arg(w, n, 1), out = rt_arg(w, n, 2);
    // Starts from 0 and not from the guest's word as status does, so a call that sets nothing
    // makes the guest read 0, given nonzero out and buffer addresses.
    uint32_t volume = 0;
    const uint32_t r = on(w, n, [&](const sound_snapshot* s) { return pf_ds_get_volume(s, buffer, &volume); });
    if (out && buffer)
        guest::ref<uint32_t>{out} = volume;
    return r;
}

uint64_t b_ds_setpan(const uint32_t* w, int n)
{
    // Pan is signed too, since DirectSound uses negative values for the left; the frequency below
    // stays unsigned.
    return on(w, n,
              [&](const sound_snapshot* s) { return pf_ds_set_pan(s, rt_arg(w, n, 1), int32_t(rt_arg(w, n, 2))); });
}

uint64_t b_ds_setfreq(const uint32_t* w, int n)
{
    return on(w, n,
              [&](const sound_snapshot* s) { return pf_ds_set_frequency(s, rt_arg(w, n, 1), rt_arg(w, n, 2)); });
}

uint64_t b_ds_getfreq(const uint32_t* w, int n)
{
    // The guest's out word goes to the library function itself, so this adapter neither seeds nor
    // writes back a value, in contrast to b_ds_getvol.
    return on(w, n,
              [&](const sound_snapshot* s) { return pf_ds_get_frequency(s, rt_arg(w, n, 1), rt_arg(w, n, 2)); });
}

uint64_t b_ds_sample_pan(const uint32_t* w, int n)
{
    // The sample is copied before on_game snapshots the sound object, and the local copy stays
    // alive until the call returns.
    const sample_snapshot m = pf_sample_snapshot(rt_arg(w, n, 0));
    return on_game([&](const sound_snapshot* s) { return pf_ds_sample_set_pan(s, &m, int32_t(rt_arg(w, n, 1))); });
}

uint64_t b_ds_sample_pitch(const uint32_t* w, int n)
{
    const sample_snapshot m = pf_sample_snapshot(rt_arg(w, n, 0));
    return on_game([&](const sound_snapshot* s) { return pf_ds_sample_set_pitch(s, &m, int32_t(rt_arg(w, n, 1))); });
}

uint64_t b_ds_sample_playing(const uint32_t* w, int n)
{
    const sample_snapshot m = pf_sample_snapshot(rt_arg(w, n, 0));
    const uint32_t out = rt_arg(w, n, 1);
    // Seeded from the guest for the same reason as in b_ds_status.
    uint32_t playing = out ? guest::ref<uint32_t>(out).get() : 0;
    const uint32_t r = on_game([&](const sound_snapshot* s) { return pf_ds_sample_is_playing(s, &m, &playing); });
    // No buffer word exists here, so the out address alone decides the write, whatever r says.
    if (out)
        guest::ref<uint32_t>{out} = playing;
    return r;
}
