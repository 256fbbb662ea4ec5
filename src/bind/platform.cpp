// The platform library's hand-written modules: the display object's
// operations on their snapshots, and the game heap's front. The sound, mouse,
// sound-effect and Direct3D drawing rows join as those modules are built.
#include "bind/adapter.h"
#include "game/platform/pf_crt.h"
#include "game/platform/pf_display.h"
#include "game/platform/pf_heap.h"
#include "game/platform/pf_sound.h"
#include "game/platform/pf_sound_fx.h"

namespace {

// The heap's second word is a register of the game's caller: always 0 here.
uint64_t b_malloc(const uint32_t* w, int n)
{
    // The callbacks are made for this frame, so it has to stay pushed for as long as pf5_malloc
    // may use them.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = pf5_malloc(&cb, rt_arg(w, n, 0), 0);
    // The pop must match the push in size. The result is already in r, so nothing is read from the
    // frame afterwards.
    rt_frame_pop(bind::FRAME);
    return r;
}

// This follows the same order as b_malloc: push the frame, make the callbacks for it, run the heap
// function, pop the frame, then return what pf5_free answered.
uint64_t b_free(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = pf5_free(&cb, rt_arg(w, n, 0), 0);
    rt_frame_pop(bind::FRAME);
    return r;
}

// Naming the generated adapter as an rt_host_fn constant lets the table list it like the
// hand-written ones.
constexpr rt_host_fn b_crt_init_rtns = bind::gen<pf5_crt_init_rtns>;

} // namespace

// Pairs each game address with its host function. The rows give no argument count, and adapters
// fetch their words by index through rt_arg.
RT_BIND_TABLE(platform)
{
    // The display rows share one helper, which takes a snapshot of the record in word 0, runs the
    // operation on it and, for those that may change the record, writes it back.
    rt_bind(0x4b4418, b_display_lock, "display_lock");
    rt_bind(0x4b44e4, b_display_unlock, "display_unlock");
    rt_bind(0x4b4508, b_display_restore, "display_restore");
    rt_bind(0x4b454c, b_display_mode_count, "display_mode_count");
    // Although named as a plain load, this row also reads its value through the display snapshot.
    rt_bind(0x4b4554, b_display_field0, "load_dword");
    rt_bind(0x4b4558, b_display_set_mode, "display_set_mode_index");
    rt_bind(0x4b4d98, b_display_fill, "display_fill");
    rt_bind(0x4b5128, b_display_present, "display_present");
    rt_bind(0x4b5a10, b_display_height, "display_height");
    rt_bind(0x4b5a14, b_display_width, "display_width");

    rt_bind(0x4b9168, b_ds_play_at, "sound_play_3d");
    rt_bind(0x4b987c, b_ds_play, "dsbuf_play");
    rt_bind(0x4b9898, b_ds_stop, "dsbuf_stop");
    rt_bind(0x4b98cc, b_ds_relbuf, "dsbuf_release");
    rt_bind(0x4b98ec, b_ds_reldev, "dsound_release");
    rt_bind(0x4b9908, b_ds_primary, "dsound_primary");
    rt_bind(0x4b990c, b_ds_dup, "dsound_duplicate_buffer");
    rt_bind(0x4b992c, b_ds_lock, "dsbuf_lock");
    rt_bind(0x4b995c, b_ds_unlock, "dsbuf_unlock");
    rt_bind(0x4b9984, b_ds_setpos, "dsbuf_set_position");
    rt_bind(0x4b999c, b_ds_status, "dsbuf_get_status");
    rt_bind(0x4b99b4, b_ds_setvol, "dsbuf_set_volume");
    rt_bind(0x4b99cc, b_ds_getvol, "dsbuf_get_volume");
    rt_bind(0x4b99f8, b_ds_setpan, "dsbuf_set_pan");
    rt_bind(0x4b9a18, b_ds_setfreq, "dsbuf_set_frequency");
    rt_bind(0x4b9a30, b_ds_getfreq, "dsbuf_get_frequency");
    rt_bind(0x4b9a48, b_ds_field8, "dsound_field8");
    rt_bind(0x4ba76c, b_ds_sample_pan, "sample_set_pan");
    rt_bind(0x4ba890, b_ds_sample_pitch, "sample_set_pitch");
    rt_bind(0x4ba938, b_ds_sample_playing, "sample_is_playing");
    rt_bind(0x4bb9c4, b_sfx_start, "sfx_start");
    rt_bind(0x4bbaf8, b_sfx_apply, "sfx_slot_apply");
    rt_bind(0x4bbd80, b_sfx_req_play, "sfx_request_play");
    rt_bind(0x4bbd88, b_sfx_req_2, "sfx_request_2");
    rt_bind(0x4bbd90, b_sfx_req_volume, "sfx_request_volume");
    rt_bind(0x4bbda4, b_sfx_req_pan, "sfx_request_pan");
    rt_bind(0x4bbdb8, b_sfx_req_pitch, "sfx_request_pitch");
    rt_bind(0x4bc31c, b_sfx_slot_alloc, "sfx_slot_alloc");
    rt_bind(0x4bc5cc, b_sfx_stop_all, "sfx_stop_all");

    rt_bind(0x4bc7ea, b_crt_init_rtns, "crt_init_rtns");
    // The allocator pair belongs together: both functions run over the pf5 heap, so a block from
    // one is meant to be returned through the other.
    rt_bind(0x4bf680, b_malloc, "malloc");
    rt_bind(0x4bf76f, b_free, "free");
}
