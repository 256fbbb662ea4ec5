#include "host/runtime/game_fn.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace game_fn_test {
namespace {

constexpr game_fn<0x4a5290, 8> panel_creator{};
constexpr game_fn<0x413f7c, 5, 6> fire_with_or_without_target{};

template <class F, class... W>
constexpr bool compiles = requires(F f, W... w) { game_args(f, w...); };
using P = decltype(panel_creator);
using F = decltype(fire_with_or_without_target);

// A call with a word too many or too few for its declaration does not compile.
static_assert(compiles<P, int, int, int, int, int, int, int, int>);
static_assert(!compiles<P, int, int, int, int, int, int, int, int, int>);
static_assert(!compiles<P, int, int, int, int, int, int, int>);
static_assert(compiles<F, int, int, int, int, int>);
static_assert(compiles<F, int, int, int, int, int, int>);
static_assert(!compiles<F, int, int, int, int>);

// A table's slots take exactly the words of their declarations.
using callees = game_fn_table<panel_creator, fire_with_or_without_target>;
template <int K, class... W>
constexpr bool slot_compiles = requires(W... w) { game_fn_table_args<callees, K>(w...); };
static_assert(slot_compiles<0, int, int, int, int, int, int, int, int>);
static_assert(!slot_compiles<0, int, int, int, int, int, int, int>);
static_assert(slot_compiles<1, int, int, int, int, int>);
static_assert(!slot_compiles<1, int, int, int>);
static_assert(callees::size == 2 && callees::addresses[0] == 0x4a5290 && callees::addresses[1] == 0x413f7c);

TEST(GameFn, WordsGoInTheOrderWritten)
{
    const auto w = game_args(panel_creator, 10, 20, 30, -1, 50, 60, 70, 80);
    EXPECT_EQ(w.count, 8);
    EXPECT_EQ(w.w[0], 10u);
    EXPECT_EQ(w.w[3], 0xffffffffu);
    EXPECT_EQ(w.w[7], 80u);
    EXPECT_EQ(uint32_t(panel_creator), 0x4a5290u);
}

using GameFnArity = kit::guest_process;

// Word counts that differ from their function's bound row, each read against
// both functions and right as it is: a function that reads fewer words than it is
// given, or a caller that leaves the trailing words to read as 0. A call found
// wrong is mended and leaves this list.
const struct {
    uint32_t address;
    int arity;
    int words;
} known_differences[] = {
    {0x421920, 4, 3},   // car_spin_hit: a destroyed car's hit passes no extra word
    {0x449eb4, 0, 1},   // levelEntityKinds: reads nothing; the grab passes its slot
    {0x452d28, 0, 4},   // game_set_palette_mode: does nothing
    {0x453ed0, 1, 2},   // scene_rotate_b: reads the angle only
    {0x453f10, 1, 2},   // scene_rotate_a: reads the angle only
    {0x45b3f8, 0, 2},   // nop_45b3f8: does nothing
    {0x463514, 1, 2},   // session_set_current: reads the point only
    {0x465f60, 4, 0},   // unlisted_net_dialog_run: the lobby screen runs it with no words
    {0x46f828, 0, 2}, // nop_46f828: does nothing
    {0x46f828, 0, 4}, // nop_46f828: does nothing
    {0x46f958, 0, 1},   // sound_method1: reads nothing
    {0x46fea4, 0, 1},   // countdown_start: reads nothing
    {0x48bc38, 0, 1},   // lighting_nop: does nothing
    {0x492d90, 0, 1},   // cs_alloc: reads nothing
    {0x4937b8, 0, 1},   // lighting_nop: does nothing
    {0x4937e0, 1, 0},   // input_view_word: the pause menu asks for view slot 0
    {0x495b14, 0, 2},   // present_frame: reads nothing; the key screen passes (0, 0)
    {0x497a28, 1, 2},   // list_free_all: reads the list only
    {0x4a1ee1, 1, 3},   // shutdown_dispatch: the model check passes (-1, container, 0), reads the status
    {0x4a22e4, 0, 1},   // joy_direction: reads nothing
    {0x4a2e8c, 1, 2},   // picture_destroy: reads the picture only
    {0x4a2ea0, 3, 2},   // render_set_background: the lobby loads from a file, flag 0
    {0x4a2ea0, 3, 4},   // render_set_background: the key screen passes (picture, path, 0, 0)
    {0x4a2ffc, 4, 1},   // background_blit: the lobby draws at (0, 0) on the current surface
    {0x4a3fa0, 2, 4},   // widget_base_create: constructors hand on their words; two are read
    {0x4a4264, 2, 4},   // picture_button_create: as the base constructor
    {0x4a4354, 9, 4},   // create_button: the key dialog object gives id and text only
    {0x4a4394, 1, 2},   // button_click: reads the widget only
    {0x4a60bc, 9, 4},   // create_static: as the button
    {0x4a6ac8, 1, 4},   // window_obj_init: constructors hand on their words; one is read
    {0x4aa064, 1, 2},   // gdi_free: reads the slot only
    {0x4aabc4, 0, 1},   // lighting_nop: does nothing
    {0x4aabc4, 0, 2},   // lighting_nop: does nothing
    {0x4ac134, 2, 1},   // run_net_thread: the thread entry passes the worker only
    {0x4ac4b0, 2, 3},   // reg_set_path: the mouse passes (key, 0, path), so the default path
    {0x4b42b8, 0, 1},   // cursor_unclip: reads nothing
    {0x4b42c8, 4, 1},   // ddraw_restore_and_clip: activation passes the display only
    {0x4b8b40, 3, 2},   // run_cd_command: the preset error reads as 0
    {0x4b9140, 4, 2},   // sound_bank_load_thunk: the shell passes (bank, path)
    {0x4b9268, 4, 2},   // sfx_stop_all_thunk: reads nothing
    {0x4b9270, 4, 1},   // sfx_update_thunk: reads nothing; the fourth word is 0 as the game passes it
    {0x4b94f4, 1, 4},   // init_direct_sound: reads the sound object only
    {0x4ba39c, 1, 4},   // movie_notify_done: reads the first word only
    {0x4bb1e4, 1, 2},   // sound_bank_destruct: reads the bank only
    {0x4bb1f0, 2, 4},   // load_sound_bank: the thunk hands on four words; two are read
    {0x4bc660, 3, 2},   // error_box: the session passes (number, argument)
    {0x4632f4, 1, 2},   // net_wait_ready: the car select polls (19, 20); the second word is ignored
    {0x4bc660, 3, 4},   // error_box: set-mode's box 10 passes (width, height, bits); the text reads two
    {0x4a2ffc, 4, 2},   // background_blit: the key dialog draws (picture, 0); y and surface read as 0
    {0x4a2ffc, 4, 3},   // background_blit: the key dialog's row box draws at (160, 77) on the current surface
    {0x452d48, 1, 2},   // fontColorByteSet: the opponent select's way out passes the next screen, ignored
    {0x497390, 0, 1},   // textures_load: the car models' loader passes the first page registered, not read
    {0x4b3d80, 2, 3},   // ddraw_init: the session run passes (display, 1, 7) and (display, 0, 16); two are read
    {0x493694, 0, 1},   // timer_check_timeout: reads nothing; the timed scene wait passes its argument word
    {0x4b8010, 2, 1},   // sound_listener_locate: listener_locate passes the position alone; the value reads as 0
    {0x453c38, 1, 4},   // carBodyObjectHide: a leaving human car's hide passes (type, 0, 0, 0); reads the type
    {0x4a3964, 1, 3},   // kbdev_update: the key dialog's page passes (device, dialog, 0); reads the device
    {0x4aaa88, 2, 3},   // dplay_report: the lobby flag passes (session, 0, flag); reads the session and the 0
    {0x4aaacc, 2, 3},   // dplay_report: as its first entry
    {0x4a6f08, 2, 3},   // widget_set_label: the save and load buttons pass (widget, text, value); two are read
    {0x4ad624, 3, 2},   // screen_rect_outline: the match loop passes (0, 180); blue reads as 0
    {0x495b8c, 3, 2},   // viewport_outline: the match loop passes (0, 180); blue reads as 0
    {0x492ed4, 1, 0},   // view_load_camera: the match loop passes nothing; the view reads as 0
    {0x41321c, 2, 1},   // streaks_draw: the match loop passes the ordering table alone
    {0x436f60, 1, 0},   // toggle_a: the world step's view key passes nothing; the index reads as 0
    {0x436f80, 1, 0},   // toggle_b: as toggle_a
    {0x436f98, 1, 0},   // cycle: as toggle_a
    {0x417734, 1, 2},   // car_read_input: the world step passes (car, scene object); reads the car
    {0x43cdc0, 1, 2},   // car_chase_camera: the world step passes (car, number); reads the car
    {0x4b92c0, 1, 0},   // music_cd_open: the start-up's module list calls it with nothing
    {0x46d8e4, 0, 1},   // save_screen_run: the shell's modal screens pass what the present returned; not read
    {0x46f484, 0, 1},   // load_screen_run: as save_screen_run
    {0x465110, 0, 1},   // netui_run: as save_screen_run
    {0x468aa4, 0, 1},   // netdlg_join_run: as save_screen_run
    {0x467740, 0, 1},   // netdlg_host_run: as save_screen_run
    {0x453b10, 2, 3},   // lightFlickerStart: the rolling weapon passes its colour record too, not read
    {0x453b10, 2, 4},   // lightFlickerStart: car damage passes (object, duration, colour, amount); two are read
    {0x453c38, 1, 2},   // carBodyObjectHide: car damage passes (type, 0); reads the type
    {0x415c8c, 0, 1},   // flash_fade: the streaks pass the view's first word, not read
    {0x493748, 0, 1},   // input_poll: the wreck's respawn passes its car-state message, not read
    {0x414244, 5, 6},   // proj_fire_type3d: the specials' generic call passes six words, its sixth 0; five are read
    {0x452d28, 0, 1},   // game_set_palette_mode: does nothing; the HUD's target name passes (2) after its text
    {0x4acd80, 1, 2},   // node_list_free: the session's free passes (list, 0); reads the list only
    {0x4ab9d0, 1, 2},   // net_session_destroy: as the node list's free
    {0x4984e0, 1, 2},   // obj_free_slots: as the node list's free
    {0x4bb1b0, 1, 4},   // sound_bank_construct: constructors hand on their words; one is read
};

// The listed difference of a count, or -1.
int known(uint32_t address, int arity, int words)
{
    for (size_t k = 0; k < std::size(known_differences); k++)
        if (known_differences[k].address == address && known_differences[k].arity == arity &&
            known_differences[k].words == words)
            return int(k);
    return -1;
}

// Every count of every declaration that host code calls is the word count of
// the row that binds its address, or a listed difference. A declaration that
// is never called is not noted, so it is not held here.
TEST_F(GameFnArity, EveryCalledDeclarationAgreesWithItsBoundRow)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_bind_all();
    int n = 0;
    const game_fn_record* r = game_fn_records(&n);
    const rt_binding* rows = rt_bindings();
    const int rows_n = rt_bind_count();
    EXPECT_GT(n, 500);
    std::string wrong;
    int checked = 0;
    std::vector<bool> seen(std::size(known_differences));
    for (int i = 0; i < n; i++) {
        const rt_binding* b = nullptr;
        for (int k = 0; k < rows_n && !b; k++)
            if (rows[k].address == r[i].address)
                b = &rows[k];
        if (!b || b->arity < 0)
            continue;
        checked++;
        for (int c = 0; c < r[i].count_n; c++) {
            if (r[i].counts[c] == b->arity)
                continue;
            const int k = known(r[i].address, b->arity, r[i].counts[c]);
            if (k >= 0) {
                seen[size_t(k)] = true;
                continue;
            }
            char line[160];
            snprintf(line, sizeof line, "0x%08x %s: bound with %d words, declared with %d\n", r[i].address,
                     b->name ? b->name : "", b->arity, r[i].counts[c]);
            wrong += line;
        }
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(wrong, "");
    for (size_t k = 0; k < seen.size(); k++)
        EXPECT_TRUE(seen[k]) << std::hex << known_differences[k].address
                             << ": a listed difference is gone: take it off the list";
    rt_mem_release();
}

} // namespace
} // namespace game_fn_test
