// The generated adapters of the engine functions and their table: one row per
// game function, in address order, the engine-style shell screens and the
// audio dialog among them.
#include "bind/adapter.h"
#include "game/engine/clock.h"
#include "game/engine/controls.h"
#include "game/engine/data_paths.h"
#include "game/engine/dialogs.h"
#include "game/engine/display.h"
#include "game/engine/dplay.h"
#include "game/engine/files.h"
#include "game/engine/input_setup.h"
#include "game/engine/joystick.h"
#include "game/engine/key_sequences.h"
#include "game/engine/keyboard.h"
#include "game/engine/mixer.h"
#include "game/engine/picture.h"
#include "game/engine/player_lists.h"
#include "game/engine/registry.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/engine/sound.h"
#include "game/engine/texture_loading.h"
#include "game/engine/widget_drawing.h"
#include "game/engine/widget_kinds.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"
#include "game/engine/winmain.h"
#include "game/platform/cd_music.h"
#include "game/platform/d3d_device.h"
#include "game/platform/d3d_texture_pages.h"
#include "game/platform/ddraw.h"
#include "game/platform/heap.h"
#include "game/platform/movies.h"
#include "game/platform/present.h"
#include "game/platform/runtime.h"
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "game/platform/sound_effects.h"
#include "game/platform/sound_listener.h"
#include "game/platform/surfaces.h"
#include "game/platform/text.h"
#include "game/platform/voices.h"
#include "game/render/colour_animation.h"
#include "game/render/free_polygons.h"
#include "game/render/math_utilities.h"
#include "game/render/ordering_table.h"
#include "game/render/placement_scan.h"
#include "game/render/scene_objects.h"
#include "game/shell/services.h"
#include "game/terrain/triangle_grid.h"

namespace {

// An adapter that hands the function only the words WORD of the game's call.
// The key handlers of the window's class table get the window object and the
// message's words; only the virtual-key code (or the flag) reaches them.
template <auto F, int... WORD>
uint64_t picked_words(const uint32_t* w, int n)
{
    // Reserves guest stack space for this one call before the callbacks are built, as they are
    // made from its address. Calls can nest, since a function can call the game and the game can
    // enter another adapter, so each call takes a frame of its own and shares none. A function
    // that needs more room than bind::FRAME needs its own size in both the push and the pop; the
    // screen_options row in ROWS passes OPTIONS_FRAME for that reason.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    // The record lives on the host stack and is passed by address, so the function can use it
    // during the call but must not keep the pointer after it returns.
    const rt_callbacks cb = rt_callbacks_for(frame);
    // The pack expands to one argument for each index, in the order the indexes are written, which
    // is the order of F's parameters and need not be that of the game's words. With WORD = 2, 3
    // and the words (7, 1, 0x2000, 0x3000), the call becomes F(&cb, 0x2000, 0x3000). An index
    // beyond the passed words gives 0, and a number of indexes that doesn't fit F fails to
    // compile.
    const uint32_t r = F(&cb, rt_arg(w, n, WORD)...);
    // Gives the frame back after F has returned, with the size that was pushed. An early return
    // added above this line would have to pop as well, or the guest stack would stay lowered for
    // the caller.
    rt_frame_pop(bind::FRAME);
    // The 32-bit result widens without sign extension: 0xFFFFFFFF comes back as
    // 0x00000000FFFFFFFF, so the upper half is 0.
    return r;
}
// The call passes (object, key) and key_release takes the key alone: (0x5000, 0x41) becomes
// key_release(&cb, 0x41). The row still gives an arity of 2, as it counts the words the game
// passes and not those picked here.
constexpr rt_host_fn b_key_release = picked_words<key_release, 1>;
// Picks the same word as the release handler, so both see the same code for the same key. The row
// has an arity of 2 here too.
constexpr rt_host_fn b_key_event = picked_words<key_event, 1>;
// Here the picked word is the third one, the flag, and not the key in word 1. A call of three
// words (object, key, 1) gives a flag of 1. The system-key slot passes two words, so index 2 lies
// past the end and the flag reads 0; the short-call entry at the end of gen_t declares that
// shorter form.
constexpr rt_host_fn b_f10_key = picked_words<f10_key, 2>;

// The world's point test is called with (owner id, id word, position, out);
// only the position and the out word reach the function.
constexpr rt_host_fn b_dpc_collide_entry = picked_words<dpc_collide_entry, 2, 3>;

// The format callback takes the description and the context last of its
// five words; an enumeration that passes only those two gives them first.
uint64_t b_tex_format_enum_cb(const uint32_t* w, int n)
{
    // This adapter can't be an instance of picked_words: which words it reads depends on how many
    // were passed, while the indexes of that template are fixed at compile time. The frame and the
    // callbacks around the call follow the same pattern.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    // Finds the first of the two words by the length of the call. With five words it is 3, so
    // words 3 and 4 are read; with two words it is 0, so words 0 and 1 are read. A call of three
    // or four words also counts as the short form and is read from the front. The row gives an
    // arity of 5, the longer form, so this test depends on n being the number of words really
    // passed and not the arity of the row.
    const int at = n >= 5 ? 3 : 0;
    // The description and the context lie next to each other in both forms, so one start position
    // is enough for the two. Changing their order here would hand the context over as the
    // description, and both being plain words, the compiler would not notice.
    const uint32_t r = tex_format_enum_cb(&cb, rt_arg(w, n, at), rt_arg(w, n, at + 1));
    rt_frame_pop(bind::FRAME);
    // The result has to reach the caller unchanged, because an enumeration of this kind reads its
    // callback's return value to decide whether to go on to the next format.
    return r;
}

// Of its three words only words 1 and 2 reach the function.
uint64_t b_display_set_client_origin(const uint32_t* w, int n)
{
    // The steps are those of picked_words with the indexes 1 and 2, written out by hand. A change
    // to how that template handles its frame or its callbacks therefore has to be repeated here,
    // and in the two adapters that follow.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    // Word 0 is skipped and the rest move up one place: a call (0x5000, 10, 20) becomes
    // display_set_client_origin(&cb, 10, 20). The row keeps an arity of 3, since the game still
    // passes the skipped word.
    const uint32_t r = display_set_client_origin(&cb, rt_arg(w, n, 1), rt_arg(w, n, 2));
    rt_frame_pop(bind::FRAME);
    return r;
}

// The game passes no widget to the button-face fill: a 0 stands in for it.
uint64_t b_fill_rect_btnface(const uint32_t* w, int n)
{
    // A template that forwards just words of the call can't supply the constant needed here, so
    // this adapter is written out in full.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    // Word 0 of the call is dropped and the constant takes its place as the first parameter, while
    // words 1 and 2 keep their positions: (0x5000, 0x6000, 0x7000) becomes fill_rect_btnface(&cb,
    // 0, 0x6000, 0x7000). Passing word 0 on instead would make the function take an unrelated word
    // for a widget. The row gives an arity of 3, which includes the dropped word.
    const uint32_t r = fill_rect_btnface(&cb, 0, rt_arg(w, n, 1), rt_arg(w, n, 2));
    rt_frame_pop(bind::FRAME);
    // Returned after the pop, which is possible because the result is a plain value held on the
    // host side and not something that lies in the frame just released.
    return r;
}

// Of its four words, word 2 never reaches the function.
uint64_t b_dialog_end(const uint32_t* w, int n)
{
    // This too does by hand what picked_words would do, with the indexes 0, 1 and 3.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    // The gap in the indexes is intended: the third parameter comes from word 3. A call (1, 2, 3,
    // 4) becomes dialog_end(&cb, 1, 2, 4). Renumbering the last index to 2 would still compile and
    // would hand over the wrong word. The row's arity of 4 counts the skipped word along with the
    // other three.
    const uint32_t r = dialog_end(&cb, rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 3));
    rt_frame_pop(bind::FRAME);
    return r;
}

// An arity given in a row is the count of words the game's calls pass where
// the function reads fewer (button_key), or none recorded (the no-ops).
constexpr bind::row ROWS[] = {
    bind::gen_row<screen_world_globe>(0x480c8c, "en3_screen_world_globe"),
    bind::gen_row<screen_lineup>(0x4813e8, "en3_screen_lineup"),
    bind::gen_row<screen_options, OPTIONS_FRAME>(0x4824c8, "en3_screen_options"),
    bind::gen_row<screen_history>(0x48429c, "en3_screen_history"),
    bind::gen_row<audio_config_screen>(0x486f18, "en3_audio_config_screen"),
    bind::gen_row<run_audio_dialog>(0x4877e4, "en6_audio_dialog_run"),
    bind::gen_row<set_audio_labels>(0x4880d8, "en6_audio_labels"),
    bind::gen_row<audio_apply_sliders>(0x488260, "en6_audio_apply_sliders"),
    bind::gen_row<read_audio_sliders>(0x48859c, "en6_audio_read_sliders"),
    bind::gen_row<audio_focus_label>(0x488fd8, "en3_audio_focus_label"),
    bind::gen_row<audio_settings_ctor>(0x489078, "en2_obj_489078"),
    bind::gen_row<mixer_get>(0x4890c4, "en6_mixer_get"),
    bind::gen_row<mixer_set>(0x489340, "en6_mixer_set"),
    bind::gen_row<audio_dialog_destroy>(0x489800, "en6_audio_dialog_destroy"),
    bind::gen_row<crt_rand_state_ptr>(0x4899b8, "en2_crt_rand_state_ptr"),
    bind::first_row<lighting_nop>(0x48bc38, "en2_nop", 0),
    bind::gen_row<math_create_vector>(0x48c50c, "en3_math_create_vector"),
    bind::own_row(0x48df8c, b_dpc_collide_entry, "en3_dpc_collide_entry", 4),
    bind::gen_row<collision_lists_set>(0x48e240, "en3_collide_set_9f7880"),
    bind::first_row<probe_shift_set>(0x48e254, "en2_set_4e8288"),
    bind::gen_row<sphere_bands>(0x48e25c, "en3_sphere_bands"),
    bind::gen_row<polygon_renderer_wrapper>(0x48e9a8, "en2_polygon_renderer_wrapper"),
    bind::gen_row<poly_setup>(0x491698, "en9_poly_setup"),
    bind::gen_row<cs_get_root>(0x492c44, "en2_cs_get_root"),
    bind::first_row<cs_list_add>(0x492c4c, "en2_cs_list_add"),
    bind::gen_row<cs_reset>(0x492c60, "en4_cs_reset"),
    bind::gen_row<cs_alloc>(0x492d90, "en2_cs_alloc"),
    bind::first_row<cs_set_model>(0x492de4, "en2_cs_set_model"),
    bind::gen_row<cs_root_init>(0x492df4, "en4_cs_root_init"),
    bind::gen_row<cs_set_draw_enable>(0x492e50, "en4_cs_set_draw_enable"),
    bind::gen_row<view_load_camera>(0x492ed4, "en4_view_load_camera"),
    bind::gen_row<timer_init>(0x492f30, "en7_timer_init"),
    bind::gen_row<clock_us>(0x493038, "en5_clock_us"),
    bind::gen_row<frame_ticks>(0x4931d4, "en2_frame_get_ticks60"),
    bind::gen_row<frame_get_fps>(0x4931dc, "en2_frame_get_fps"),
    bind::gen_row<frame_parity>(0x4931f4, "en2_frame_parity"),
    bind::gen_row<clock_us_mark>(0x4931fc, "en5_clock_us_mark"),
    bind::gen_row<input_set_device>(0x4932c4, "en4_input_set_device"),
    bind::gen_row<input_device_bits>(0x493344, "en2_get_a03a70"),
    bind::gen_row<input_flags_set>(0x49334c, "en4_input_flags_set"),
    bind::gen_row<input_flags_update>(0x493354, "en4_input_flags_update"),
    bind::gen_row<keyboard_available>(0x493380, "en2_flag_a03a7c"),
    bind::gen_row<mouse_available>(0x49338c, "en2_flag_a03a80"),
    bind::gen_row<joystick_available>(0x493398, "en2_flag_a03a84"),
    bind::gen_row<input_setup>(0x493444, "en7_input_setup"),
    bind::gen_row<input_spare_byte>(0x493644, "en2_get_a03a8c_byte"),
    bind::gen_row<input_reset_all>(0x49364c, "en4_input_reset_all"),
    bind::gen_row<timer_check_timeout>(0x493694, "en2_timer_check_timeout"),
    bind::gen_row<input_check>(0x4936ac, "en4_input_check"),
    bind::gen_row<key_from_pair>(0x493728, "en2_key_from_pair"),
    bind::gen_row<input_poll>(0x493748, "en4_input_poll"),
    bind::first_row<lighting_nop>(0x4937b8, "en2_nop", 0),
    bind::gen_row<input_view_word>(0x4937e0, "en2_lookup_a03b78"),
    bind::gen_row<view_select>(0x49456c, "en4_view_select"),
    bind::gen_row<model_set_position>(0x4952f4, "en4_model_set_position"),
    bind::gen_row<lights_init>(0x495328, "en7_lights_init"),
    bind::gen_row<view_lights_setup>(0x495758, "en7_view_lights_setup"),
    bind::gen_row<display_flip_n>(0x495890, "en4_display_flip_n"),
    bind::gen_row<hw3d_flag>(0x4958ac, "en2_hw3d_flag"),
    bind::gen_row<screen_get_width>(0x4958d8, "en2_screen_get_width"),
    bind::gen_row<screen_get_height>(0x4958e4, "en2_screen_get_height"),
    bind::gen_row<tables_load>(0x495924, "en4_tables_load"),
    bind::gen_row<display_setup>(0x495ad8, "en2_display_setup"),
    bind::gen_row<display_mode>(0x495af8, "en2_display_mode"),
    bind::gen_row<present_frame>(0x495b14, "en2_display_495b14"),
    bind::gen_row<present_frame_rect>(0x495b20, "en2_display_495b20"),
    bind::gen_row<display_lost_life>(0x495b48, "en2_display_lost_life"),
    bind::gen_row<display_fog_fill>(0x495b60, "en2_display_495b60"),
    bind::gen_row<clear_and_present>(0x495c94, "en2_screen_lost_life3"),
    bind::gen_row<release_input_devices>(0x496184, "en2_input_release"),
    bind::gen_row<display_show_cursor>(0x496190, "en2_display_496190"),
    bind::gen_row<display_lock_whole>(0x4961b8, "en4_display_lock_whole"),
    bind::gen_row<display_unlock_whole>(0x4961d4, "en4_display_unlock_whole"),
    bind::gen_row<display_pixel_mode>(0x496284, "en2_get_a2dba5_byte"),
    bind::gen_row<display_pixel_format>(0x49628c, "en4_display_pixel_format"),
    bind::gen_row<display_set_mode>(0x496304, "en2_display_width"),
    bind::gen_row<frame_begin_3d>(0x49632c, "en2_hw3d_query_b5f94"),
    bind::gen_row<frame_end_3d>(0x49635c, "en2_hw3d_query_b5fb8"),
    bind::gen_row<texture_setup>(0x4966d8, "en2_texture_setup"),
    bind::gen_row<chain_table_entries>(0x496718, "en4_slot_list_init"),
    bind::gen_row<slot_list_init_fwd>(0x496774, "en4_slot_list_init_fwd"),
    bind::gen_row<resource_mgr_init>(0x496fb4, "en2_resource_mgr_init"),
    bind::gen_row<textures_load>(0x497390, "en9_textures_load"),
    bind::gen_row<texture_compare>(0x4977cc, "en5_texture_compare"),
    bind::gen_row<files_close_all>(0x497828, "en2_files_close_all"),
    bind::first_row<rect6_reset>(0x4979fc, "en2_rect6_reset"),
    bind::gen_row<keyed_list_add>(0x497a68, "en4_keyed_list_add"),
    bind::gen_row<session_enum>(0x497c7c, "en4_session_enum"),
    bind::gen_row<session_listbox_sync>(0x497d2c, "session_listbox_sync"),
    bind::gen_row<keyed_list_set>(0x498194, "en4_keyed_list_set"),
    bind::gen_row<keyed_list_set_kind>(0x4981e0, "en4_keyed_list_set_kind"),
    bind::gen_row<keyed_list_set_mode>(0x498250, "en4_keyed_list_set_mode"),
    bind::gen_row<enum_players_cb>(0x4982d4, "en4_enum_players_cb"),
    bind::gen_row<records_reset>(0x498380, "en4_records_reset"),
    bind::gen_row<obj_free_slots>(0x4984e0, "en2_obj_free_slots"),
    bind::gen_row<copy_player_name>(0x4988b4, "en2_lstrcpy_c4"),
    bind::gen_row<player_name_block>(0x4988c8, "en2_addr_c4"),
    bind::gen_row<copy_callsign>(0x4988d0, "en2_lstrcpy_44"),
    bind::gen_row<callsign_block>(0x4988e0, "en2_addr_44"),
    bind::gen_row<create_local_player>(0x4988e8, "en4_dplay_create_player"),
    bind::first_row<resource_init>(0x498b2c, "en2_resource_init"),
    bind::gen_row<open_game_file>(0x498b38, "en2_file_open"),
    bind::gen_row<file_read>(0x498bb8, "en4_file_read"),
    bind::gen_row<start_load_thread>(0x498bd8, "en2_load_thread_start"),
    bind::gen_row<load_thread_proc>(0x498c38, "en2_load_thread_proc"),
    bind::gen_row<close_load_handle>(0x498c70, "en2_handle_close"),
    bind::gen_row<close_handle>(0x498cb0, "en2_close_handle"),
    bind::gen_row<file_load>(0x498d18, "en4_file_load"),
    bind::gen_row<paths_setup>(0x498ddc, "en8_paths_setup"),
    bind::gen_row<file_build_path>(0x499408, "en7_file_build_path"),
    bind::gen_row<file_path_in_place>(0x499564, "en7_file_path_in_place"),
    bind::gen_row<cd_drive_letter>(0x499958, "en2_get_a3a5d0"),
    bind::gen_row<slots_clear>(0x499960, "en2_slots_clear"),
    bind::gen_row<special_object_lists_set>(0x49d494, "en4_cs_reset_a3c890"),
    bind::first_row<collide_shift_set>(0x49d4ac, "en2_set_4e8430"),
    bind::gen_row<key_sequences_build>(0x49de80, "en7_key_sequences_build"),
    bind::gen_row<key_sequence_feed>(0x49dfac, "en5_key_sequence_feed"),
    bind::gen_row<input_mode_set>(0x49e0c0, "en2_input_mode_set"),
    bind::gen_row<input_mode_get>(0x49e108, "en2_get_a5d370"),
    bind::gen_row<dinput_keyboard_init>(0x49e110, "en5_dinput_keyboard_init"),
    bind::gen_row<dinput_release>(0x49e44c, "en4_dinput_release"),
    bind::gen_row<read_keyboard>(0x49e638, "en5_keyboard_read"),
    bind::gen_row<snapshot_key_states>(0x49e9d8, "en4_key_state_snapshot"),
    bind::gen_row<keys_clear>(0x49ea8c, "en2_keys_clear"),
    bind::gen_row<input_mode_reset>(0x49eab8, "en4_input_mode_reset"),
    bind::gen_row<key_get>(0x49eb30, "en2_key_get"),
    bind::gen_row<key_set>(0x49eb3c, "en2_key_set"),
    bind::gen_row<key_take>(0x49eb5c, "en2_key_take"),
    bind::gen_row<key_clear>(0x49eb88, "en4_key_clear"),
    bind::gen_row<key_down>(0x49ecf4, "en2_key_down"),
    bind::gen_row<push_key_code>(0x49ed48, "en2_key_queue_push"),
    bind::first_row<message_shift_down_set>(0x49eda4, "en2_set_a5da20"),
    bind::first_row<key_counters_clear>(0x49ee74, "en2_key_counters_clear"),
    bind::first_row<dpc_set_base>(0x49ee90, "en2_dpc_set_base"),
    bind::gen_row<dpc_get_base>(0x49ee98, "en2_dpc_get_base"),
    bind::gen_row<dbscan_hierarchy>(0x4a15d4, "en5_dbscan_hierarchy"),
    bind::first_row<lighting_nop>(0x4a1ee0, "en2_nop", 0),
    bind::gen_row<shutdown_dispatch>(0x4a1ee1, "en2_shutdown_dispatch"),
    bind::gen_row<shutdown_final>(0x4a1ef9, "en2_shutdown_final"),
    bind::gen_row<pairs_reset>(0x4a1f40, "en2_pairs_reset"),
    bind::gen_row<pad_byte_set>(0x4a1f6c, "en4_pad_byte_set"),
    bind::first_row<lighting_nop>(0x4a2054, "en4_nop_4a2054", 0),
    bind::first_row<keys_clear>(0x4a2058, "en2_keys_clear"),
    bind::gen_row<input_mode_reset_thunk>(0x4a2060, "en4_thunk_49eab8"),
    bind::gen_row<first_key>(0x4a2068, "en2_input_4a2068"),
    bind::gen_row<joystick_poll>(0x4a20c4, "en7_joystick_poll"),
    bind::gen_row<mouse_setup>(0x4a21d4, "en2_tables_204c_reset"),
    bind::gen_row<joy_direction>(0x4a22e4, "en4_joy_direction"),
    bind::gen_row<input_get_num_players>(0x4a2470, "en4_input_get_num_players"),
    bind::gen_row<read_mouse_state>(0x4a247c, "en7_joy_state_read"),
    bind::gen_row<joy_open>(0x4a2644, "en4_joy_open"),
    bind::gen_row<pad_last_button>(0x4a2828, "en4_pad_last_button"),
    bind::gen_row<snapshot_joystick>(0x4a28d0, "en8_joy_snapshot"),
    bind::gen_row<exit_handlers_run>(0x4a2dcc, "en7_exit_handlers_run"),
    bind::gen_row<picture_destroy>(0x4a2e8c, "en2_widget_4a2e8c"),
    bind::gen_row<render_set_background>(0x4a2ea0, "en7_render_set_background"),
    bind::gen_row<load_file_async>(0x4a2f60, "en2_load_file_async"),
    bind::gen_row<handle_close_notify>(0x4a2fa4, "en2_handle_close_notify"),
    bind::gen_row<picture_release>(0x4a2fdc, "en2_display_rect_24"),
    bind::gen_row<background_blit>(0x4a2ffc, "en7_background_blit"),
    bind::gen_row<en_wg_image_setup>(0x4a3438, "image_setup"),
    bind::gen_row<pcx_to_surface>(0x4a3494, "en7_pcx_to_surface"),
    bind::gen_row<kbdev_update>(0x4a3964, "en5_kbdev_update"),
    bind::gen_row<widget_base_create>(0x4a3fa0, "en2_widget_base_create"),
    bind::gen_row<destroy_widget_record>(0x4a3ff4, "en4_widget_destroy"),
    bind::gen_row<control_create>(0x4a4068, "en4_control_create"),
    bind::gen_row<brush_free>(0x4a4104, "en2_brush_free"),
    bind::gen_row<brush_set>(0x4a4180, "en2_brush_set"),
    bind::gen_row<widget_paint_colors>(0x4a41bc, "en2_widget_paint_colors"),
    bind::gen_row<widget_focus_on_activate>(0x4a41f0, "en2_widget_4a41f0"),
    bind::own_row(0x4a4204, b_fill_rect_btnface, "en4_fill_rect_btnface", 3),
    bind::gen_row<picture_button_create>(0x4a4264, "en2_widget_create_4a4264"),
    bind::gen_row<widget_base_init>(0x4a42c0, "en4_widget_base_init"),
    bind::gen_row<create_button>(0x4a4354, "en2_create_button"),
    bind::gen_row<button_click>(0x4a4394, "en2_sm_f5"),
    bind::gen_row<sm_f0>(0x4a43b0, "en2_sm_f0"),
    bind::gen_row<sm_f2>(0x4a43e0, "en2_sm_f2"),
    bind::gen_row<sm_f1>(0x4a43f8, "en2_sm_f1"),
    bind::gen_row<sm_f3>(0x4a4428, "en2_sm_f3"),
    bind::gen_row<widget_set_style_msg>(0x4a4440, "en2_set_68_sm_f4"),
    bind::gen_row<activate_widget>(0x4a4484, "en4_widget_activate"),
    bind::gen_row<dialog_key>(0x4a44d0, "en2_dialog_key"),
    bind::gen_row<button_key>(0x4a4504, "en4_button_key", 4),
    bind::gen_row<text_button_draw_item>(0x4a45f4, "en7_text_button_draw_item"),
    bind::gen_row<widget_create_text_button>(0x4a490c, "widget_create_text_button"),
    bind::gen_row<widget_style_finalize>(0x4a4a24, "en4_widget_style_finalize"),
    bind::gen_row<button_state>(0x4a4a80, "en2_button_state"),
    bind::gen_row<widget_highlight>(0x4a4a94, "en2_set_c4_redraw"),
    bind::gen_row<button_set_style>(0x4a4ab0, "en2_button_set_style"),
    bind::gen_row<widget_cycle_input>(0x4a4b04, "en4_widget_cycle_input"),
    bind::gen_row<load_state0_pictures>(0x4a4b50, "en4_widget_set_nav_keys"),
    bind::gen_row<load_state0_picture_ids>(0x4a4bdc, "en2_widget_4a4bdc"),
    bind::gen_row<widget_set_keys>(0x4a4c00, "en4_widget_set_keys"),
    bind::gen_row<widget_set_keys_alt>(0x4a4c78, "en4_widget_set_keys_alt"),
    bind::gen_row<widget_set_second_flag_pictures>(0x4a4d68, "en4_widget_set_keys_3"),
    bind::gen_row<widget_draw_item>(0x4a4e00, "en7_widget_draw_item"),
    bind::gen_row<widget_draw_bitmap>(0x4a4eb4, "en7_widget_draw_bitmap"),
    bind::gen_row<draw_focus_frame>(0x4a5060, "en7_draw_focus_frame"),
    bind::gen_row<button_text_draw>(0x4a5110, "en7_button_text_draw"),
    bind::gen_row<widget_create_panel>(0x4a5290, "en4_widget_create_panel"),
    bind::gen_row<create_listbox>(0x4a5344, "en4_create_listbox"),
    bind::gen_row<list_select_current>(0x4a5394, "en2_list_select_current"),
    bind::gen_row<list_add_item>(0x4a53c4, "en2_list_add_item"),
    bind::gen_row<list_add>(0x4a5418, "en2_sm_180"),
    bind::gen_row<list_delete>(0x4a5430, "en2_sm_182"),
    bind::gen_row<list_find_exact>(0x4a5470, "en2_sm_1a2"),
    bind::gen_row<list_count>(0x4a54b4, "en2_sm_18b"),
    bind::gen_row<list_get_cursel>(0x4a54cc, "en4_list_get_cursel"),
    bind::gen_row<list_item_data>(0x4a54fc, "en2_sm_199"),
    bind::gen_row<list_text>(0x4a559c, "en4_list_sm_189"),
    bind::gen_row<list_insert>(0x4a55f4, "en2_sm_181"),
    bind::gen_row<list_reset>(0x4a5630, "en2_sm_184"),
    bind::gen_row<list_set_cursel>(0x4a56f8, "en2_sm_186"),
    bind::gen_row<widget_fire_a>(0x4a59b0, "en4_widget_fire_a"),
    bind::gen_row<create_combobox>(0x4a5b34, "en2_create_combobox"),
    bind::gen_row<combo_add>(0x4a5b6c, "en2_sm_143"),
    bind::gen_row<combo_get>(0x4a5bf0, "en2_sm_147"),
    bind::gen_row<combo_set>(0x4a5d8c, "en2_sm_14e"),
    bind::gen_row<widget_fire_b>(0x4a5e6c, "en4_widget_fire_b"),
    bind::gen_row<widget_create_sprite>(0x4a5f40, "en4_widget_create_sprite"),
    bind::gen_row<create_edit>(0x4a5fa8, "en2_create_edit"),
    bind::gen_row<edit_limit_text>(0x4a5fe0, "en2_sm_c5"),
    bind::gen_row<widget_image_create>(0x4a6078, "en2_widget_image_create"),
    bind::gen_row<create_static>(0x4a60bc, "en2_create_static"),
    bind::gen_row<create_listview>(0x4a61c8, "en2_create_listview"),
    bind::gen_row<listview_ensure_visible>(0x4a625c, "en2_sm_1013"),
    bind::gen_row<listview_item_count>(0x4a63d8, "en2_sm_1004"),
    bind::gen_row<listview_insert>(0x4a64c4, "en4_listview_insert"),
    bind::gen_row<listview_get_text>(0x4a6564, "en4_listview_get_text"),
    bind::gen_row<sm_1024>(0x4a6588, "en2_sm_1024"),
    bind::gen_row<sm_1026>(0x4a65a0, "en2_sm_1026"),
    bind::gen_row<sm_1001>(0x4a65b8, "en2_sm_1001"),
    bind::gen_row<create_trackbar>(0x4a6648, "en2_create_trackbar"),
    bind::gen_row<trackbar_get>(0x4a6710, "en2_sm_400"),
    bind::gen_row<trackbar_page>(0x4a6818, "en2_sm_415"),
    bind::gen_row<trackbar_set>(0x4a6830, "en2_sm_405"),
    bind::gen_row<trackbar_range>(0x4a6844, "en2_sm_406"),
    bind::gen_row<trackbar_ticks>(0x4a690c, "en2_sm_414"),
    bind::gen_row<widget_delete>(0x4a6920, "en2_widget_delete"),
    bind::gen_row<window_obj_init>(0x4a6ac8, "en4_window_obj_init"),
    bind::gen_row<window_obj_destroy>(0x4a6b10, "en4_window_obj_destroy"),
    bind::gen_row<register_class>(0x4a6b80, "en4_register_class"),
    bind::gen_row<create_main_window>(0x4a6be8, "en4_create_main_window"),
    bind::gen_row<window_enable>(0x4a6dd8, "en4_window_enable"),
    bind::gen_row<is_window_enabled>(0x4a6e0c, "en2_window_enabled"),
    bind::gen_row<invalidate>(0x4a6e2c, "en2_invalidate"),
    bind::gen_row<show_window>(0x4a6ee4, "en2_show_window"),
    bind::gen_row<window_get_text>(0x4a6ef4, "en2_sm_gettext"),
    bind::gen_row<widget_set_label>(0x4a6f08, "en4_widget_set_label"),
    bind::gen_row<focus_widget>(0x4a6f80, "en4_widget_set_focus"),
    bind::gen_row<has_focus>(0x4a6f9c, "en2_has_focus"),
    bind::gen_row<window_subclass>(0x4a7118, "en2_window_subclass"),
    bind::gen_row<wndproc_size>(0x4a7924, "en2_wndproc_size"),
    bind::gen_row<wndproc_command>(0x4a7958, "en2_wndproc_command"),
    bind::gen_row<pages_each>(0x4a7ba4, "en2_pages_each"),
    bind::gen_row<open_joystick_device>(0x4a7be0, "en7_joy_open_device"),
    bind::gen_row<add_joystick_device>(0x4a7dbc, "en7_joy_device_add"),
    bind::gen_row<joy_enum_device_cb>(0x4a8284, "en7_joy_enum_device_cb"),
    bind::gen_row<joy_enum_object>(0x4a8330, "en5_joy_enum_object"),
    bind::gen_row<game_longjmp_quit>(0x4a8f24, "en4_game_longjmp_quit"),
    bind::gen_row<main_window_get>(0x4a8f34, "en4_widget_mgr_begin"),
    bind::gen_row<mem_alloc>(0x4a8f48, "en4_mem_alloc"),
    bind::gen_row<game_strcmp>(0x4a91b0, "en7_strcmp"),
    bind::gen_row<load_input_settings>(0x4a97f4, "en8_input_settings_load"),
    bind::gen_row<input_config_save>(0x4a9c38, "en7_input_config_save"),
    bind::gen_row<dialog_create>(0x4a9dd0, "en2_widget_4a9dd0"),
    bind::own_row(0x4a9e4c, b_dialog_end, "en2_dialog_end", 4),
    bind::gen_row<dialog_message>(0x4a9e70, "en2_dialog_message"),
    bind::gen_row<dialog_proc>(0x4a9e88, "en7_dialog_proc"),
    bind::gen_row<ret1>(0x4a9ff0, "en2_ret1"),
    bind::gen_row<destroy_array_block>(0x4a9ff8, "en2_block_header"),
    bind::gen_row<mem_free>(0x4aa018, "en4_mem_free"),
    bind::gen_row<component_clear>(0x4aa020, "en2_component_clear"),
    bind::gen_row<gdi_free>(0x4aa064, "en2_gdi_free"),
    bind::gen_row<bitmap_load>(0x4aa098, "en7_bitmap_load"),
    bind::gen_row<palette_create>(0x4aa1bc, "en4_palette_create"),
    bind::gen_row<dib_stretch>(0x4aa2d8, "en7_dib_stretch"),
    bind::gen_row<mem_free>(0x4aa39c, "en4_mem_free"),
    bind::gen_row<sound_object_free>(0x4aa450, "en7_sound_object_free"),
    bind::gen_row<dsound_create>(0x4aa524, "en7_dsound_create"),
    bind::gen_row<session_dplay_interface>(0x4aa68c, "en2_get_24"),
    bind::gen_row<dplay_host_session>(0x4aa690, "en7_dplay_host_session"),
    bind::gen_row<dplay_join_session>(0x4aa7dc, "en7_dplay_join_session"),
    bind::gen_row<session_flag>(0x4aaa58, "en4_get_18"),
    bind::gen_row<session_hosting>(0x4aaa5c, "en4_get_0c"),
    bind::first_row<session_set_hosting>(0x4aaa60, "en2_set_c_1"),
    bind::gen_row<session_game_type_get>(0x4aaa70, "en2_get_1c"),
    bind::gen_row<session_game_type_set>(0x4aaa74, "en4_set_1c_via_30"),
    bind::gen_row<dplay_report>(0x4aaa88, "en4_dplay_report"),
    bind::gen_row<dplay_report>(0x4aaacc, "en4_dplay_report"),
    bind::first_row<lighting_nop>(0x4aabc4, "en2_nop", 0),
    bind::gen_row<dperr_name>(0x4aac00, "en4_dperr_name"),
    bind::gen_row<purge_player_list>(0x4ab2f0, "en7_player_list_purge"),
    bind::gen_row<enumerate_sessions>(0x4ab43c, "en7_dplay_enum_sessions"),
    bind::first_row<set_on_failure>(0x4ab72c, "en2_set_254"),
    bind::first_row<set_on_success>(0x4ab734, "en2_set_258"),
    bind::gen_row<net_session_destroy>(0x4ab9d0, "en7_net_session_destroy"),
    bind::gen_row<net_session_start>(0x4abb68, "en7_net_session_start"),
    bind::gen_row<addr_5c>(0x4ac040, "en4_addr_5c"),
    bind::gen_row<worker_password_set>(0x4ac044, "en4_strcpy_dc"),
    bind::gen_row<addr_dc>(0x4ac06c, "en4_addr_dc"),
    bind::gen_row<worker_arena_get>(0x4ac0ac, "en4_get_1dc"),
    bind::gen_row<set_58>(0x4ac0b4, "en4_set_58"),
    bind::gen_row<worker_type>(0x4ac0b8, "en4_get_58"),
    bind::gen_row<run_net_thread>(0x4ac134, "en7_net_thread", 2),
    bind::gen_row<enum_sessions_cb>(0x4ac2f0, "en7_enum_sessions_cb"),
    bind::gen_row<thread_entry>(0x4ac494, "en4_thread_entry"),
    bind::gen_row<reg_set_path>(0x4ac4b0, "en2_reg_set_path"),
    bind::gen_row<reg_default_path>(0x4ac4e8, "en2_reg_default_path"),
    bind::gen_row<reg_open>(0x4ac528, "en2_reg_open"),
    bind::gen_row<reg_create>(0x4ac550, "en2_reg_create"),
    bind::gen_row<reg_flush>(0x4ac590, "en2_reg_flush"),
    bind::gen_row<reg_read_int>(0x4ac5bc, "en4_reg_read_int"),
    bind::gen_row<reg_read_data>(0x4ac5e4, "en2_reg_read_data"),
    bind::gen_row<reg_write_int>(0x4ac614, "en4_reg_write_int"),
    bind::gen_row<reg_write_string>(0x4ac638, "en2_reg_write_string"),
    bind::gen_row<reg_write_data>(0x4ac65c, "en2_reg_write_data"),
    bind::gen_row<run_game_tick>(0x4ac714, "en2_game_tick"),
    bind::gen_row<window_activate>(0x4ac718, "en4_window_activate"),
    bind::gen_row<window_frame_sizes>(0x4ac7f4, "en7_window_frame_sizes"),
    bind::own_row(0x4ac8a8, b_key_release, "en2_key_release", 2),
    bind::own_row(0x4ac900, b_key_event, "en2_key_event", 2),
    bind::own_row(0x4ac950, b_f10_key, "en2_f10_key", 3),
    bind::own_row(0x4aca1c, b_display_set_client_origin, "en2_display_aca1c", 3),
    bind::gen_row<ui_resume_64>(0x4aca28, "en2_ui_resume_64"),
    bind::gen_row<timer_cb_68>(0x4aca68, "en2_timer_cb_68"),
    bind::gen_row<ui_resume_6c>(0x4aca90, "en2_ui_resume_6c"),
    bind::gen_row<timer_cb_70>(0x4acad0, "en2_timer_cb_70"),
    bind::gen_row<timer_cb_60>(0x4acaf8, "en2_timer_cb_60"),
    bind::gen_row<movie_window_handler>(0x4acb1c, "en2_4acb1c"),
    bind::gen_row<node_list_free>(0x4acd80, "en2_node_list_free"),
    bind::gen_row<get_10>(0x4ace88, "en2_get_10"),
    bind::gen_row<slots_each_active>(0x4ace8c, "en4_slots_each_active"),
    bind::gen_row<render_flag_a>(0x4ad21c, "en4_set_render_flag_a"),
    bind::gen_row<screen_rect_outline>(0x4ad624, "screen_rect_outline"),
    bind::first_row<set_screen_ptr>(0x4ad82c, "en2_set_screen_ptr"),
    bind::gen_row<tex_pages_free>(0x4b270c, "pf4_tex_pages_free"),
    bind::gen_row<crt_utoa>(0x4b276e, "pf2_crt_utoa"),
    bind::gen_row<crt_itoa>(0x4b27b8, "pf2_crt_itoa"),
    bind::gen_row<text_draw>(0x4b31d0, "pf4_text_draw"),
    bind::gen_row<text_draw_centered>(0x4b3330, "pf4_text_draw_centered"),
    bind::gen_row<text_width>(0x4b3a44, "pf4_text_width"),
    bind::gen_row<text_height>(0x4b3a90, "pf4_text_height"),
    bind::gen_row<text_set_color>(0x4b3b84, "pf2_text_set_color"),
    bind::gen_row<text_set_shadow>(0x4b3bac, "pf2_text_set_shadow"),
    bind::gen_row<ddraw_init>(0x4b3d80, "pf3_ddraw_init"),
    bind::gen_row<ddraw_release>(0x4b41a0, "pf4_ddraw_release"),
    bind::gen_row<cursor_unclip>(0x4b42b8, "pf2_cursor_unclip"),
    bind::gen_row<ddraw_restore_and_clip>(0x4b42c8, "pf4_ddraw_restore_and_clip"),
    bind::gen_row<release_display_surfaces>(0x4b4374, "pf2_ddraw_release_surfaces"),
    bind::gen_row<set_display_mode>(0x4b45a0, "pf3_ddraw_set_mode"),
    bind::gen_row<ddraw_flip_to_gdi>(0x4b480c, "pf2_ddraw_flip_to_gdi"),
    bind::gen_row<create_surface>(0x4b4828, "pf2_ddraw_create_surface"),
    bind::gen_row<ddraw_release_surface>(0x4b48b8, "pf2_ddraw_release_surface"),
    bind::gen_row<ddraw_create_flip_chain>(0x4b48f4, "pf2_ddraw_create_flip_chain"),
    bind::gen_row<ddraw_show_cursor>(0x4b4a54, "pf2_ddraw_show_cursor"),
    bind::gen_row<ddraw_create_window_surfaces>(0x4b4b18, "pf2_ddraw_create_window_surfaces"),
    bind::gen_row<ddraw_attach_clipper>(0x4b4bb4, "pf2_ddraw_attach_clipper"),
    bind::gen_row<detach_clipper>(0x4b4c34, "pf2_ddraw_detach_clipper"),
    bind::gen_row<enter_fullscreen>(0x4b4c80, "pf3_ddraw_enter_fullscreen"),
    bind::gen_row<ddraw_fill_rect_fog>(0x4b4e38, "pf2_ddraw_fill_rect_fog"),
    bind::gen_row<d3d_clear_fog>(0x4b4e98, "pf4_d3d_clear_fog"),
    bind::gen_row<ddraw_get_dc>(0x4b50a4, "pf2_ddraw_get_dc"),
    bind::gen_row<ddraw_release_dc>(0x4b50b8, "pf2_ddraw_release_dc"),
    bind::gen_row<ddraw_wait_vblank>(0x4b50cc, "pf2_ddraw_wait_vblank"),
    bind::gen_row<ddraw_set_flip>(0x4b50f8, "pf2_ddraw_set_flip"),
    bind::gen_row<ddraw_present_rect>(0x4b52b8, "pf4_ddraw_present_rect"),
    bind::gen_row<mode_compare>(0x4b584c, "pf2_mode_compare"),
    bind::gen_row<read_ddraw_caps>(0x4b5874, "pf2_ddraw_get_caps"),
    bind::gen_row<ddraw_enum_modes_cb>(0x4b592c, "pf2_ddraw_enum_modes_cb"),
    bind::gen_row<ddraw_get_refresh_rate>(0x4b5988, "pf2_ddraw_get_refresh_rate"),
    bind::gen_row<measure_refresh_rate>(0x4b598c, "pf6_ddraw_measure_refresh"),
    bind::gen_row<ddraw_get_pixel_masks>(0x4b5a20, "pf2_ddraw_get_pixel_masks"),
    bind::gen_row<ddraw_resize_window>(0x4b5a94, "pf2_ddraw_resize_window"),
    bind::gen_row<ddraw_set_client_origin>(0x4b5b40, "pf2_ddraw_set_client_origin"),
    bind::gen_row<d3d_init>(0x4b5bf0, "pf4_d3d_init"),
    bind::gen_row<d3d_get_device_caps>(0x4b5ce8, "pf4_d3d_get_device_caps"),
    bind::gen_row<d3d_device_create>(0x4b5e00, "pf4_d3d_create_device"),
    bind::gen_row<release_d3d_device>(0x4b5ee8, "pf4_d3d_release_device"),
    bind::gen_row<d3d_is_active>(0x4b5f60, "pf2_d3d_is_active"),
    bind::gen_row<d3d_get_device>(0x4b5f8c, "pf2_d3d_get_device"),
    bind::gen_row<d3d_begin_scene>(0x4b5f94, "pf2_d3d_begin_scene"),
    bind::gen_row<d3d_end_scene>(0x4b5fb8, "pf2_d3d_end_scene"),
    bind::gen_row<apply_render_states>(0x4b5fc8, "pf2_d3d_apply_render_states"),
    bind::gen_row<create_materials>(0x4b6320, "pf6_d3d_create_materials"),
    bind::gen_row<d3d_set_background_color>(0x4b6428, "pf6_d3d_set_background_color"),
    bind::gen_row<sound_listener_defaults>(0x4b7fa4, "pf4_sound_listener_defaults"),
    bind::gen_row<sound_listener_locate>(0x4b8010, "pf4_sound_listener_locate"),
    bind::gen_row<sound_settings_defaults>(0x4b84a0, "pf4_sound_settings_defaults"),
    bind::gen_row<cd_open>(0x4b858c, "pf4_cd_open"),
    bind::gen_row<cd_close>(0x4b8694, "pf4_cd_close"),
    bind::gen_row<cd_play>(0x4b86dc, "pf4_cd_play"),
    bind::gen_row<cd_set_end_callback>(0x4b8990, "pf2_cd_set_end_callback"),
    bind::gen_row<cd_set_tracks>(0x4b8a28, "pf2_cd_set_tracks"),
    bind::gen_row<cd_get_mode>(0x4b8ad4, "pf2_cd_get_mode"),
    bind::gen_row<run_cd_command>(0x4b8b40, "pf3_cd_command"),
    bind::gen_row<cd_find_aux_device>(0x4b8eac, "pf4_cd_find_aux_device"),
    bind::gen_row<cd_set_volume>(0x4b8f48, "pf2_cd_set_volume"),
    bind::gen_row<cd_set_use_aux_volume>(0x4b8fc8, "pf2_cd_set_use_aux_volume"),
    bind::gen_row<cd_monitor_thread>(0x4b902c, "pf6_cd_monitor_thread"),
    bind::gen_row<sound_startup>(0x4b90d0, "pf4_sound_startup"),
    bind::gen_row<sound_bank_load_thunk>(0x4b9140, "pf2_sound_bank_load_thunk"),
    bind::gen_row<sound_get_level>(0x4b9150, "pf2_sound_get_level"),
    bind::gen_row<sound_stop_by_key>(0x4b9240, "pf2_sound_stop"),
    bind::gen_row<sfx_stop_all_thunk>(0x4b9268, "pf2_sfx_stop_all_thunk"),
    bind::gen_row<sfx_update_thunk>(0x4b9270, "pf2_sfx_update_thunk"),
    bind::gen_row<music_cd_ctor>(0x4b92b0, "pf2_music_cd_ctor"),
    bind::gen_row<music_cd_open>(0x4b92c0, "pf2_music_cd_open"),
    bind::gen_row<music_cd_play_track>(0x4b92e0, "pf2_music_cd_play_track"),
    bind::gen_row<music_cd_pause>(0x4b931c, "pf2_music_cd_pause"),
    bind::gen_row<music_cd_resume>(0x4b9334, "pf2_music_cd_resume"),
    bind::gen_row<dserr_filter>(0x4b94c4, "pf2_dserr_filter"),
    bind::gen_row<init_direct_sound>(0x4b94f4, "pf4_dsound_init"),
    bind::gen_row<dsound_create_buffer>(0x4b97b0, "pf2_dsound_create_buffer"),
    bind::gen_row<movie_init>(0x4b9bf0, "pf2_movie_init"),
    bind::gen_row<movie_set_double_size>(0x4b9c7c, "pf2_movie_set_double_size"),
    bind::gen_row<set_movie_window>(0x4b9c84, "pf6_movie_set_window"),
    bind::gen_row<open_movie>(0x4b9de0, "pf6_movie_open"),
    bind::gen_row<movie_play>(0x4ba15c, "pf4_movie_play"),
    bind::gen_row<movie_notify_done>(0x4ba39c, "pf2_movie_notify_done", 1),
    bind::gen_row<create_sample>(0x4ba4ec, "pf6_sample_create"),
    bind::gen_row<sample_stop>(0x4ba67c, "pf2_sample_stop"),
    bind::gen_row<sample_read_header>(0x4ba95c, "pf6_sample_read_header"),
    bind::gen_row<voice_stop>(0x4baac0, "pf2_voice_stop"),
    bind::gen_row<voice_read>(0x4bac7c, "pf6_voice_read"),
    bind::gen_row<group_alloc_voice>(0x4bae50, "pf4_group_alloc_voice"),
    bind::gen_row<group_find_voice>(0x4baf9c, "pf2_group_find_voice"),
    bind::gen_row<group_stop_all>(0x4bafdc, "pf2_group_stop_all"),
    bind::gen_row<group_read>(0x4bb03c, "pf5_group_read"),
    bind::gen_row<sound_bank_construct>(0x4bb1b0, "pf2_sound_bank_construct"),
    bind::gen_row<sound_bank_destruct>(0x4bb1e4, "pf2_sound_bank_destruct"),
    bind::gen_row<load_sound_bank>(0x4bb1f0, "pf3_sound_bank_load"),
    bind::gen_row<sound_bank_free>(0x4bb6c4, "pf2_sound_bank_free"),
    bind::gen_row<bank_program>(0x4bb738, "pf2_bank_program"),
    bind::gen_row<find_sfx_slot>(0x4bbdcc, "pf5_sfx_slot_find"),
    bind::gen_row<update_sfx>(0x4bc4e4, "pf5_sfx_update"),
    bind::gen_row<error_box>(0x4bc660, "pf5_error_box"),
    bind::gen_row<game_strstr>(0x4bc710, "pf5_strstr"),
    bind::gen_row<thread_data>(0x4bc7da, "pf5_thread_data"),
    bind::gen_row<hook_nop>(0x4bc7df, "pf5_hook_nop"),
    bind::gen_row<fd_add_thunk>(0x4bc7e0, "pf5_fd_add"),
    bind::gen_row<fd_clear_thunk>(0x4bc7e5, "pf5_fd_clear"),
    bind::gen_row<crt_startup>(0x4bc911, "pf5_crt_startup"),
    bind::gen_row<crt_exit>(0x4bc957, "pf5_crt_exit"),
    bind::gen_row<grid_cell_triangle>(0x4bcb70, "pf5_grid_cell_triangle"),
    bind::gen_row<crt_memset>(0x4bf830, "pf2_crt_memset"),
    bind::gen_row<array_construct>(0x4bf848, "pf5_array_construct"),
    bind::own_row(0x4bf920, b_tex_format_enum_cb, "pf3_tex_format_enum_cb", 5),
    bind::gen_row<fit_texture_size>(0x4bfc88, "pf3_tex_fit_size"),
    bind::gen_row<tex_choose_format>(0x4bfe50, "pf3_tex_choose_format"),
    bind::gen_row<tex_format_bits>(0x4bfed0, "pf2_tex_format_bits"),
    bind::gen_row<tex_create>(0x4bff08, "pf3_tex_create"),
};

} // namespace

// ROWS has internal linkage through the unnamed namespace, so this definition is what lets other
// code walk the rows. The span copies nothing: it points at the constant array, which lasts for
// the whole program, and it takes its length from the array, so a row added to ROWS shows up here
// with no count to update.
const std::span<const bind::row> bind::gen_t_rows = ROWS;

// Registers the rows under the table name gen_t and then declares the calls that come with fewer
// words. The two parts are linked by address alone: an address changed in ROWS must also be
// changed in its short-call entry below, if it has one, as nothing here checks that they agree.
RT_BIND_TABLE(gen_t)
{
    // Binds the whole array in one call, so a new function needs a row and no further line here,
    // unless the game also calls it with fewer words than it reads. Rows are told apart by address
    // and not by function: mem_free, dplay_report and keys_clear each stand at two addresses and
    // lighting_nop at five, so a change to one of these functions affects each place where it is
    // bound.
    bind::bind_rows(ROWS);
    // Calls the game makes with fewer words than the function reads; the
    // missing words read as 0. The window dispatch hands the size and the
    // movie notification slots (object, x, y) and (object, wParam, lParam),
    // and the owner drawing slot (control, DRAWITEMSTRUCT): the generic
    // drawing reads one word more only to pass it on to the class's state
    // slot, which for every class that draws through it reads the widget
    // alone; the heap's lock and unlock hooks run the do-nothing hook with
    // nothing. The system-key slot hands (object, wParam) to the F10 handler,
    // whose flag then reads 0.
    rt_set_short_call(0x4a7924, 3); // wndproc_size
    // The count is what the notification slot passes: the object, wParam and lParam. If the
    // handler reads a word after those, it gets 0, so it must not rely on a fourth word when it is
    // reached through that slot.
    rt_set_short_call(0x4acb1c, 3); // movie_window_handler
    // Two words come from the owner-drawing slot, so the third one that widget_draw_item reads is
    // 0 on this path. A class whose state slot began to use that word would find 0 there and not a
    // value from the game. Such a change would need the slot's call to pass the word, and this
    // count to be raised to match.
    rt_set_short_call(0x4a4e00, 2); // widget_draw_item
    // With a count of 0 the hook can be entered with no words at all, and any word it read would
    // be 0. That does no harm as long as the hook does nothing; one that used its arguments could
    // not tell a lock or unlock call from one that passes zeros.
    rt_set_short_call(0x4bc7df, 0); // hook_nop
    // Pairs with b_f10_key, which picks word 2: with two words passed, that index lies past the
    // end. The row itself keeps an arity of 3 for the calls that do pass the flag, so both forms
    // reach the same adapter and differ just in whether the flag can be other than 0.
    rt_set_short_call(0x4ac950, 2); // f10_key
}
