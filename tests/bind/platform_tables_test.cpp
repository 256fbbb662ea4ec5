// The platform library's rows of the generated table and its own binding
// table, against the game's lists: each row whose body exists is bound at its
// address under its name (with the game's word count in the generated
// table); the rest wait for the sound, music, movie and text modules and
// the world's grid, and stay unbound until then.
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <gtest/gtest.h>

#include <cstdint>

// Declared at global scope on purpose: inside the namespace below, the same lines would declare
// new functions of that namespace, and the calls would not reach the global ones.
void rt_bind_gen_t();
void rt_bind_platform();

namespace platform_tables_test {
namespace {

// Finds a binding by a linear scan and returns the first entry with that address, or null when
// there is none. The result points into the runtime's own table and is not a copy, so the tests
// use it before TearDown clears the bindings.
const rt_binding* binding(uint32_t address)
{
    for (int i = 0; i < rt_bind_count(); i++)
        if (rt_bindings()[i].address == address)
            return &rt_bindings()[i];
    // Null means "not bound", which both tests treat as a row to skip and not as a failure.
    return nullptr;
}

// Gives each test reserved guest memory and leaves neither bindings nor the reservation behind for
// the next one.
struct PlatformTables : testing::Test {
    // A failed reservation is a fatal failure in SetUp, so GoogleTest skips the test body but
    // still runs TearDown.
    void SetUp() override { ASSERT_EQ(rt_mem_reserve(), 0); }
    void TearDown() override
    {
        rt_binds_clear();
        rt_mem_release();
    }
};

// Looks up each listed row and compares name and word count only when the row is bound. Bindings
// that are not in the list go unnoticed here, unlike in the platform table's test below, which
// compares its total with the table's size.
TEST_F(PlatformTables, TheGeneratedTableBindsEachBuiltRowWithItsWordCount)
{
    // A local unnamed type is enough, as the rows are read only by the loop below. The array takes
    // its length from the initialiser.
    const struct {
        uint32_t address;
        const char* name;
        // The number of argument words, compared with the binding's arity. Zero is an exact
        // expectation like the others: pf4_tex_pages_free must be bound with no words.
        int count;
    } rows[] = {
        {0x4b270c, "pf4_tex_pages_free", 0}, {0x4b276e, "pf2_crt_utoa", 3}, {0x4b27b8, "pf2_crt_itoa", 3},
        {0x4b31d0, "pf4_text_draw", 4}, {0x4b3330, "pf4_text_draw_centered", 4}, {0x4b3a44, "pf4_text_width", 2},
        {0x4b3a90, "pf4_text_height", 2}, {0x4b3b84, "pf2_text_set_color", 4}, {0x4b3bac, "pf2_text_set_shadow", 3},
        {0x4b3d80, "pf3_ddraw_init", 2}, {0x4b41a0, "pf4_ddraw_release", 2}, {0x4b42b8, "pf2_cursor_unclip", 0},
        {0x4b42c8, "pf4_ddraw_restore_and_clip", 4}, {0x4b4374, "pf2_ddraw_release_surfaces", 2},
        {0x4b45a0, "pf3_ddraw_set_mode", 5}, {0x4b480c, "pf2_ddraw_flip_to_gdi", 1},
        {0x4b4828, "pf2_ddraw_create_surface", 6}, {0x4b48b8, "pf2_ddraw_release_surface", 2},
        {0x4b48f4, "pf2_ddraw_create_flip_chain", 1}, {0x4b4a54, "pf2_ddraw_show_cursor", 2},
        {0x4b4b18, "pf2_ddraw_create_window_surfaces", 1}, {0x4b4bb4, "pf2_ddraw_attach_clipper", 1},
        {0x4b4c34, "pf2_ddraw_detach_clipper", 1}, {0x4b4c80, "pf3_ddraw_enter_fullscreen", 1},
        {0x4b4e38, "pf2_ddraw_fill_rect_fog", 2}, {0x4b4e98, "pf4_d3d_clear_fog", 1}, {0x4b50a4, "pf2_ddraw_get_dc", 3},
        {0x4b50b8, "pf2_ddraw_release_dc", 3}, {0x4b50cc, "pf2_ddraw_wait_vblank", 1},
        {0x4b50f8, "pf2_ddraw_set_flip", 2}, {0x4b52b8, "pf4_ddraw_present_rect", 2}, {0x4b584c, "pf2_mode_compare", 2},
        {0x4b5874, "pf2_ddraw_get_caps", 2}, {0x4b592c, "pf2_ddraw_enum_modes_cb", 2},
        {0x4b5988, "pf2_ddraw_get_refresh_rate", 1}, {0x4b598c, "pf6_ddraw_measure_refresh", 1},
        {0x4b5a20, "pf2_ddraw_get_pixel_masks", 5}, {0x4b5a94, "pf2_ddraw_resize_window", 5},
        {0x4b5b40, "pf2_ddraw_set_client_origin", 3}, {0x4b5bf0, "pf4_d3d_init", 1},
        {0x4b5ce8, "pf4_d3d_get_device_caps", 2}, {0x4b5e00, "pf4_d3d_create_device", 1},
        {0x4b5ee8, "pf4_d3d_release_device", 1}, {0x4b5f60, "pf2_d3d_is_active", 0},
        {0x4b5f8c, "pf2_d3d_get_device", 1}, {0x4b5f94, "pf2_d3d_begin_scene", 1}, {0x4b5fb8, "pf2_d3d_end_scene", 1},
        {0x4b5fc8, "pf2_d3d_apply_render_states", 1}, {0x4b6320, "pf6_d3d_create_materials", 1},
        {0x4b6428, "pf6_d3d_set_background_color", 4}, {0x4b7fa4, "pf4_sound_listener_defaults", 0},
        {0x4b8010, "pf4_sound_listener_locate", 2}, {0x4b84a0, "pf4_sound_settings_defaults", 0},
        {0x4b858c, "pf4_cd_open", 2}, {0x4b8694, "pf4_cd_close", 1}, {0x4b86dc, "pf4_cd_play", 1},
        {0x4b8990, "pf2_cd_set_end_callback", 2}, {0x4b8a28, "pf2_cd_set_tracks", 3}, {0x4b8ad4, "pf2_cd_get_mode", 2},
        {0x4b8b40, "pf3_cd_command", 3}, {0x4b8eac, "pf4_cd_find_aux_device", 2}, {0x4b8f48, "pf2_cd_set_volume", 2},
        {0x4b8fc8, "pf2_cd_set_use_aux_volume", 2}, {0x4b902c, "pf6_cd_monitor_thread", 1},
        {0x4b90d0, "pf4_sound_startup", 0}, {0x4b9140, "pf2_sound_bank_load_thunk", 4},
        {0x4b9150, "pf2_sound_get_level", 0}, {0x4b9240, "pf2_sound_stop", 3}, {0x4b9268, "pf2_sfx_stop_all_thunk", 4},
        {0x4b9270, "pf2_sfx_update_thunk", 4}, {0x4b92b0, "pf2_music_cd_ctor", 1}, {0x4b92c0, "pf2_music_cd_open", 1},
        {0x4b92e0, "pf2_music_cd_play_track", 2}, {0x4b931c, "pf2_music_cd_pause", 2},
        {0x4b9334, "pf2_music_cd_resume", 2}, {0x4b94c4, "pf2_dserr_filter", 2}, {0x4b94f4, "pf4_dsound_init", 1},
        {0x4b97b0, "pf2_dsound_create_buffer", 5}, {0x4b9bf0, "pf2_movie_init", 0},
        {0x4b9c7c, "pf2_movie_set_double_size", 1}, {0x4b9c84, "pf6_movie_set_window", 4},
        {0x4b9de0, "pf6_movie_open", 5}, {0x4ba15c, "pf4_movie_play", 6}, {0x4ba39c, "pf2_movie_notify_done", 1},
        {0x4ba4ec, "pf6_sample_create", 4}, {0x4ba67c, "pf2_sample_stop", 1}, {0x4ba95c, "pf6_sample_read_header", 2},
        {0x4baac0, "pf2_voice_stop", 2}, {0x4bac7c, "pf6_voice_read", 3}, {0x4bae50, "pf4_group_alloc_voice", 2},
        {0x4baf9c, "pf2_group_find_voice", 2}, {0x4bafdc, "pf2_group_stop_all", 1}, {0x4bb03c, "pf5_group_read", 4},
        {0x4bb1b0, "pf2_sound_bank_construct", 1}, {0x4bb1e4, "pf2_sound_bank_destruct", 1},
        {0x4bb1f0, "pf3_sound_bank_load", 2}, {0x4bb6c4, "pf2_sound_bank_free", 1}, {0x4bb738, "pf2_bank_program", 2},
        {0x4bbdcc, "pf5_sfx_slot_find", 3}, {0x4bc4e4, "pf5_sfx_update", 4}, {0x4bc660, "pf5_error_box", 3},
        {0x4bc710, "pf5_strstr", 2}, {0x4bc7da, "pf5_thread_data", 0}, {0x4bc7df, "pf5_hook_nop", 1},
        {0x4bc7e0, "pf5_fd_add", 4}, {0x4bc7e5, "pf5_fd_clear", 4}, {0x4bc911, "pf5_crt_startup", 2},
        {0x4bc957, "pf5_crt_exit", 1}, {0x4bcb70, "pf5_grid_cell_triangle", 5}, {0x4bf830, "pf2_crt_memset", 3},
        {0x4bf848, "pf5_array_construct", 3}, {0x4bf920, "pf3_tex_format_enum_cb", 5},
        {0x4bfc88, "pf3_tex_fit_size", 3}, {0x4bfe50, "pf3_tex_choose_format", 5}, {0x4bfed0, "pf2_tex_format_bits", 0},
        {0x4bff08, "pf3_tex_create", 4}
    };
    // Since the array's length is deduced, a row lost or added in an edit would otherwise go by
    // silently; this stops the build until the number is changed too.
    static_assert(sizeof rows / sizeof rows[0] == 116);
    // Empties the table first, so that the look-ups see only what the next call registers.
    rt_binds_clear();
    rt_bind_gen_t();
    // Counts the listed rows that were found, so that skipping unbound rows cannot let an empty
    // table pass.
    int bound = 0;
    for (const auto& r : rows) {
        // The scan starts afresh for each row, so neither the list nor the table needs to be
        // sorted.
        const rt_binding* b = binding(r.address);
        if (!b)
            continue;
        // Counted before the comparisons, so a row with a wrong name still counts as bound and
        // fails only its own check.
        bound++;
        EXPECT_STREQ(b->name, r.name) << std::hex << r.address;
        // Non-fatal like the name check above, so one run reports each mismatch in the list.
        EXPECT_EQ(b->arity, r.count) << r.name;
    }
    // A floor and not an exact number: with 116 rows listed, any count from 60 to 116 passes, and
    // newly bound rows need no change here.
    EXPECT_GE(bound, 60);
}

// Here the list is also an upper limit: a listed row may be unbound, but a binding whose address
// is not listed fails the test. A new binding in this table therefore needs a row here as well.
TEST_F(PlatformTables, ThePlatformTableBindsTheHandWrittenModules)
{
    // There is no word count in these rows, so the arity of these bindings is not compared.
    const struct {
        uint32_t address;
        const char* name;
    } rows[] = {
        {0x4b2820, "mouse_init"}, {0x4b295c, "mouse_reread_swap"}, {0x4b29e0, "mouse_poll"},
        {0x4b2ad4, "mouse_cursor_client"}, {0x4b2b00, "mouse_get_centered_pos"}, {0x4b2b78, "mouse_ref_w"},
        {0x4b2b7c, "mouse_ref_h"}, {0x4b2b80, "mouse_x"}, {0x4b2b84, "mouse_axis_right"}, {0x4b2bdc, "mouse_axis_left"},
        {0x4b2c40, "mouse_y"}, {0x4b2c44, "mouse_axis_down"}, {0x4b2c9c, "mouse_axis_up"},
        {0x4b2d00, "mouse_set_cursor_pt"}, {0x4b2d60, "mouse_set_cursor"}, {0x4b2db8, "mouse_set_cursor_x"},
        {0x4b2e48, "mouse_set_cursor_y"}, {0x4b2ed8, "mouse_buttons"}, {0x4b2edc, "mouse_bits"},
        {0x4b2ee0, "mouse_primary_down"}, {0x4b2f00, "mouse_secondary_down"}, {0x4b4418, "display_lock"},
        {0x4b44e4, "display_unlock"}, {0x4b4508, "display_restore"}, {0x4b454c, "display_mode_count"},
        {0x4b4554, "load_dword"}, {0x4b4558, "display_set_mode_index"}, {0x4b4d98, "display_fill"},
        {0x4b5128, "display_present"}, {0x4b5a10, "display_height"}, {0x4b5a14, "display_width"},
        {0x4b611c, "d3d_set_filter"}, {0x4b617c, "d3d_set_blend"}, {0x4b6780, "d3d_draw_ot"},
        {0x4b67d0, "d3d_draw_prim"}, {0x4b9168, "sound_play_3d"}, {0x4b987c, "dsbuf_play"}, {0x4b9898, "dsbuf_stop"},
        {0x4b98cc, "dsbuf_release"}, {0x4b98ec, "dsound_release"}, {0x4b9908, "dsound_primary"},
        {0x4b990c, "dsound_duplicate_buffer"}, {0x4b992c, "dsbuf_lock"}, {0x4b995c, "dsbuf_unlock"},
        {0x4b9984, "dsbuf_set_position"}, {0x4b999c, "dsbuf_get_status"}, {0x4b99b4, "dsbuf_set_volume"},
        {0x4b99cc, "dsbuf_get_volume"}, {0x4b99f8, "dsbuf_set_pan"}, {0x4b9a18, "dsbuf_set_frequency"},
        {0x4b9a30, "dsbuf_get_frequency"}, {0x4b9a48, "dsound_field8"}, {0x4ba76c, "sample_set_pan"},
        {0x4ba890, "sample_set_pitch"}, {0x4ba938, "sample_is_playing"}, {0x4bb9c4, "sfx_start"},
        {0x4bbaf8, "sfx_slot_apply"}, {0x4bbd80, "sfx_request_play"}, {0x4bbd88, "sfx_request_2"},
        {0x4bbd90, "sfx_request_volume"}, {0x4bbda4, "sfx_request_pan"}, {0x4bbdb8, "sfx_request_pitch"},
        {0x4bc31c, "sfx_slot_alloc"}, {0x4bc5cc, "sfx_stop_all"}, {0x4bc7ea, "crt_init_rtns"}, {0x4bf680, "malloc"},
        {0x4bf76f, "free"}
    };
    // Must change together with the list, as the array's length is deduced from its rows.
    static_assert(sizeof rows / sizeof rows[0] == 67);
    // The total compared at the end covers the whole table, so a binding left from an earlier pass
    // would be counted as an extra one. Clearing has to come before the binding call.
    rt_binds_clear();
    rt_bind_platform();
    // Serves two checks below: the comparison with the table's size and the minimum.
    int bound = 0;
    for (const auto& r : rows) {
        // With two bindings at one address only the first would be compared, but the second would
        // still raise rt_bind_count and fail the total.
        const rt_binding* b = binding(r.address);
        if (!b)
            continue;
        bound++;
        EXPECT_STREQ(b->name, r.name) << std::hex << r.address;
    }
    // Each listed row adds at most one to bound, while rt_bind_count covers all entries. With 40
    // listed rows found and one unlisted binding, this compares 40 with 41 and fails.
    EXPECT_EQ(bound, rt_bind_count()) << "the table binds nothing else";
    // Needed beside the equality, which an empty table would satisfy as 0 == 0.
    EXPECT_GE(bound, 38);
}

} // namespace
} // namespace platform_tables_test
