// The generated adapters of the engine functions (g_ and the guest address)
// and their table. Functions of the game flow and the shell screens are bound
// only once they are present.
#include "bind/adapter.h"
#include "game/engine/en_clock.h"
#include "game/engine/en_display.h"
#include "game/engine/en_files.h"
#include "game/engine/en_main.h"
#include "game/engine/en_paths.h"
#include "game/engine/en_registry.h"
#include "game/engine/en_scene.h"
#include "game/engine/en_sound.h"
#include "game/engine/en_widget.h"
#include "game/engine/en_window.h"
#include "game/platform/pf_movie.h"
#include "game/platform/pf_texture.h"
#include "game/shell/shell_services.h"

namespace {

// Each constant is the host entry point for one guest address, built at compile time from the
// engine function named in the angle brackets. The name carries the address in eight digits, so
// g_00480c8c belongs to 0x480c8c in the table below. The compiler does not check that the two
// agree: a constant paired with the wrong address still compiles, since all of them have the type
// rt_host_fn.
constexpr rt_host_fn g_00480c8c = bind::gen<en3_screen_world_globe>;
constexpr rt_host_fn g_004813e8 = bind::gen<en3_screen_lineup>;
constexpr rt_host_fn g_004824c8 = bind::gen<en3_screen_options>;
constexpr rt_host_fn g_0048429c = bind::gen<en3_screen_history>;
constexpr rt_host_fn g_00486f18 = bind::gen<en3_audio_config_screen>;
// From here to en6_audio_dialog_destroy the functions take one to three words, so their rows in
// the table need an arity as well as an adapter.
constexpr rt_host_fn g_004877e4 = bind::gen<en6_audio_dialog_run>;
constexpr rt_host_fn g_004880d8 = bind::gen<en6_audio_labels>;
constexpr rt_host_fn g_00488260 = bind::gen<en6_audio_apply_sliders>;
constexpr rt_host_fn g_0048859c = bind::gen<en6_audio_read_sliders>;
constexpr rt_host_fn g_00489078 = bind::gen<en2_obj_489078>;
constexpr rt_host_fn g_004890c4 = bind::gen<en6_mixer_get>;
constexpr rt_host_fn g_00489340 = bind::gen<en6_mixer_set>;
constexpr rt_host_fn g_00489800 = bind::gen<en6_audio_dialog_destroy>;
constexpr rt_host_fn g_004899b8 = bind::gen<en2_crt_rand_state_ptr>;
// en2_nop stands behind five guest addresses: 0x48bc38, 0x4937b8, 0x4a1ee0, 0x4a2054 and 0x4aabc4.
// Each keeps its own constant and row because binding goes by address, so a change to en2_nop
// reaches all five.
constexpr rt_host_fn g_0048bc38 = bind::gen_first<en2_nop>;
// Apart from en2_nop, gen_first wraps functions of one word, like this one, or of two, like
// en2_cs_set_model and en2_resource_init. The wrapper is part of what the constant means, so keep
// it when an entry is renamed or moved.
constexpr rt_host_fn g_0048e254 = bind::gen_first<en2_set_4e8288>;
constexpr rt_host_fn g_0048e9a8 = bind::gen<en2_polygon_renderer_wrapper>;
constexpr rt_host_fn g_00492c44 = bind::gen<en2_cs_get_root>;
constexpr rt_host_fn g_00492c4c = bind::gen_first<en2_cs_list_add>;
constexpr rt_host_fn g_00492c60 = bind::gen<en4_cs_reset>;
constexpr rt_host_fn g_00492d90 = bind::gen<en2_cs_alloc>;
constexpr rt_host_fn g_00492de4 = bind::gen_first<en2_cs_set_model>;
constexpr rt_host_fn g_00492df4 = bind::gen<en4_cs_root_init>;
constexpr rt_host_fn g_00492e50 = bind::gen<en4_cs_set_draw_enable>;
constexpr rt_host_fn g_00492ed4 = bind::gen<en4_view_load_camera>;
constexpr rt_host_fn g_00492f30 = bind::gen<en7_timer_init>;
constexpr rt_host_fn g_00493038 = bind::gen<en5_clock_us>;
constexpr rt_host_fn g_004931d4 = bind::gen<en2_frame_get_ticks60>;
constexpr rt_host_fn g_004931dc = bind::gen<en2_frame_get_fps>;
constexpr rt_host_fn g_004931f4 = bind::gen<en2_frame_parity>;
constexpr rt_host_fn g_004931fc = bind::gen<en5_clock_us_mark>;
constexpr rt_host_fn g_00493344 = bind::gen<en2_get_a03a70>;
constexpr rt_host_fn g_00493380 = bind::gen<en2_flag_a03a7c>;
constexpr rt_host_fn g_0049338c = bind::gen<en2_flag_a03a80>;
constexpr rt_host_fn g_00493398 = bind::gen<en2_flag_a03a84>;
constexpr rt_host_fn g_00493644 = bind::gen<en2_get_a03a8c_byte>;
constexpr rt_host_fn g_00493694 = bind::gen<en2_timer_check_timeout>;
constexpr rt_host_fn g_004937b8 = bind::gen_first<en2_nop>;
constexpr rt_host_fn g_004937e0 = bind::gen<en2_lookup_a03b78>;
constexpr rt_host_fn g_0049456c = bind::gen<en4_view_select>;
constexpr rt_host_fn g_004952f4 = bind::gen<en4_model_set_position>;
constexpr rt_host_fn g_00495328 = bind::gen<en7_lights_init>;
constexpr rt_host_fn g_00495758 = bind::gen<en7_view_lights_setup>;
constexpr rt_host_fn g_00495890 = bind::gen<en4_display_flip_n>;
constexpr rt_host_fn g_004958ac = bind::gen<en2_hw3d_flag>;
constexpr rt_host_fn g_004958d8 = bind::gen<en2_screen_get_width>;
constexpr rt_host_fn g_004958e4 = bind::gen<en2_screen_get_height>;
constexpr rt_host_fn g_00495924 = bind::gen<en4_tables_load>;
constexpr rt_host_fn g_00495ad8 = bind::gen<en2_display_setup>;
constexpr rt_host_fn g_00495af8 = bind::gen<en2_display_mode>;
constexpr rt_host_fn g_00495b14 = bind::gen<en2_display_495b14>;
constexpr rt_host_fn g_00495b20 = bind::gen<en2_display_495b20>;
constexpr rt_host_fn g_00495b48 = bind::gen<en2_display_lost_life>;
constexpr rt_host_fn g_00495b60 = bind::gen<en2_display_495b60>;
constexpr rt_host_fn g_00495c94 = bind::gen<en2_screen_lost_life3>;
constexpr rt_host_fn g_00496190 = bind::gen<en2_display_496190>;
constexpr rt_host_fn g_004961b8 = bind::gen<en4_display_lock_whole>;
constexpr rt_host_fn g_004961d4 = bind::gen<en4_display_unlock_whole>;
constexpr rt_host_fn g_00496284 = bind::gen<en2_get_a2dba5_byte>;
constexpr rt_host_fn g_0049628c = bind::gen<en4_display_pixel_format>;
constexpr rt_host_fn g_00496304 = bind::gen<en2_display_width>;
constexpr rt_host_fn g_0049632c = bind::gen<en2_hw3d_query_b5f94>;
constexpr rt_host_fn g_0049635c = bind::gen<en2_hw3d_query_b5fb8>;
constexpr rt_host_fn g_004966d8 = bind::gen<en2_texture_setup>;
constexpr rt_host_fn g_00496718 = bind::gen<en4_slot_list_init>;
constexpr rt_host_fn g_00496774 = bind::gen<en4_slot_list_init_fwd>;
constexpr rt_host_fn g_00496fb4 = bind::gen<en2_resource_mgr_init>;
constexpr rt_host_fn g_004977cc = bind::gen<en5_texture_compare>;
constexpr rt_host_fn g_00497828 = bind::gen<en2_files_close_all>;
constexpr rt_host_fn g_004979fc = bind::gen_first<en2_rect6_reset>;
constexpr rt_host_fn g_00498b2c = bind::gen_first<en2_resource_init>;
constexpr rt_host_fn g_00498b38 = bind::gen<en2_file_open>;
constexpr rt_host_fn g_00498bb8 = bind::gen<en4_file_read>;
constexpr rt_host_fn g_00498bd8 = bind::gen<en2_load_thread_start>;
constexpr rt_host_fn g_00498c38 = bind::gen<en2_load_thread_proc>;
constexpr rt_host_fn g_00498c70 = bind::gen<en2_handle_close>;
constexpr rt_host_fn g_00498cb0 = bind::gen<en2_close_handle>;
constexpr rt_host_fn g_00498d18 = bind::gen<en4_file_load>;
constexpr rt_host_fn g_00498ddc = bind::gen<en8_paths_setup>;
constexpr rt_host_fn g_00499408 = bind::gen<en7_file_build_path>;
constexpr rt_host_fn g_00499564 = bind::gen<en7_file_path_in_place>;
constexpr rt_host_fn g_00499958 = bind::gen<en2_get_a3a5d0>;
constexpr rt_host_fn g_00499960 = bind::gen<en2_slots_clear>;
constexpr rt_host_fn g_0049d494 = bind::gen<en4_cs_reset_a3c890>;
constexpr rt_host_fn g_0049d4ac = bind::gen_first<en2_set_4e8430>;
constexpr rt_host_fn g_0049e108 = bind::gen<en2_get_a5d370>;
constexpr rt_host_fn g_0049eda4 = bind::gen_first<en2_set_a5da20>;
constexpr rt_host_fn g_0049ee90 = bind::gen_first<en2_dpc_set_base>;
constexpr rt_host_fn g_0049ee98 = bind::gen<en2_dpc_get_base>;
constexpr rt_host_fn g_004a1ee0 = bind::gen_first<en2_nop>;
constexpr rt_host_fn g_004a1ee1 = bind::gen<en2_shutdown_dispatch>;
constexpr rt_host_fn g_004a1ef9 = bind::gen<en2_shutdown_final>;
constexpr rt_host_fn g_004a1f40 = bind::gen<en2_pairs_reset>;
constexpr rt_host_fn g_004a2054 = bind::gen_first<en2_nop>;
constexpr rt_host_fn g_004a2060 = bind::gen<en4_thunk_49eab8>;
constexpr rt_host_fn g_004a21d4 = bind::gen<en2_tables_204c_reset>;
constexpr rt_host_fn g_004a2dcc = bind::gen<en7_exit_handlers_run>;
constexpr rt_host_fn g_004a2f60 = bind::gen<en2_load_file_async>;
constexpr rt_host_fn g_004a2fa4 = bind::gen<en2_handle_close_notify>;
constexpr rt_host_fn g_004a2fdc = bind::gen<en2_display_rect_24>;
constexpr rt_host_fn g_004a3fa0 = bind::gen<en2_widget_base_create>;
constexpr rt_host_fn g_004a3ff4 = bind::gen<en4_widget_destroy>;
constexpr rt_host_fn g_004a4068 = bind::gen<en4_control_create>;
constexpr rt_host_fn g_004a41f0 = bind::gen<en2_widget_4a41f0>;
constexpr rt_host_fn g_004a4484 = bind::gen<en4_widget_activate>;
constexpr rt_host_fn g_004a44d0 = bind::gen<en2_dialog_key>;
constexpr rt_host_fn g_004a4504 = bind::gen<en4_button_key>;
constexpr rt_host_fn g_004a4a80 = bind::gen<en2_button_state>;
constexpr rt_host_fn g_004a4a94 = bind::gen<en2_set_c4_redraw>;
constexpr rt_host_fn g_004a4ab0 = bind::gen<en2_button_set_style>;
constexpr rt_host_fn g_004a4b04 = bind::gen<en4_widget_cycle_input>;
constexpr rt_host_fn g_004a59b0 = bind::gen<en4_widget_fire_a>;
constexpr rt_host_fn g_004a5e6c = bind::gen<en4_widget_fire_b>;
constexpr rt_host_fn g_004a6920 = bind::gen<en2_widget_delete>;
constexpr rt_host_fn g_004a6ac8 = bind::gen<en4_window_obj_init>;
constexpr rt_host_fn g_004a6b10 = bind::gen<en4_window_obj_destroy>;
constexpr rt_host_fn g_004a6b80 = bind::gen<en4_register_class>;
constexpr rt_host_fn g_004a6be8 = bind::gen<en4_create_main_window>;
constexpr rt_host_fn g_004a6dd8 = bind::gen<en4_window_enable>;
constexpr rt_host_fn g_004a6e0c = bind::gen<en2_window_enabled>;
constexpr rt_host_fn g_004a6e2c = bind::gen<en2_invalidate>;
constexpr rt_host_fn g_004a6ee4 = bind::gen<en2_show_window>;
constexpr rt_host_fn g_004a6f80 = bind::gen<en4_widget_set_focus>;
constexpr rt_host_fn g_004a6f9c = bind::gen<en2_has_focus>;
constexpr rt_host_fn g_004a7118 = bind::gen<en2_window_subclass>;
constexpr rt_host_fn g_004a7924 = bind::gen<en2_wndproc_size>;
constexpr rt_host_fn g_004a7958 = bind::gen<en2_wndproc_command>;
constexpr rt_host_fn g_004a7ba4 = bind::gen<en2_pages_each>;
constexpr rt_host_fn g_004a8f24 = bind::gen<en4_game_longjmp_quit>;
constexpr rt_host_fn g_004a8f34 = bind::gen<en4_widget_mgr_begin>;
constexpr rt_host_fn g_004a8f48 = bind::gen<en4_mem_alloc>;
constexpr rt_host_fn g_004a91b0 = bind::gen<en7_strcmp>;
constexpr rt_host_fn g_004a9ff0 = bind::gen<en2_ret1>;
constexpr rt_host_fn g_004a9ff8 = bind::gen<en2_block_header>;
constexpr rt_host_fn g_004aa018 = bind::gen<en4_mem_free>;
constexpr rt_host_fn g_004aa39c = bind::gen<en4_mem_free>;
constexpr rt_host_fn g_004aabc4 = bind::gen_first<en2_nop>;
constexpr rt_host_fn g_004ac4b0 = bind::gen<en2_reg_set_path>;
constexpr rt_host_fn g_004ac4e8 = bind::gen<en2_reg_default_path>;
constexpr rt_host_fn g_004ac528 = bind::gen<en2_reg_open>;
constexpr rt_host_fn g_004ac550 = bind::gen<en2_reg_create>;
constexpr rt_host_fn g_004ac590 = bind::gen<en2_reg_flush>;
constexpr rt_host_fn g_004ac5bc = bind::gen<en4_reg_read_int>;
constexpr rt_host_fn g_004ac5e4 = bind::gen<en2_reg_read_data>;
constexpr rt_host_fn g_004ac614 = bind::gen<en4_reg_write_int>;
constexpr rt_host_fn g_004ac638 = bind::gen<en2_reg_write_string>;
constexpr rt_host_fn g_004ac65c = bind::gen<en2_reg_write_data>;
constexpr rt_host_fn g_004ac714 = bind::gen<en2_game_tick>;
constexpr rt_host_fn g_004ac718 = bind::gen<en4_window_activate>;
constexpr rt_host_fn g_004ac7f4 = bind::gen<en7_window_frame_sizes>;
constexpr rt_host_fn g_004aca28 = bind::gen<en2_ui_resume_64>;
constexpr rt_host_fn g_004aca68 = bind::gen<en2_timer_cb_68>;
constexpr rt_host_fn g_004aca90 = bind::gen<en2_ui_resume_6c>;
constexpr rt_host_fn g_004acad0 = bind::gen<en2_timer_cb_70>;
constexpr rt_host_fn g_004acaf8 = bind::gen<en2_timer_cb_60>;
constexpr rt_host_fn g_004ad21c = bind::gen<en4_set_render_flag_a>;
constexpr rt_host_fn g_004ad82c = bind::gen_first<en2_set_screen_ptr>;
constexpr rt_host_fn g_004b270c = bind::gen<pf4_tex_pages_free>;
constexpr rt_host_fn g_004b9bf0 = bind::gen<pf2_movie_init>;

// Of its three words only words 1 and 2 reach the function.
uint64_t g_004aca1c(const uint32_t* w, int n)
{
    // The frame gives the callbacks a piece of guest memory to work in. It has to be pushed before
    // rt_callbacks_for, which needs its address.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    // cb is a local built on the frame and is passed by address, so it is good only for the length
    // of the call below.
    const rt_callbacks cb = rt_callbacks_for(frame);
    // Word 0 is dropped, yet it keeps its place in the count: for words {5, 6, 7} the function
    // gets 6 and 7, and the row below declares 3, not 2.
    const uint32_t r = en2_display_aca1c(&cb, rt_arg(w, n, 1), rt_arg(w, n, 2));
    // The push and the pop must name the same size, bind::FRAME, or the frames of outer callers
    // would no longer line up.
    rt_frame_pop(bind::FRAME);
    // r has 32 bits, so the upper half of the 64-bit result is zero.
    return r;
}

} // namespace

// Rows run in ascending guest address, which makes a duplicate easy to spot; a new row goes in its
// place by number. rt_bind ties an address to its adapter and a label, and rt_set_arity then
// states how many words the function takes, by the same address. A row without an rt_set_arity
// line states no count of its own.
RT_BIND_TABLE(gen_t)
{
    // The test looks at the address of the engine function, not at the adapter constant, and
    // leaves the guest address out of this table when the function is not linked in. It has an
    // effect only for a function declared so that its address may be null, as a weak symbol is;
    // with an ordinary declaration the condition would be constantly true.
    if (en3_screen_world_globe) {
        rt_bind(0x480c8c, g_00480c8c, "en3_screen_world_globe");
    }
    if (en3_screen_lineup) {
        rt_bind(0x4813e8, g_004813e8, "en3_screen_lineup");
    }
    if (en3_screen_options) {
        rt_bind(0x4824c8, g_004824c8, "en3_screen_options");
    }
    if (en3_screen_history) {
        rt_bind(0x48429c, g_0048429c, "en3_screen_history");
    }
    // The arity line sits inside the braces with the bind, so an absent function leaves neither
    // behind.
    if (en3_audio_config_screen) {
        rt_bind(0x486f18, g_00486f18, "en3_audio_config_screen");
        rt_set_arity(0x486f18, 1);
    }
    if (en6_audio_dialog_run) {
        rt_bind(0x4877e4, g_004877e4, "en6_audio_dialog_run");
        rt_set_arity(0x4877e4, 1);
    }
    if (en6_audio_labels) {
        rt_bind(0x4880d8, g_004880d8, "en6_audio_labels");
        rt_set_arity(0x4880d8, 1);
    }
    // Two words here, against one for en6_audio_read_sliders below, though the two names look like
    // a pair. Take a count from the function's own declaration and not from a neighbouring row.
    if (en6_audio_apply_sliders) {
        rt_bind(0x488260, g_00488260, "en6_audio_apply_sliders");
        rt_set_arity(0x488260, 2);
    }
    if (en6_audio_read_sliders) {
        rt_bind(0x48859c, g_0048859c, "en6_audio_read_sliders");
        rt_set_arity(0x48859c, 1);
    }
    // Bound without a test although the audio rows on both sides have one, so this function must
    // be linked in even when the audio screen is absent.
    rt_bind(0x489078, g_00489078, "en2_obj_489078");
    rt_set_arity(0x489078, 1);
    if (en6_mixer_get) {
        rt_bind(0x4890c4, g_004890c4, "en6_mixer_get");
        rt_set_arity(0x4890c4, 2);
    }
    // Setting takes one word more than getting, 3 against 2.
    if (en6_mixer_set) {
        rt_bind(0x489340, g_00489340, "en6_mixer_set");
        rt_set_arity(0x489340, 3);
    }
    if (en6_audio_dialog_destroy) {
        rt_bind(0x489800, g_00489800, "en6_audio_dialog_destroy");
        rt_set_arity(0x489800, 2);
    }
    // The twelve tested rows end above. From here on the functions are bound unconditionally and
    // have to be present in the program.
    rt_bind(0x4899b8, g_004899b8, "en2_crt_rand_state_ptr");
    // None of the five en2_nop rows states a word count.
    rt_bind(0x48bc38, g_0048bc38, "en2_nop");
    rt_bind(0x48e254, g_0048e254, "en2_set_4e8288");
    rt_set_arity(0x48e254, 1);
    rt_bind(0x48e9a8, g_0048e9a8, "en2_polygon_renderer_wrapper");
    rt_set_arity(0x48e9a8, 5);
    rt_bind(0x492c44, g_00492c44, "en2_cs_get_root");
    rt_bind(0x492c4c, g_00492c4c, "en2_cs_list_add");
    rt_set_arity(0x492c4c, 1);
    // The counts in this group vary by function: en2_cs_alloc and en4_cs_root_init state none,
    // en4_cs_reset states 1 and en2_cs_set_model states 2.
    rt_bind(0x492c60, g_00492c60, "en4_cs_reset");
    rt_set_arity(0x492c60, 1);
    rt_bind(0x492d90, g_00492d90, "en2_cs_alloc");
    rt_bind(0x492de4, g_00492de4, "en2_cs_set_model");
    rt_set_arity(0x492de4, 2);
    rt_bind(0x492df4, g_00492df4, "en4_cs_root_init");
    rt_bind(0x492e50, g_00492e50, "en4_cs_set_draw_enable");
    rt_set_arity(0x492e50, 2);
    rt_bind(0x492ed4, g_00492ed4, "en4_view_load_camera");
    rt_set_arity(0x492ed4, 1);
    // The rows from here to 0x4937b8 carry no arity line. If one of these functions gains a
    // parameter, a count has to be added beside its row, as the bind itself will not show the
    // change.
    rt_bind(0x492f30, g_00492f30, "en7_timer_init");
    rt_bind(0x493038, g_00493038, "en5_clock_us");
    rt_bind(0x4931d4, g_004931d4, "en2_frame_get_ticks60");
    rt_bind(0x4931dc, g_004931dc, "en2_frame_get_fps");
    rt_bind(0x4931f4, g_004931f4, "en2_frame_parity");
    rt_bind(0x4931fc, g_004931fc, "en5_clock_us_mark");
    rt_bind(0x493344, g_00493344, "en2_get_a03a70");
    rt_bind(0x493380, g_00493380, "en2_flag_a03a7c");
    rt_bind(0x49338c, g_0049338c, "en2_flag_a03a80");
    rt_bind(0x493398, g_00493398, "en2_flag_a03a84");
    rt_bind(0x493644, g_00493644, "en2_get_a03a8c_byte");
    rt_bind(0x493694, g_00493694, "en2_timer_check_timeout");
    rt_bind(0x4937b8, g_004937b8, "en2_nop");
    rt_bind(0x4937e0, g_004937e0, "en2_lookup_a03b78");
    rt_set_arity(0x4937e0, 1);
    rt_bind(0x49456c, g_0049456c, "en4_view_select");
    rt_set_arity(0x49456c, 1);
    rt_bind(0x4952f4, g_004952f4, "en4_model_set_position");
    rt_set_arity(0x4952f4, 4);
    rt_bind(0x495328, g_00495328, "en7_lights_init");
    rt_bind(0x495758, g_00495758, "en7_view_lights_setup");
    rt_bind(0x495890, g_00495890, "en4_display_flip_n");
    rt_set_arity(0x495890, 1);
    // The radar record in gameplay.cpp calls this same address, as HW3D_FLAG, to answer its
    // ra_wide callback, so the number has to agree in both places.
    rt_bind(0x4958ac, g_004958ac, "en2_hw3d_flag");
    rt_bind(0x4958d8, g_004958d8, "en2_screen_get_width");
    rt_bind(0x4958e4, g_004958e4, "en2_screen_get_height");
    rt_bind(0x495924, g_00495924, "en4_tables_load");
    rt_bind(0x495ad8, g_00495ad8, "en2_display_setup");
    rt_bind(0x495af8, g_00495af8, "en2_display_mode");
    rt_set_arity(0x495af8, 1);
    // Some names repeat the guest address they are bound at, as this one does, but that is no
    // rule: en4_thunk_49eab8 is bound at 0x4a2060 and en2_set_4e8288 at 0x48e254. The number in
    // the rt_bind call is the one that counts.
    rt_bind(0x495b14, g_00495b14, "en2_display_495b14");
    rt_bind(0x495b20, g_00495b20, "en2_display_495b20");
    rt_set_arity(0x495b20, 1);
    rt_bind(0x495b48, g_00495b48, "en2_display_lost_life");
    rt_set_arity(0x495b48, 1);
    rt_bind(0x495b60, g_00495b60, "en2_display_495b60");
    rt_bind(0x495c94, g_00495c94, "en2_screen_lost_life3");
    rt_set_arity(0x495c94, 1);
    rt_bind(0x496190, g_00496190, "en2_display_496190");
    rt_set_arity(0x496190, 1);
    rt_bind(0x4961b8, g_004961b8, "en4_display_lock_whole");
    rt_bind(0x4961d4, g_004961d4, "en4_display_unlock_whole");
    rt_bind(0x496284, g_00496284, "en2_get_a2dba5_byte");
    rt_bind(0x49628c, g_0049628c, "en4_display_pixel_format");
    // Not interchangeable with en2_screen_get_width at 0x4958d8, which states no word count: this
    // one takes three words.
    rt_bind(0x496304, g_00496304, "en2_display_width");
    rt_set_arity(0x496304, 3);
    rt_bind(0x49632c, g_0049632c, "en2_hw3d_query_b5f94");
    rt_bind(0x49635c, g_0049635c, "en2_hw3d_query_b5fb8");
    rt_bind(0x4966d8, g_004966d8, "en2_texture_setup");
    rt_set_arity(0x4966d8, 2);
    rt_bind(0x496718, g_00496718, "en4_slot_list_init");
    rt_set_arity(0x496718, 2);
    // A function of its own and not a second binding of en4_slot_list_init above, although both
    // take two words.
    rt_bind(0x496774, g_00496774, "en4_slot_list_init_fwd");
    rt_set_arity(0x496774, 2);
    rt_bind(0x496fb4, g_00496fb4, "en2_resource_mgr_init");
    rt_bind(0x4977cc, g_004977cc, "en5_texture_compare");
    rt_set_arity(0x4977cc, 2);
    rt_bind(0x497828, g_00497828, "en2_files_close_all");
    rt_bind(0x4979fc, g_004979fc, "en2_rect6_reset");
    rt_set_arity(0x4979fc, 1);
    rt_bind(0x498b2c, g_00498b2c, "en2_resource_init");
    rt_set_arity(0x498b2c, 2);
    rt_bind(0x498b38, g_00498b38, "en2_file_open");
    rt_set_arity(0x498b38, 2);
    rt_bind(0x498bb8, g_00498bb8, "en4_file_read");
    rt_set_arity(0x498bb8, 3);
    // The starter takes three words and the procedure at 0x498c38 takes one, which is also what a
    // Win32 thread procedure receives. Neither count may be copied to the other row.
    rt_bind(0x498bd8, g_00498bd8, "en2_load_thread_start");
    rt_set_arity(0x498bd8, 3);
    rt_bind(0x498c38, g_00498c38, "en2_load_thread_proc");
    rt_set_arity(0x498c38, 1);
    // This row states no word count, while en2_close_handle in the next one takes a word. The
    // names are easy to mix up, and swapping the two adapters would still compile.
    rt_bind(0x498c70, g_00498c70, "en2_handle_close");
    rt_bind(0x498cb0, g_00498cb0, "en2_close_handle");
    rt_set_arity(0x498cb0, 1);
    rt_bind(0x498d18, g_00498d18, "en4_file_load");
    rt_set_arity(0x498d18, 2);
    rt_bind(0x498ddc, g_00498ddc, "en8_paths_setup");
    rt_set_arity(0x498ddc, 1);
    rt_bind(0x499408, g_00499408, "en7_file_build_path");
    rt_set_arity(0x499408, 3);
    rt_bind(0x499564, g_00499564, "en7_file_path_in_place");
    rt_set_arity(0x499564, 2);
    rt_bind(0x499958, g_00499958, "en2_get_a3a5d0");
    rt_bind(0x499960, g_00499960, "en2_slots_clear");
    rt_bind(0x49d494, g_0049d494, "en4_cs_reset_a3c890");
    rt_set_arity(0x49d494, 1);
    rt_bind(0x49d4ac, g_0049d4ac, "en2_set_4e8430");
    rt_set_arity(0x49d4ac, 1);
    rt_bind(0x49e108, g_0049e108, "en2_get_a5d370");
    rt_bind(0x49eda4, g_0049eda4, "en2_set_a5da20");
    rt_set_arity(0x49eda4, 1);
    rt_bind(0x49ee90, g_0049ee90, "en2_dpc_set_base");
    rt_set_arity(0x49ee90, 1);
    rt_bind(0x49ee98, g_0049ee98, "en2_dpc_get_base");
    // 0x4a1ee0 and 0x4a1ee1 are one byte apart and lead to different functions, the second of
    // which takes a word. A slip of one in either address would collide with the other row.
    rt_bind(0x4a1ee0, g_004a1ee0, "en2_nop");
    rt_bind(0x4a1ee1, g_004a1ee1, "en2_shutdown_dispatch");
    rt_set_arity(0x4a1ee1, 1);
    rt_bind(0x4a1ef9, g_004a1ef9, "en2_shutdown_final");
    rt_set_arity(0x4a1ef9, 1);
    rt_bind(0x4a1f40, g_004a1f40, "en2_pairs_reset");
    // The label differs from the function name: the adapter wraps en2_nop, as at the four other
    // addresses that share it. Search by address or by the constant to get from this label to the
    // code.
    rt_bind(0x4a2054, g_004a2054, "en4_nop_4a2054");
    rt_bind(0x4a2060, g_004a2060, "en4_thunk_49eab8");
    rt_bind(0x4a21d4, g_004a21d4, "en2_tables_204c_reset");
    rt_bind(0x4a2dcc, g_004a2dcc, "en7_exit_handlers_run");
    rt_bind(0x4a2f60, g_004a2f60, "en2_load_file_async");
    rt_set_arity(0x4a2f60, 3);
    rt_bind(0x4a2fa4, g_004a2fa4, "en2_handle_close_notify");
    rt_set_arity(0x4a2fa4, 1);
    rt_bind(0x4a2fdc, g_004a2fdc, "en2_display_rect_24");
    rt_set_arity(0x4a2fdc, 1);
    rt_bind(0x4a3fa0, g_004a3fa0, "en2_widget_base_create");
    rt_set_arity(0x4a3fa0, 2);
    // Two words, like the other destroy and delete rows at 0x489800, 0x4a6920 and 0x4a6b10, so a
    // caller has to supply a second word beside the object.
    rt_bind(0x4a3ff4, g_004a3ff4, "en4_widget_destroy");
    rt_set_arity(0x4a3ff4, 2);
    // Ten words, more than in any row before it. That still fits the limit of 16 words in gp_call
    // and in bridge_call.
    rt_bind(0x4a4068, g_004a4068, "en4_control_create");
    rt_set_arity(0x4a4068, 10);
    rt_bind(0x4a41f0, g_004a41f0, "en2_widget_4a41f0");
    rt_set_arity(0x4a41f0, 1);
    rt_bind(0x4a4484, g_004a4484, "en4_widget_activate");
    rt_set_arity(0x4a4484, 3);
    rt_bind(0x4a44d0, g_004a44d0, "en2_dialog_key");
    rt_set_arity(0x4a44d0, 4);
    rt_bind(0x4a4504, g_004a4504, "en4_button_key");
    rt_set_arity(0x4a4504, 4);
    rt_bind(0x4a4a80, g_004a4a80, "en2_button_state");
    rt_set_arity(0x4a4a80, 1);
    rt_bind(0x4a4a94, g_004a4a94, "en2_set_c4_redraw");
    rt_set_arity(0x4a4a94, 2);
    rt_bind(0x4a4ab0, g_004a4ab0, "en2_button_set_style");
    rt_set_arity(0x4a4ab0, 3);
    rt_bind(0x4a4b04, g_004a4b04, "en4_widget_cycle_input");
    rt_set_arity(0x4a4b04, 3);
    rt_bind(0x4a59b0, g_004a59b0, "en4_widget_fire_a");
    rt_set_arity(0x4a59b0, 3);
    rt_bind(0x4a5e6c, g_004a5e6c, "en4_widget_fire_b");
    rt_set_arity(0x4a5e6c, 3);
    rt_bind(0x4a6920, g_004a6920, "en2_widget_delete");
    rt_set_arity(0x4a6920, 2);
    rt_bind(0x4a6ac8, g_004a6ac8, "en4_window_obj_init");
    rt_set_arity(0x4a6ac8, 1);
    rt_bind(0x4a6b10, g_004a6b10, "en4_window_obj_destroy");
    rt_set_arity(0x4a6b10, 2);
    rt_bind(0x4a6b80, g_004a6b80, "en4_register_class");
    rt_set_arity(0x4a6b80, 4);
    // The longest argument list in the table, 12 words. A wrong count is not caught at compile
    // time, because the arity is a bare number kept apart from the function's signature; change
    // both together.
    rt_bind(0x4a6be8, g_004a6be8, "en4_create_main_window");
    rt_set_arity(0x4a6be8, 12);
    rt_bind(0x4a6dd8, g_004a6dd8, "en4_window_enable");
    rt_set_arity(0x4a6dd8, 2);
    rt_bind(0x4a6e0c, g_004a6e0c, "en2_window_enabled");
    rt_set_arity(0x4a6e0c, 1);
    rt_bind(0x4a6e2c, g_004a6e2c, "en2_invalidate");
    rt_set_arity(0x4a6e2c, 3);
    rt_bind(0x4a6ee4, g_004a6ee4, "en2_show_window");
    rt_set_arity(0x4a6ee4, 2);
    rt_bind(0x4a6f80, g_004a6f80, "en4_widget_set_focus");
    rt_set_arity(0x4a6f80, 1);
    rt_bind(0x4a6f9c, g_004a6f9c, "en2_has_focus");
    rt_set_arity(0x4a6f9c, 1);
    rt_bind(0x4a7118, g_004a7118, "en2_window_subclass");
    rt_set_arity(0x4a7118, 1);
    // Four words for this row and the next, the number a Win32 window procedure takes: the window,
    // the message and its two parameters.
    rt_bind(0x4a7924, g_004a7924, "en2_wndproc_size");
    rt_set_arity(0x4a7924, 4);
    rt_bind(0x4a7958, g_004a7958, "en2_wndproc_command");
    rt_set_arity(0x4a7958, 4);
    rt_bind(0x4a7ba4, g_004a7ba4, "en2_pages_each");
    rt_set_arity(0x4a7ba4, 1);
    rt_bind(0x4a8f24, g_004a8f24, "en4_game_longjmp_quit");
    rt_bind(0x4a8f34, g_004a8f34, "en4_widget_mgr_begin");
    rt_bind(0x4a8f48, g_004a8f48, "en4_mem_alloc");
    rt_set_arity(0x4a8f48, 1);
    rt_bind(0x4a91b0, g_004a91b0, "en7_strcmp");
    rt_set_arity(0x4a91b0, 2);
    rt_bind(0x4a9ff0, g_004a9ff0, "en2_ret1");
    rt_bind(0x4a9ff8, g_004a9ff8, "en2_block_header");
    rt_set_arity(0x4a9ff8, 2);
    // Two guest addresses share one function, this one and 0x4aa39c below. If the parameters of
    // en4_mem_free change, both arity lines have to change with them.
    rt_bind(0x4aa018, g_004aa018, "en4_mem_free");
    rt_set_arity(0x4aa018, 1);
    rt_bind(0x4aa39c, g_004aa39c, "en4_mem_free");
    rt_set_arity(0x4aa39c, 1);
    rt_bind(0x4aabc4, g_004aabc4, "en2_nop");
    // The registry rows run from here to 0x4ac65c, and their counts do not follow a single
    // pattern: reading or writing data takes 4 words, an int takes 3 either way, writing a string
    // takes 3, and the flush takes 1.
    rt_bind(0x4ac4b0, g_004ac4b0, "en2_reg_set_path");
    rt_set_arity(0x4ac4b0, 2);
    rt_bind(0x4ac4e8, g_004ac4e8, "en2_reg_default_path");
    rt_set_arity(0x4ac4e8, 1);
    rt_bind(0x4ac528, g_004ac528, "en2_reg_open");
    rt_set_arity(0x4ac528, 3);
    rt_bind(0x4ac550, g_004ac550, "en2_reg_create");
    rt_set_arity(0x4ac550, 3);
    rt_bind(0x4ac590, g_004ac590, "en2_reg_flush");
    rt_set_arity(0x4ac590, 1);
    rt_bind(0x4ac5bc, g_004ac5bc, "en4_reg_read_int");
    rt_set_arity(0x4ac5bc, 3);
    rt_bind(0x4ac5e4, g_004ac5e4, "en2_reg_read_data");
    rt_set_arity(0x4ac5e4, 4);
    rt_bind(0x4ac614, g_004ac614, "en4_reg_write_int");
    rt_set_arity(0x4ac614, 3);
    rt_bind(0x4ac638, g_004ac638, "en2_reg_write_string");
    rt_set_arity(0x4ac638, 3);
    rt_bind(0x4ac65c, g_004ac65c, "en2_reg_write_data");
    rt_set_arity(0x4ac65c, 4);
    rt_bind(0x4ac714, g_004ac714, "en2_game_tick");
    rt_set_arity(0x4ac714, 1);
    rt_bind(0x4ac718, g_004ac718, "en4_window_activate");
    rt_set_arity(0x4ac718, 2);
    rt_bind(0x4ac7f4, g_004ac7f4, "en7_window_frame_sizes");
    rt_set_arity(0x4ac7f4, 2);
    // The one row whose adapter is written out in full; it keeps its place by address among the
    // generated ones.
    rt_bind(0x4aca1c, g_004aca1c, "en2_display_aca1c");
    rt_set_arity(0x4aca1c, 3);
    // The suffixes of the resume and timer names do not follow the row order: 64, 68, 6c and 70
    // come first and 60 comes last. That last one takes one word where the other four take two.
    rt_bind(0x4aca28, g_004aca28, "en2_ui_resume_64");
    rt_set_arity(0x4aca28, 2);
    rt_bind(0x4aca68, g_004aca68, "en2_timer_cb_68");
    rt_set_arity(0x4aca68, 2);
    rt_bind(0x4aca90, g_004aca90, "en2_ui_resume_6c");
    rt_set_arity(0x4aca90, 2);
    rt_bind(0x4acad0, g_004acad0, "en2_timer_cb_70");
    rt_set_arity(0x4acad0, 2);
    rt_bind(0x4acaf8, g_004acaf8, "en2_timer_cb_60");
    rt_set_arity(0x4acaf8, 1);
    rt_bind(0x4ad21c, g_004ad21c, "en4_set_render_flag_a");
    rt_set_arity(0x4ad21c, 1);
    rt_bind(0x4ad82c, g_004ad82c, "en2_set_screen_ptr");
    rt_set_arity(0x4ad82c, 1);
    // The last two functions come from the platform side and not from the engine. They are bound
    // in the same way, with no presence test and no word count.
    rt_bind(0x4b270c, g_004b270c, "pf4_tex_pages_free");
    rt_bind(0x4b9bf0, g_004b9bf0, "pf2_movie_init");
}
