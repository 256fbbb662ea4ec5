// The platform library's table: the display object's operations on their
// snapshots, the mouse, the Direct3D drawing, the sound and sound-effect
// wrappers and the game heap's front. The adapters that take a record from
// word 0 are in the files beside this one, by subsystem.
#include "bind/platform/library.h"
#include "game/platform/heap.h"
#include "game/platform/runtime.h"
#include "game/platform/sound_effects.h"

namespace {

// The heap's second word is a register of the game's caller: always 0 here.
uint64_t b_malloc(const uint32_t* w, int n)
{
    // The frame is pushed first because the callbacks are built for its address, and the pop must
    // give back the same bind::FRAME. Nothing returns between the two, so the guest stack is level
    // again when the block's address goes back to the caller.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = game_malloc(&cb, rt_arg(w, n, 0), 0);
    rt_frame_pop(bind::FRAME);
    return r;
}

// Works as b_malloc does, with word 0 naming the block to release. The result of game_free is kept
// in a local so that the frame can be popped after the call and before the return.
uint64_t b_free(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = game_free(&cb, rt_arg(w, n, 0), 0);
    rt_frame_pop(bind::FRAME);
    return r;
}

// No record or out-parameter is involved, so bind::gen makes the adapter and the table takes it as
// a plain rt_host_fn, like the hand-written ones.
constexpr rt_host_fn b_crt_init_rtns = bind::gen<run_crt_initialisers>;

} // namespace

// Each row ties a guest address to its host adapter and a name. Rows ascend within a group but the
// groups do not follow one another by address: the display group starts at 0x4b4418 and the mouse
// group after it at 0x4b2820.
RT_BIND_TABLE(platform)
{
    rt_bind(0x4b4418, b_display_lock, "display_lock");
    rt_bind(0x4b44e4, b_display_unlock, "display_unlock");
    rt_bind(0x4b4508, b_display_restore, "display_restore");
    rt_bind(0x4b454c, b_display_mode_count, "display_mode_count");
    // The row's name describes a bare load of a dword, while the adapter behind it belongs to the
    // display group; look for it under b_display_field0.
    rt_bind(0x4b4554, b_display_field0, "load_dword");
    rt_bind(0x4b4558, b_display_set_mode, "display_set_mode_index");
    rt_bind(0x4b4d98, b_display_fill, "display_fill");
    rt_bind(0x4b5128, b_display_present, "display_present");
    rt_bind(0x4b5a10, b_display_height, "display_height");
    rt_bind(0x4b5a14, b_display_width, "display_width");

    rt_bind(0x4b2820, b_mouse_init, "mouse_init");
    rt_bind(0x4b295c, b_mouse_reread, "mouse_reread_swap");
    rt_bind(0x4b29e0, b_mouse_poll, "mouse_poll");
    rt_bind(0x4b2ad4, b_mouse_cclient, "mouse_cursor_client");
    rt_bind(0x4b2b00, b_mouse_centered, "mouse_get_centered_pos");
    rt_bind(0x4b2b78, b_mouse_ref_w, "mouse_ref_w");
    rt_bind(0x4b2b7c, b_mouse_ref_h, "mouse_ref_h");
    rt_bind(0x4b2b80, b_mouse_x, "mouse_x");
    rt_bind(0x4b2b84, b_mouse_right, "mouse_axis_right");
    rt_bind(0x4b2bdc, b_mouse_left, "mouse_axis_left");
    rt_bind(0x4b2c40, b_mouse_y, "mouse_y");
    rt_bind(0x4b2c44, b_mouse_down, "mouse_axis_down");
    rt_bind(0x4b2c9c, b_mouse_up, "mouse_axis_up");
    rt_bind(0x4b2d00, b_mouse_setpt, "mouse_set_cursor_pt");
    rt_bind(0x4b2d60, b_mouse_set, "mouse_set_cursor");
    rt_bind(0x4b2db8, b_mouse_setx, "mouse_set_cursor_x");
    rt_bind(0x4b2e48, b_mouse_sety, "mouse_set_cursor_y");
    rt_bind(0x4b2ed8, b_mouse_buttons, "mouse_buttons");
    rt_bind(0x4b2edc, b_mouse_bits, "mouse_bits");
    // The two button tests need no record, so bind::call runs them under a mouse_scope: its
    // context() supplies the mouse_ctx and its destructor pops the frame afterwards.
    rt_bind(0x4b2ee0, bind::call<pf_mouse_primary_down, mouse_scope>, "mouse_primary_down");
    rt_bind(0x4b2f00, bind::call<pf_mouse_secondary_down, mouse_scope>, "mouse_secondary_down");

    rt_bind(0x4b611c, b_d3d_filter, "d3d_set_filter");
    rt_bind(0x4b617c, b_d3d_blend, "d3d_set_blend");
    rt_bind(0x4b6780, b_d3d_ot, "d3d_draw_ot");
    rt_bind(0x4b67d0, b_d3d_prim, "d3d_draw_prim");

    // This call works on the game's one sound object, snapshotted by game_sound_scope for each
    // call, so no word has to name the object.
    rt_bind(0x4b9168, bind::call<pf_ds_play_at, game_sound_scope>, "sound_play_3d");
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
    // From here word 0 is a bank sample and no longer the sound object, which these three adapters
    // take from PF_SOUND themselves.
    rt_bind(0x4ba76c, b_ds_sample_pan, "sample_set_pan");
    rt_bind(0x4ba890, b_ds_sample_pitch, "sample_set_pitch");
    rt_bind(0x4ba938, b_ds_sample_playing, "sample_is_playing");
    rt_bind(0x4bb9c4, bind::call<sfx_start>, "sfx_start");
    rt_bind(0x4bbaf8, bind::call<sfx_slot_apply>, "sfx_slot_apply");
    // The request adapters change a host copy of the slot and must write it back, which is why
    // they are hand-written while sfx_start and sfx_slot_apply go straight through bind::call.
    rt_bind(0x4bbd80, b_sfx_req_play, "sfx_request_play");
    rt_bind(0x4bbd88, b_sfx_req_2, "sfx_request_2");
    rt_bind(0x4bbd90, b_sfx_req_volume, "sfx_request_volume");
    rt_bind(0x4bbda4, b_sfx_req_pan, "sfx_request_pan");
    rt_bind(0x4bbdb8, b_sfx_req_pitch, "sfx_request_pitch");
    rt_bind(0x4bc31c, bind::call<sfx_slot_alloc>, "sfx_slot_alloc");
    rt_bind(0x4bc5cc, bind::call<stop_all_sfx>, "sfx_stop_all");

    rt_bind(0x4bc7ea, b_crt_init_rtns, "crt_init_rtns");
    // Both heap entries are redirected together, so a block the guest gets through this address is
    // released through game_free at the next row.
    rt_bind(0x4bf680, b_malloc, "malloc");
    rt_bind(0x4bf76f, b_free, "free");
}
