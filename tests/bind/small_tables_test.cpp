// The small tables of the screens, the scene commands, the network messages
// and the start-up constructors: each binds its rows, every one at the game's
// address under the game function's name, and nothing else.
#include "host/runtime/bind.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Binds each of these tables in turn and compares what the runtime then holds with a list of
// expected addresses and names, some with a third number. The functions are declared by hand, and
// at global scope: inside the namespace below, the same lines would declare other functions and
// the link would fail. The declarations and the entries of the list stand in the same order, one
// entry for each table, so a new table needs a line in both places.
void rt_bind_unlisted_boot();
void rt_bind_match_mt2_carsnd();
void rt_bind_match_pause();
void rt_bind_match_mt2_ui_wait();
void rt_bind_match_destroyed();
void rt_bind_match_scmd();
void rt_bind_match_mt2_rt();
void rt_bind_unlisted6();
void rt_bind_unlisted10();
void rt_bind_match_mt2_ui_scene();
void rt_bind_match_shell();
void rt_bind_match_mt2_icfg_dlg();
void rt_bind_match_registry();
void rt_bind_unlisted8();
void rt_bind_unlisted2();
void rt_bind_match_net();
void rt_bind_match_mt2_net();
void rt_bind_match_mt2_netui();
void rt_bind_unlisted15();
void rt_bind_unlisted_boot2();
void rt_bind_match_mt2_icfg_keys();
void rt_bind_match_mt2_icfg_setup();
void rt_bind_unlisted3();
void rt_bind_unlisted7();
void rt_bind_unlisted12();
void rt_bind_unlisted4();
void rt_bind_unlisted5();

namespace small_tables_test {
namespace {

// The fixture adds nothing to kit::guest_process and mainly gives the suite its name. GoogleTest
// makes one fixture object for each TEST_F, so all the tables below share a single set-up instead
// of getting a fresh one each.
struct SmallTables : kit::guest_process {};

TEST_F(SmallTables, EachTableBindsItsRowsAtTheGamesAddressesAndNothingElse)
{
    // Each entry pairs a table's binding function with the rows it is expected to make. The
    // expected rows are written out here and not taken from the tables themselves, so a change to
    // a table's address or name shows as a difference until this list is changed as well.
    const struct {
        rt_table_fn table;
        // Braces give the address, the name and, in some rows, a third number; where it is left
        // out, bound_row's own default stands. Names of the form unlisted_ or mid_ with eight hex
        // digits repeat the address: 0x496b60 goes with unlisted_00496b60, and 0x473140 with
        // mid_00473140_ret. When such a row moves, both parts have to change together.
        std::vector<kit::bound_row> rows;
    } tables[] = {
        {rt_bind_unlisted_boot, {
             {0x496b60, "unlisted_00496b60"}, {0x498498, "unlisted_00498498"}, {0x4a4838, "unlisted_004a4838"},
             {0x4a5a50, "unlisted_004a5a50"}, {0x4a7b4c, "unlisted_004a7b4c"}, {0x4aa3c0, "unlisted_004aa3c0"},
             {0x4ab73c, "unlisted_004ab73c"}, {0x4ac6a4, "unlisted_004ac6a4"}, {0x4acb70, "unlisted_004acb70"},
             {0x4acc54, "unlisted_004acc54"}, {0x4acdb8, "unlisted_004acdb8"}, {0x4acf14, "unlisted_004acf14"},
             {0x4b2f80, "unlisted_004b2f80"}, {0x4b3cc0, "unlisted_004b3cc0"}, {0x4b3ccc, "unlisted_004b3ccc"},
             {0x4ba410, "unlisted_004ba410"}}},
        {rt_bind_match_mt2_carsnd, {
             {0x45b5f0, "carSoundUpdate"}, {0x45c1c4, "car_pair_vec"}, {0x45c56c, "ai_cars_respawn"}}},
        {rt_bind_match_pause, {
             {0x46b354, "pause_menu_init", 0}, {0x46b428, "pause_menu_draw_items", 2},
             {0x46b4d4, "pause_menu_draw_modes", 0}, {0x46b604, "pause_menu", 0}, {0x46bbec, "pause_menu_draw", 0},
             {0x46be34, "pause_keys", 0}, {0x46c17c, "settings_load", 0}, {0x46c384, "settings_save", 0},
             {0x46c3f4, "detail_apply", 0}, {0x46c5fc, "detail_set_high", 0}, {0x46cc68, "pause_banner", 0}}},
        {rt_bind_match_mt2_ui_wait, {{0x46ace8, "scene_cmd_wait_input"}, {0x46b15c, "scene_cmd_wait_timeout"}}},
        {rt_bind_match_destroyed, {{0x45a39c, "carDestroyed", 2}}},
        {rt_bind_match_scmd, {
             {0x46a728, "scene_cmd_place"}, {0x46a744, "scene_cmd_orient"}, {0x46a760, "scene_cmd_move"},
             {0x46a878, "scene_cmd_turn"}, {0x46a9c0, "scene_cmd_move_turn"}, {0x46ab34, "scene_cmd_choice"}}},
        {rt_bind_match_mt2_rt, {{0x46c6fc, "rtMainLoop", 0}}},
        {rt_bind_unlisted6, {{0x473140, "mid_00473140_ret"}, {0x4ac9bc, "mid_004ac9bc_ret2"}}},
        {rt_bind_unlisted10, {
             {0x463d1c, "unlisted_net_msg_all"}, {0x463d58, "unlisted_net_msg_to"},
             {0x465f60, "unlisted_net_dialog_run"}, {0x4662b8, "unlisted_net_dialog_build"},
             {0x466e94, "unlisted_net_dialog_hide"}, {0x466f44, "unlisted_net_chat_send"},
             {0x467018, "unlisted_net_chat_to"}, {0x4670fc, "netdlg_list_add"}, {0x467160, "netdlg_list_add_player"},
             {0x467244, "unlisted_net_start_enable"}, {0x4672fc, "unlisted_net_start"},
             {0x4675c0, "unlisted_net_chat_private"}, {0x467638, "unlisted_net_ready_toggle"},
             {0x4676d0, "unlisted_net_kick"}}},
        {rt_bind_match_mt2_ui_scene, {{0x469b60, "scene_event_dispatch"}, {0x469d14, "scene_model_item"}}},
        {rt_bind_match_shell, {
             {0x45f080, "inputcfg_init_state_table", 0}, {0x45f1e8, "inputcfg_load_data", 0},
             {0x4685d4, "arena_next", 0}, {0x468650, "arena_prev", 0}, {0x4686d4, "game_type_7", 1},
             {0x468724, "game_type_6", 1}, {0x468774, "game_type_5", 1}}},
        {rt_bind_match_mt2_icfg_dlg, {
             {0x462168, "keydlg_ctor", 1}, {0x4621f8, "keydlg_dtor", 2}, {0x4622fc, "keydlg_read_keyboard", 1},
             {0x462500, "keydlg_read_dev4", 1}, {0x4627c4, "keydlg_read_dev2", 1}, {0x462a88, "keydlg_build", 1},
             {0x462d90, "keydlg_ok", 1}}},
        {rt_bind_match_registry, {{0x46ff40, "objRegistryAdd", 3}}},
        {rt_bind_unlisted8, {{0x46ac4c, "unlisted_scene_select"}}},
        {rt_bind_unlisted2, {{0x44e1cc, "unlisted_cheat_codes"}}},
        {rt_bind_match_net, {
             {0x4632f4, "net_wait_ready"}, {0x463d9c, "net_send_to"}, {0x463e38, "net_send"},
             {0x463f78, "net_receive_pump"}, {0x46500c, "humanCarsRestart"}}},
        {rt_bind_match_mt2_net, {
             {0x4637c4, "net_join"}, {0x464088, "net_system_msg"}, {0x46441c, "net_game_msg"},
             {0x464dec, "net_ask_stats"}}},
        {rt_bind_match_mt2_netui, {
             {0x465110, "netui_run"}, {0x4653d4, "netui_build"}, {0x4658f0, "netui_free"},
             {0x465a3c, "netui_connect_a"}, {0x465b7c, "netui_connect_b"}, {0x465cd4, "netui_select"}}},
        {rt_bind_unlisted15, {
             {0x47a308, "unlisted_screen_network"}, {0x4a616c, "unlisted_listview_ctor"},
             {0x4a6390, "unlisted_listview_item_data"}, {0x4a641c, "unlisted_listview_item_text"},
             {0x4a6480, "unlisted_listview_insert_column"}}},
        {rt_bind_unlisted_boot2, {{0x485ebc, "unlisted_audio_screen_ctor"}}},
        {rt_bind_match_mt2_icfg_keys, {{0x4605b0, "inputcfg_read_keyboard", 1}, {0x460b04, "inputcfg_read_dev4", 1}}},
        {rt_bind_match_mt2_icfg_setup, {{0x45f3b4, "inputcfg_create_widgets", 0}, {0x45fc3c, "inputcfg_setup", 2}}},
        {rt_bind_unlisted3, {{0x4a6a60, "unlisted_window_proc"}}},
        {rt_bind_unlisted7, {{0x485af0, "unlisted_sound_play"}}},
        {rt_bind_unlisted12,
         {{0x4aa900, "unlisted_session_refresh", 3}, {0x4aa974, "unlisted_session_copy_players", 1}}},
        {rt_bind_unlisted4, {{0x498508, "unlisted_enum_players", 2}, {0x4989d0, "unlisted_enum_players_cb", 5}}},
        {rt_bind_unlisted5, {{0x497e34, "unlisted_list_sync", 4}}},
    };
    for (const auto& t : tables) {
        // One table is bound per turn, so the rows checked next are those of this entry; binding
        // several at once would mix their rows and no longer show which table a row belongs to.
        bind({t.table});
        // The check is given the expected rows but not the table, so it can only judge what the
        // runtime holds bound at this moment. It therefore has to follow the bind of the same
        // entry directly.
        kit::expect_bound_rows(t.rows);
    }
}

} // namespace
} // namespace small_tables_test
