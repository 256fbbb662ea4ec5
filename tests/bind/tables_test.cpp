/*
 * Checks the tables that bind functions to guest addresses from four sides: bound all together
 * they give no duplicate and no weak row; the generated rows carry the expected arity, function
 * and name; a call to an address without a row ends the process; and each listed table puts the
 * right names at the right addresses. The tests work on the runtime's one global list of bindings,
 * so each prepares guest memory, clears old bindings before it binds its own, and gives the memory
 * back or shuts the runtime down at its end.
 */
#include "bind/adapter.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/engine.h"
#include "kit/env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

// These declarations stay at global scope; inside the namespace below they would name other
// functions and the link would fail. All but rt_bind_gen_t appear in the address list of the last
// test. That one is compared with bind::gen_t_rows instead.
void rt_bind_gen_t();
void rt_bind_combat_pts();
void rt_bind_engine_d3d();
void rt_bind_engine_draw();
void rt_bind_engine_math();
void rt_bind_engine_misc();
void rt_bind_engine_render();
void rt_bind_engine_scene();
void rt_bind_engine_win();
void rt_bind_formats();
void rt_bind_formats_model();
void rt_bind_gp7();
void rt_bind_match_bind();
void rt_bind_match_extra();
void rt_bind_match_inputcfg();
void rt_bind_match_misc();
void rt_bind_match_mt2_ui_net();
void rt_bind_match_mt2_world();
void rt_bind_match_rt();
void rt_bind_match_scene();
void rt_bind_match_session();
void rt_bind_platform();
void rt_bind_render();
void rt_bind_unlisted9();
void rt_bind_world_warps();

namespace tables_test {
namespace {

// Turns the report that rt_bind_shadowed writes to a FILE into a string, and stores its returned
// count through the pointer, which must not be null. Number and text come from the same call, so a
// failing check can print exactly the rows it counted.
std::string shadowed_list(int* count)
{
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    *count = rt_bind_shadowed(f);
    // open_memstream brings text and len up to date only on a flush or a close, so the string may
    // be built only after this line. The buffer outlives the stream and belongs to the caller,
    // which frees it once s holds its copy.
    fclose(f);
    std::string s(text, len);
    free(text);
    return s;
}

// Every product table bound into a game image that imports what the engine
// uses: no address is bound twice, weakly or strongly, and nothing is weak.
TEST(BindTables, EachAddressIsBoundOnceAndStrongly)
{
    kit::test_env env;
    kit::temp_dir data;
    // Set before rt_init, so that code reading the variable during start-up or later gets the
    // temporary folder.
    env.set("KX5_DATA", data.path.c_str());
    const std::string exe = data.file("KX5.EXE");
    // The image has to be on disk before rt_init is given its path. A failed write ends the test
    // here, so that it does not go on with a missing file.
    ASSERT_TRUE(en_test::engine_image().write(exe));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    // Drops anything bound during rt_init, so that the duplicates and weak rows looked for below
    // can come from rt_bind_all alone.
    rt_binds_clear();
    testing::internal::CaptureStderr(); // the imports the image lacks are named
    rt_bind_all();
    // The captured text is not used, but the call is needed to end the capture; otherwise later
    // messages would not reach stderr.
    testing::internal::GetCapturedStderr();
    int shadowed = 0;
    const std::string list = shadowed_list(&shadowed);
    EXPECT_EQ(shadowed, 0) << list;
    // The checks before and after this one would also pass on an empty list of bindings. This one
    // needs a real row, and since the list was cleared above, rt_bind_all must have made it.
    EXPECT_TRUE(rt_is_bound(0xc90134)); // an import, ADVAPI32 RegCloseKey
    // A weak row that is alone at its address is no duplicate, so each row's flag is looked at
    // separately.
    for (int i = 0; i < rt_bind_count(); i++)
        EXPECT_FALSE(rt_bindings()[i].weak) << std::hex << rt_bindings()[i].address << " " << rt_bindings()[i].name;
    // Pairs with rt_init; the tests below only reserve guest memory and so end with
    // rt_mem_release.
    rt_shutdown();
}

// A row's arity is its adapter's argument count; the rows listed here are the
// game's own exceptions.
TEST(BindTables, GeneratedRowsCarryTheArityOfTheirAdapters)
{
    // The key is the row's guest address, the value the arity the row must record in place of its
    // adapter's argument count. The row at 0x4a4504, for instance, must say 4 although its
    // function reads three words.
    const std::map<uint32_t, int> exceptions = {
        {0x4a4504, 4}, // button_key: the game passes four words, the function reads three
        {0x48bc38, 0}, // the no-ops record none
        {0x4937b8, 0},
        {0x4a1ee0, 0},
        {0x4a2054, 0},
        {0x4aabc4, 0},
        {0x4ac134, 2}, // run_net_thread: the game passes two words, the thread reads its record
        {0x4ba39c, 1}, // movie_notify_done: listed with one word; the engine passes four
    };
    // Reserved memory is enough here, without a game image: the rows are looked up and compared,
    // and none of their functions is called.
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_binds_clear();
    // Binding this table alone into an empty list is what lets the count and the comparison by
    // index at the end line up with gen_t_rows.
    rt_bind_gen_t();
    uint32_t previous = 0;
    for (const bind::row& r : bind::gen_t_rows) {
        // The comparison is strict, so an address listed twice fails just as one out of order
        // does.
        EXPECT_GT(r.address, previous) << "rows in address order";
        previous = r.address;
        const auto e = exceptions.find(r.address);
        // The map is asked first, so a listed row is held to the value there whatever its words
        // field says.
        if (e != exceptions.end()) {
            EXPECT_EQ(r.arity, e->second) << r.name;
        } else if (r.words >= 0) {
            // A row with a negative words field that is not in the map has its arity left
            // unchecked in this loop; its address, function and name are still compared.
            EXPECT_EQ(r.arity, r.words) << r.name;
        }
        // Looks the row up again by address, as a caller would: another function bound over the
        // same address would show here.
        EXPECT_EQ(rt_fn(r.address), r.fn) << r.name;
        EXPECT_STREQ(rt_name(r.address), r.name);
    }
    // What the dispatcher checks calls against is the row's arity.
    ASSERT_EQ(rt_bind_count(), int(bind::gen_t_rows.size()));
    // The assertion on the count keeps this loop inside rt_bindings. Index i means the same row on
    // both sides only if binding kept the table's order, so a reordered list can fail here too.
    for (size_t i = 0; i < bind::gen_t_rows.size(); i++)
        EXPECT_EQ(rt_bindings()[i].arity, bind::gen_t_rows[i].arity) << bind::gen_t_rows[i].name;
    rt_mem_release();
}

// Nothing stands in where no row is (here the middle of a game function): the
// game's call stops the program.
TEST(BindTables, ACallOfAnUnbuiltGameFunctionStops)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_binds_clear();
    // With all the tables bound, the stop below is due to this one address and not to an empty
    // list.
    rt_bind_all();
    // The address is one byte past 0x45f3b4, where inputcfg_create_widgets belongs. A lookup that
    // settled for the nearest row below would call that function and not stop.
    for (uint32_t unbuilt : {0x45f3b5u}) {
        char stop[64];
        // The address is padded to eight digits, which gives 0x0045f3b5 in the text; with its
        // newline and terminator the message takes 38 of the 64 bytes.
        snprintf(stop, sizeof stop, "kx5: stop: no binding for 0x%08x\n", unbuilt);
        // The call runs in a child process, so its exit with code 4 leaves this process and its
        // reserved memory alone. The text is matched as a regular expression against the child's
        // stderr; it contains no characters with a special meaning there.
        EXPECT_EXIT(rt_call(unbuilt, nullptr, 0), testing::ExitedWithCode(4), stop);
    }
    rt_mem_release();
}

// Each table of the game's own functions puts its adapters at the game's guest
// addresses under the game's names: a row a byte off would let the game's code
// run (or jump into the middle of an instruction) in place of the adapter,
// which no other check of a test run notices.
TEST(BindTables, EachRowStandsAtItsGuestAddressUnderItsName)
{
    // The area only labels failures. Rows hold an address and a name, no arity, and just the rows
    // listed here are looked up, so a table may bind more than its entry shows without failing
    // this test.
    const struct {
        const char* area;
        void (*table)();
        std::vector<std::pair<uint32_t, const char*>> rows;
    } tables[] = {
        {"render", rt_bind_render,
         {
            {0x49653c, "gpu_rgb24_to_16"}, {0x496590, "gpu_rgb_to_16"}, {0x4acfe0, "gpu_pixel_take"},
            {0x4ad030, "gpu_pixel_open"}, {0x4ad084, "gpu_frame_clear"}, {0x4ad360, "gpu_init"},
            {0x4ad3d4, "gpu_viewport_setup"}, {0x4ad5e0, "gpu_viewport_select"}, {0x4ad760, "gpu_set_pitch"},
            {0x4ad848, "gpu_frame_begin"}, {0x4ad874, "command_dispatch"}, {0x4af118, "gpu_slope"},
            {0x4af164, "gpu_edge_setup"}, {0x4af694, "gpu_flat_collect"}, {0x4af7e8, "gpu_tex_collect"},
            {0x4afadc, "gpu3d_collect_light"}, {0x4b029c, "gpu3d_collect_fog"}, {0x4b07ec, "gpu3d_collect_plain"},
            {0x4b0cb4, "gpu3d_fog_fill"}, {0x4b10ec, "gpu3d_overlay_fill"}, {0x4b1554, "gpu3d_overlay_mark"},
            {0x4b17bc, "gpu_line"}, {0x4b1934, "gpu_line_raw"}, {0x4b1b90, "gpu_build_masks"}}},
        {"platform", rt_bind_platform,
         {
            {0x4b2820, "mouse_init"}, {0x4b295c, "mouse_reread_swap"}, {0x4b29e0, "mouse_poll"},
            {0x4b2ad4, "mouse_cursor_client"}, {0x4b2b00, "mouse_get_centered_pos"}, {0x4b2b78, "mouse_ref_w"},
            {0x4b2b7c, "mouse_ref_h"}, {0x4b2b80, "mouse_x"}, {0x4b2b84, "mouse_axis_right"},
            {0x4b2bdc, "mouse_axis_left"}, {0x4b2c40, "mouse_y"}, {0x4b2c44, "mouse_axis_down"},
            {0x4b2c9c, "mouse_axis_up"}, {0x4b2d00, "mouse_set_cursor_pt"}, {0x4b2d60, "mouse_set_cursor"},
            {0x4b2db8, "mouse_set_cursor_x"}, {0x4b2e48, "mouse_set_cursor_y"}, {0x4b2ed8, "mouse_buttons"},
            {0x4b2edc, "mouse_bits"}, {0x4b2ee0, "mouse_primary_down"}, {0x4b2f00, "mouse_secondary_down"},
            {0x4b4418, "display_lock"}, {0x4b44e4, "display_unlock"}, {0x4b4508, "display_restore"},
            {0x4b454c, "display_mode_count"}, {0x4b4554, "load_dword"}, {0x4b4558, "display_set_mode_index"},
            {0x4b4d98, "display_fill"}, {0x4b5128, "display_present"}, {0x4b5a10, "display_height"},
            {0x4b5a14, "display_width"}, {0x4b611c, "d3d_set_filter"}, {0x4b617c, "d3d_set_blend"},
            {0x4b6780, "d3d_draw_ot"}, {0x4b67d0, "d3d_draw_prim"}, {0x4b9168, "sound_play_3d"},
            {0x4b987c, "dsbuf_play"}, {0x4b9898, "dsbuf_stop"}, {0x4b98cc, "dsbuf_release"},
            {0x4b98ec, "dsound_release"}, {0x4b9908, "dsound_primary"}, {0x4b990c, "dsound_duplicate_buffer"},
            {0x4b992c, "dsbuf_lock"}, {0x4b995c, "dsbuf_unlock"}, {0x4b9984, "dsbuf_set_position"},
            {0x4b999c, "dsbuf_get_status"}, {0x4b99b4, "dsbuf_set_volume"}, {0x4b99cc, "dsbuf_get_volume"},
            {0x4b99f8, "dsbuf_set_pan"}, {0x4b9a18, "dsbuf_set_frequency"}, {0x4b9a30, "dsbuf_get_frequency"},
            {0x4b9a48, "dsound_field8"}, {0x4ba76c, "sample_set_pan"}, {0x4ba890, "sample_set_pitch"},
            {0x4ba938, "sample_is_playing"}, {0x4bb9c4, "sfx_start"}, {0x4bbaf8, "sfx_slot_apply"},
            {0x4bbd80, "sfx_request_play"}, {0x4bbd88, "sfx_request_2"}, {0x4bbd90, "sfx_request_volume"},
            {0x4bbda4, "sfx_request_pan"}, {0x4bbdb8, "sfx_request_pitch"}, {0x4bc31c, "sfx_slot_alloc"},
            {0x4bc5cc, "sfx_stop_all"}, {0x4bc7ea, "crt_init_rtns"}, {0x4bf680, "malloc"}, {0x4bf76f, "free"}}},
        {"engine_scene", rt_bind_engine_scene,
         {
            {0x4a0dd4, "renderFlipFrame"}, {0x4a1224, "subsys_entities_init"}, {0x4a129c, "scene_reg_reset"},
            {0x4a1314, "scene_set_shift"}, {0x4a1430, "animRegister"}, {0x4a1488, "scene_anim_queue_off"},
            {0x4a1494, "scene_anim_queue_on"}, {0x4a14f0, "scene_set_lists"}}},
        {"engine_d3d", rt_bind_engine_d3d,
         {
            {0x491018, "display_cmd_build"}}},
        {"combat_pts", rt_bind_combat_pts,
         {
            {0x43bd60, "startNodesClearUsed"}, {0x43be70, "terrainLoadPtsFwy"}, {0x43bffc, "terrainLoadPtsDish"},
            {0x43c0ec, "startSectionsIce"}, {0x43c1c4, "terrainLoadPtsIce"}, {0x43c2d0, "terrainLoadPtsLava"},
            {0x43c470, "terrainLoadPtsParis"}, {0x43c568, "startSectionsHkong"}, {0x43c634, "terrainLoadPtsHkong"},
            {0x43c734, "terrainLoadPtsRoof"}, {0x43c824, "startSectionsDen"}, {0x43c8f8, "terrainLoadPtsDen"},
            {0x43c9dc, "terrainLoadPtsSwamp"}, {0x43cb48, "terrainLoadPtsCyb"}, {0x43ccc0, "terrainLoadPtsSroof"}}},
        {"engine_misc", rt_bind_engine_misc,
         {
            {0x4958f0, "get_surface_pitch"}, {0x497a28, "list_free_all"}, {0x497c50, "list_find"},
            {0x497c78, "word_at"}, {0x498634, "table_entry_block"}, {0x49864c, "table_entry_key"},
            {0x498660, "table_find_114"}, {0x4986ac, "table_get_118"}, {0x4986c8, "table_set_118"},
            {0x4986dc, "table_get_11c"}, {0x4986f8, "table_set_11c"}, {0x498820, "table_remove"},
            {0x4988e4, "obj_word_30"}, {0x498968, "obj_word_24"}}},
        {"engine_render", rt_bind_engine_render,
         {
            {0x496380, "display_list_flush_hw"}, {0x4963b4, "prim_queue"}, {0x496680, "ot_insert"},
            {0x4966cc, "depth_sort_insert"}, {0x4967f4, "AddPrim"}, {0x49681c, "display_list_flush"}}},
        {"formats", rt_bind_formats,
         {
            {0x474060, "tim_parse_headers"}, {0x496fd8, "tpc_register"}, {0x4978d8, "tim_convert_pixels"}}},
        {"match_scene", rt_bind_match_scene,
         {
            {0x469c78, "scene_image_load"}, {0x469e24, "scene_obj_hit"}, {0x469f08, "sceneInit"},
            {0x46a324, "scene_load_resources"}, {0x46a4f8, "scene_redraw"}, {0x46a5fc, "sceneRun"}}},
        {"gp7", rt_bind_gp7,
         {
            {0x429fd0, "car_clear_controls"}, {0x42a020, "car_terrain_step"}, {0x437850, "player_car_setup"}}},
        {"engine_draw", rt_bind_engine_draw,
         {
            {0x492a40, "entity_setup_render"}, {0x492c3c, "entity_list_head"}, {0x4a0e20, "render_overlays"},
            {0x4a10fc, "renderDrawModel"}, {0x4a1194, "renderDrawObjectUnculled"}}},
        {"match_extra", rt_bind_match_extra,
         {
            {0x462d34, "page_dispatch"}, {0x4671e8, "net_set_flag"}, {0x469b34, "list_read_selected"},
            {0x46ec54, "display_text2_off"}, {0x46ec80, "display_text2_on"}}},
        {"engine_win", rt_bind_engine_win,
         {
            {0x49e4ac, "keyboard_read_state"}, {0x4a1f1e, "debug_printf"}, {0x4a6020, "button_key_activate"},
            {0x4a6c98, "win32_destroy_window"}, {0x4a7154, "window_dispatch"}, {0x4a798c, "widget_navigate"},
            {0x4a7c94, "dinput_device_release"}, {0x4a8018, "dinput_device_poll"}, {0x4a8e6c, "game_loop_run"},
            {0x4a9de0, "dialog_show"}, {0x4aa5b8, "dsound_sound_free"}, {0x4aa638, "dsound_buffer_release"},
            {0x4abd38, "thread_stop"}, {0x4ac9c4, "window_paint"}, {0x4acce0, "session_find_player"}}},
        {"match_mt2_world", rt_bind_match_mt2_world,
         {
            {0x458470, "cars_update_all"}}},
        {"match_rt", rt_bind_match_rt,
         {
            {0x46be2c, "rt_get_510dc4"}, {0x46ca60, "rt_get_520e94"}, {0x46ca68, "rtScheduleEvent"},
            {0x46cb44, "rt_events_reset"}, {0x46cb9c, "rt_screen_buffer"}, {0x46cba4, "rt_cur_buffer"},
            {0x46cbec, "rt_buffer_520e9c"}, {0x46cbf4, "rt_buffer_58291c"}, {0x46cbfc, "rt_buffers_init"},
            {0x46cc54, "get_flag_520e90"}}},
        {"unlisted9", rt_bind_unlisted9,
         {
            {0x485480, "unlisted_scene_flag"}, {0x4854c0, "unlisted_scene_draw"},
            {0x4858d0, "unlisted_scene_next"}, {0x4a5234, "unlisted_object_ctor"}}},
        {"engine_math", rt_bind_engine_math,
         {
            {0x48b460, "meshSetPrimQuadrants"}, {0x48cca8, "mathMulMatVec2"},
            {0x48cd3c, "math_mat_vec_mul_packed"}, {0x48ce88, "copy_words"}, {0x4aab90, "name_init"}}},
        {"match_misc", rt_bind_match_misc,
         {
            {0x45edd0, "human_car_leave"}, {0x45ee20, "key_defaults"}, {0x45ee90, "shell_lists_init"}}},
        {"match_session", rt_bind_match_session,
         {
            {0x4618f8, "screen_4618f8"}, {0x461f6c, "screen_461f6c"}, {0x461f84, "screen_461f84"},
            {0x462d80, "obj_call_c8"}, {0x462fe0, "const_2"}, {0x463268, "session_bind_ids"},
            {0x46329c, "net_reset"}, {0x4632b0, "net_is_multiplayer"}, {0x4632c8, "session_player_count"},
            {0x4632d4, "net_flag_0c"}, {0x4632e0, "session_call_498634"}, {0x463514, "session_set_current"},
            {0x463bdc, "session_player_bytes"}, {0x463c9c, "session_slot_value"},
            {0x463cc8, "session_slots_reset"}, {0x464cdc, "player_slot"}, {0x464cf0, "player_name_slot"},
            {0x464d68, "session_renumber"}, {0x464dcc, "flags_50f8e0_reset"}, {0x464e84, "player_id_by_slot"},
            {0x464ef4, "session_copy_names"}, {0x464ff8, "flags_50f8e8_clear"}, {0x465cbc, "screen_465cbc"},
            {0x4671c8, "screen_4671c8"}, {0x467224, "screen_467224"}, {0x4684c0, "screen_4684c0"},
            {0x4684d8, "screen_4684d8"}, {0x469a60, "screen_469a60"}, {0x469a74, "screen_469a74"}}},
        {"world_warps", rt_bind_world_warps,
         {
            {0x45450c, "worldWarpsUpdate"}}},
        {"match_bind", rt_bind_match_bind,
         {
            {0x45803c, "carBindHumanSlot"}}},
        {"formats_model", rt_bind_formats_model,
         {
            {0x4502b0, "dpc_load_relocate"}, {0x49eee0, "dpc_relocate_tree"}, {0x49f440, "dpc_shift_tex_pages"}}},
        {"match_mt2_ui_net", rt_bind_match_mt2_ui_net,
         {
            {0x467740, "netdlg_host_run"}, {0x467904, "netdlg_host_build"}, {0x4682c8, "netdlg_host_destroy"},
            {0x4684ec, "netdlg_host_start"}, {0x468850, "netdlg_join_restore_cancel"},
            {0x468988, "netdlg_join_restore"}, {0x468aa4, "netdlg_join_run"}, {0x468db8, "netdlg_join_build"},
            {0x4692bc, "netdlg_join_destroy"}, {0x4693cc, "netdlg_join_info"}, {0x4699c4, "netdlg_join_go"},
            {0x469a8c, "netdlg_join_select"}}},
        {"match_inputcfg", rt_bind_match_inputcfg,
         {
            {0x45f2dc, "inputcfg_main"}, {0x4602b0, "inputcfg_destroy_widgets"},
            {0x460370, "inputcfg_destroy_car_panel"}, {0x460438, "inputcfg_device_left"},
            {0x4604f4, "inputcfg_device_right"}, {0x46086c, "inputcfg_mark_left"},
            {0x460ea0, "inputcfg_mark_right"}, {0x461924, "inputcfg_accept"}, {0x4619e4, "inputcfg_defaults_left"},
            {0x461a68, "inputcfg_defaults_right"}, {0x461ae0, "inputcfg_device_button"},
            {0x461b48, "inputcfg_device_toggle_right"}, {0x461c10, "inputcfg_rebind_left"},
            {0x461dc0, "inputcfg_rebind_right"}}},
    };
    // One reservation serves all the tables, as their functions are looked up but never called.
    ASSERT_EQ(rt_mem_reserve(), 0);
    for (const auto& t : tables) {
        // Without this, rows of earlier tables would stay bound, and a row missing from its own
        // table could still be found through another one.
        rt_binds_clear();
        t.table();
        for (const auto& [address, name] : t.rows) {
            // rt_name's result may be null where nothing is bound. The next line then puts
            // "(nothing)" in its place, which equals none of the expected names, so the row fails
            // with a readable message and the loop goes on to the others.
            const char* bound = rt_name(address);
            EXPECT_STREQ(bound ? bound : "(nothing)", name) << t.area << " " << std::hex << address;
        }
    }
    // Leaves none of the last table's rows behind for a test that runs later in the same process.
    rt_binds_clear();
    rt_mem_release();
}

} // namespace
} // namespace tables_test
