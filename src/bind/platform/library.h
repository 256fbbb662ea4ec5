// The platform library's adapters that do more than hand words on: each takes
// a record of the game's from word 0 (the display, mouse or sound object, a
// bank sample, an effect slot) into a host copy, and some write results to
// guest out-parameters or the record. Also the scopes of the library's rows.
#pragma once
#include "bind/adapter.h"
#include "game/platform/mouse.h"
#include "game/platform/sound.h"

// A mouse operation's frame, which doubles as its scratch block, and the
// button words read into the operation's context; the frame goes when the
// operation ends, however it ends.
struct mouse_scope {
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    mouse_ctx c = pf_mouse_ctx(&cb, frame);
    mouse_scope() = default;
    ~mouse_scope() { rt_frame_pop(bind::FRAME); }
    mouse_scope(const mouse_scope&) = delete;
    mouse_scope& operator=(const mouse_scope&) = delete;
    mouse_ctx* context() { return &c; }
};

// The game's one sound object, fresh for the call.
struct game_sound_scope {
    sound_snapshot s;
    game_sound_scope() { pf_sound_snapshot(&s, PF_SOUND); }
    const sound_snapshot* context() const { return &s; }
};

uint64_t b_display_lock(const uint32_t* w, int n);
uint64_t b_display_unlock(const uint32_t* w, int n);
uint64_t b_display_restore(const uint32_t* w, int n);
uint64_t b_display_mode_count(const uint32_t* w, int n);
uint64_t b_display_field0(const uint32_t* w, int n);
uint64_t b_display_set_mode(const uint32_t* w, int n);
uint64_t b_display_fill(const uint32_t* w, int n);
uint64_t b_display_present(const uint32_t* w, int n);
uint64_t b_display_height(const uint32_t* w, int n);
uint64_t b_display_width(const uint32_t* w, int n);

uint64_t b_mouse_init(const uint32_t* w, int n);
uint64_t b_mouse_reread(const uint32_t* w, int n);
uint64_t b_mouse_poll(const uint32_t* w, int n);
uint64_t b_mouse_cclient(const uint32_t* w, int n);
uint64_t b_mouse_centered(const uint32_t* w, int n);
uint64_t b_mouse_ref_w(const uint32_t* w, int n);
uint64_t b_mouse_ref_h(const uint32_t* w, int n);
uint64_t b_mouse_x(const uint32_t* w, int n);
uint64_t b_mouse_y(const uint32_t* w, int n);
uint64_t b_mouse_buttons(const uint32_t* w, int n);
uint64_t b_mouse_bits(const uint32_t* w, int n);
uint64_t b_mouse_right(const uint32_t* w, int n);
uint64_t b_mouse_left(const uint32_t* w, int n);
uint64_t b_mouse_down(const uint32_t* w, int n);
uint64_t b_mouse_up(const uint32_t* w, int n);
uint64_t b_mouse_setpt(const uint32_t* w, int n);
uint64_t b_mouse_set(const uint32_t* w, int n);
uint64_t b_mouse_setx(const uint32_t* w, int n);
uint64_t b_mouse_sety(const uint32_t* w, int n);

uint64_t b_d3d_prim(const uint32_t* w, int n);
uint64_t b_d3d_ot(const uint32_t* w, int n);
uint64_t b_d3d_blend(const uint32_t* w, int n);
uint64_t b_d3d_filter(const uint32_t* w, int n);

uint64_t b_ds_play(const uint32_t* w, int n);
uint64_t b_ds_stop(const uint32_t* w, int n);
uint64_t b_ds_relbuf(const uint32_t* w, int n);
uint64_t b_ds_reldev(const uint32_t* w, int n);
uint64_t b_ds_primary(const uint32_t* w, int n);
uint64_t b_ds_field8(const uint32_t* w, int n);
uint64_t b_ds_dup(const uint32_t* w, int n);
uint64_t b_ds_lock(const uint32_t* w, int n);
uint64_t b_ds_unlock(const uint32_t* w, int n);
uint64_t b_ds_setpos(const uint32_t* w, int n);
uint64_t b_ds_status(const uint32_t* w, int n);
uint64_t b_ds_setvol(const uint32_t* w, int n);
uint64_t b_ds_getvol(const uint32_t* w, int n);
uint64_t b_ds_setpan(const uint32_t* w, int n);
uint64_t b_ds_setfreq(const uint32_t* w, int n);
uint64_t b_ds_getfreq(const uint32_t* w, int n);
uint64_t b_ds_sample_pan(const uint32_t* w, int n);
uint64_t b_ds_sample_pitch(const uint32_t* w, int n);
uint64_t b_ds_sample_playing(const uint32_t* w, int n);

uint64_t b_sfx_req_play(const uint32_t* w, int n);
uint64_t b_sfx_req_2(const uint32_t* w, int n);
uint64_t b_sfx_req_volume(const uint32_t* w, int n);
uint64_t b_sfx_req_pan(const uint32_t* w, int n);
uint64_t b_sfx_req_pitch(const uint32_t* w, int n);
