// The car-simulation table: its effect record and the effects the car code
// asks for, and the game functions it binds whose work lies elsewhere: the
// Scene operations of the front end, the background picture, the bitmap-font
// printers and the chase camera.
#include "host/runtime/game_functions.h"
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "bind/gameplay_bridge.h"
#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/car_system.h"
#include "game/cars/motion.h"
#include "game/cars/player_car_frame.h"
#include "game/cars/player_input.h"
#include "game/cars/spawn.h"
#include "game/cars/steering.h"
#include "game/cars/suspension.h"
#include "game/combat/spawn_points.h"
#include "game/engine/clock.h"
#include "game/engine/display.h"
#include "game/round_view/chase_camera.h"
#include "game/round_view/fonts.h"
#include "game/shell/background.h"
#include "game/shell/hooks.h"
#include "game/shell/scenes.h"
#include "game/shell/sound_manager.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/route_node.h"
#include "game/world/car_services.h"
#include "game/cars/weapon_pools.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace bind::car {

namespace {

// Turns an effect id from the car code into a call to a game function. The target comes as host
// memory and goes back to a guest address, because the game's functions take guest words. What
// value means depends on the id: a plain argument for most, the address of a sprite record for 14.
void fx_cb(void*, int id, void* target, int is_human, int32_t value)
{
    const uint32_t car = guest_of(target);
    const uint32_t v = uint32_t(value);
    // Worked out for every id, but only 1, 2, 10 and 11 use it. For id 8 the target is no car, so
    // the address has no meaning there.
    const uint32_t position = car_record{car, is_human != 0}.motion().position().address();
    switch (id) {
    case 1:
        game_call(gf::fx_impact_debris, 1, position);
        break;
    case 2:
        game_call(gf::fx_smoke_c3, position, 0);
        break;
    case 3:
        game_call(gf::sound_play, 6, 0, 0, v);
        break;
    case 4:
        game_call(gf::car_spin_hit, car, uint32_t(is_human), 4, 1);
        break;
    case 5:
        // Located at the human layout's position whatever the car.
        game_call(gf::sound_listener_locate, car_record{car, true}.motion().position().address(), v);
        break;
    case 6:
    case 7: {
        // Volume and pan are fetched before the sound call that uses them. The two ids share this
        // code and differ only in the first word: 6 gives 5, 7 gives 3.
        const uint32_t volume = game_call(gf::listener_volume);
        const uint32_t pan = game_call(gf::listener_pan);
        game_call(gf::sound_play, id == 6 ? 5u : 3u, volume, pan, v);
        break;
    }
    case 8: {
        // The target is a wheel probe: its contact point, raised 16.
        const uint32_t frame = rt_frame_push(12);
        const guest::array<int32_t, 3> point(frame);
        const wheel_probe w(car);
        for (size_t k = 0; k < 3; k++)
            point[k] = w.point()[k];
        point[2] += 16;
        game_call(gf::fx_bullet_spark, frame, 0);
        // The pop must match the 12 bytes pushed above and must come after the call, which reads
        // the frame.
        rt_frame_pop(12);
        break;
    }
    case 9:
        game_call(gf::car_set_view_mode, car, v);
        break;
    case 10:
        game_call(gf::fx_freeze_burst, position, 0);
        break;
    case 11:
        game_call(gf::fx_freeze_glow, position, 0);
        break;
    case 12:
        game_call(gf::rumble_stop, 0, v);
        break;
    case 13:
        game_call(gf::rumble_play, 0, 0, 0, 99, v);
        break;
    case 14:
        // value is the guest address of the sprite record, and the assignment goes straight into
        // guest memory.
        fx_sprite_record(v).passes() = 0;
        break;
    case 15:
        game_call(gf::sound_play, v, 0, 0, 99);
        break;
    default:
        // An effect id without a case stops the program instead of being dropped, so a new one
        // must be added here.
        rt_stop("car fx id", uint32_t(id));
    }
}

} // namespace

game_fx_env game_fx = {fx_cb, nullptr, 0, 0, 0};

// The record holds copies, not references, so a change in the game shows only after the next
// refresh. drive_env calls this each time it builds a drive record.
void game_fx_refresh()
{
    game_fx.camera_variant = camera_variant_word;
    game_fx.rumble_flags = rumble_flags;
    game_fx.difficulty = computer_difficulty;
}

} // namespace bind::car

namespace {

using namespace bind::car;

// The shared path of the rows that take (car, is_human). The math library is synced first, then
// car_word masks the address and checks that the whole record fits, and only then does F run. F
// therefore gets an address already inside the block.
template <void (*F)(uint32_t, bool)> uint64_t b_car_step(const uint32_t* w, int n)
{
    sync(sync_file::game);
    bool human;
    const uint32_t car = car_word(w, n, &human);
    F(car, human);
    return 0;
}

void drive_input(uint32_t car, bool human)
{
    // The record is built for this one call and passed by pointer, so it must not be kept beyond
    // the call.
    const car_drive_env env = drive_env();
    car_drive_input(car, human, &env);
}

void drive(uint32_t car, bool human)
{
    const car_drive_env env = drive_env();
    // The ground kinds are passed as a guest address inside the terrain data, worked out again on
    // each call.
    car_drive(car, human, grp_data(TERRAIN_GRP).ground_kinds().address(), &env);
}

void sp_rotate(void*, int which, int32_t value)
{
    // Any non-zero which selects the b variant, not just 1.
    if (which)
        game_call(gf::scene_rotate_b, uint32_t(value), 0);
    else
        game_call(gf::scene_rotate_a, uint32_t(value), 0);
}

int32_t sp_pick(void*, int32_t count)
{
    return int32_t(game_call(gf::spawn_pick, uint32_t(count)));
}

uint8_t in_input(void*, int32_t action, int32_t player)
{
    // Only the low byte of the game's result is kept, so a result of 0x100 reads as 0.
    return uint8_t(game_call(gf::input_check, uint32_t(action), uint32_t(player)));
}

// The counterpart of fx_cb for the input code: kind selects the game function, and a, b and c are
// its arguments. Kinds 1 and 2 use a alone, kind 3 uses a and b, and kind 4 uses all three.
void in_event(void*, int kind, uint32_t car, int32_t a, int32_t b, int32_t c)
{
    switch (kind) {
    case 1:
        // A zero car stands for the record at CAR_HUMANS, the start of the human cars.
        game_call(gf::car_set_view_mode, car ? car : CAR_HUMANS, uint32_t(a));
        break;
    case 2:
        game_call(gf::hud_msg_post, uint32_t(a), 0);
        break;
    case 3:
        game_call(gf::sound_play, uint32_t(a), 0, 0, uint32_t(b));
        break;
    case 4:
        game_call(gf::obj_registry_set_step, uint32_t(a), uint32_t(b), uint32_t(c));
        break;
    default:
        rt_stop("car input event id", uint32_t(kind));
    }
}

// car_read_input works on a host record, not on the game's words. The words are copied into it,
// the function runs, and those it may change are copied back. The initialiser goes by position, so
// its order must follow the fields of car_input_env.
uint64_t b_car_read_input(const uint32_t* w, int n)
{
    sync(sync_file::game);
    const uint32_t car = rt_arg(w, n, 0) & GUEST_MASK;
    // Used only for its check: the program stops here if a human car's record would run past the
    // block.
    record(car, CAR_HUMAN_SIZE);
    car_input_env env = {in_input,
                         in_event,
                         nullptr,
                         watched_human_index,
                         watching_computer_car,
                         watched_computer_index,
                         game_mode_word,
                         computer_car_count,
                         human_car_count,
                         watch_switching};
    car_read_input(car, &env);
    // Six values go back to the game; without this, changes made to them during the call would be
    // lost. The game mode is an input only and is not written back.
    watched_human_index = env.watched_human;
    watching_computer_car = env.watching_ai;
    watched_computer_index = env.watched_ai;
    computer_car_count = env.ai_count;
    human_car_count = env.human_count;
    watch_switching = env.switching;
    return 0;
}

uint64_t b_spawn_pick(const uint32_t* w, int n)
{
    // The requested count is signed. The table is the same SPAWN_TABLE that the player spawn below
    // uses.
    return uint32_t(spawn_pick(SPAWN_TABLE, int32_t(rt_arg(w, n, 0))));
}

// Gathers everything the spawn needs into one context: route nodes, spawn table, terrain, mode,
// and the drive record for the effects. The context points at env, so env has to be declared
// before it and outlive the spawn call, which both being locals ensures.
uint64_t b_car_spawn_player(const uint32_t* w, int n)
{
    sync(sync_file::game);
    const uint32_t car = rt_arg(w, n, 0) & GUEST_MASK;
    record(car, CAR_HUMAN_SIZE);
    const car_drive_env env = drive_env();
    const car_spawn_ctx ctx = {ROUTE_NODES,
                               route_node_count,
                               SPAWN_TABLE,
                               spawn_table_record(SPAWN_TABLE).count(),
                               game_mode_word,
                               TERRAIN_GRP,
                               grp_data(TERRAIN_GRP).ground_kinds().address(),
                               &env,
                               game_call(gf::net_is_multiplayer) != 0,
                               sp_rotate,
                               human_car_count,
                               sp_pick,
                               nullptr};
    car_spawn_player(car, &ctx);
    return 0;
}

constexpr uint32_t INVALID_HANDLE = 0xffffffff;
constexpr uint32_t LOAD_FRAME = 24;

uint64_t b_scene_choice_get(const uint32_t* w, int n)
{
    // Only the low byte is returned, so a choice of -1 reaches the game as 255.
    return scene_choice_get(scene_item{rt_arg(w, n, 0)}.choice()) & 0xff;
}

uint64_t b_scene_dispatch_events(const uint32_t* w, int n)
{
    // scene_run_once is handed over as the callback the dispatcher uses, with no user data.
    return scene_dispatch_events(rt_arg(w, n, 0), scene_run_once, nullptr);
}

// Reads the file into the picture buffer only when it fits there whole; the
// bytes read, or 0 when it is missing, empty, too large or read short.
uint64_t load_picture(uint32_t name)
{
    // file_open is given the frame's address, and the file's size is read from the frame's first
    // word afterwards.
    const uint32_t size_at = rt_frame_push(LOAD_FRAME);
    uint64_t got = 0;
    const uint32_t h = game_call(gf::file_open, name, size_at);
    // With an invalid handle there is nothing to read or close, but the frame is still popped
    // below.
    if (h != INVALID_HANDLE) {
        const uint32_t size = guest::ref<uint32_t>(size_at);
        // The tests run from left to right, so the read starts only for a size from 1 to
        // BG_BUFFER_BYTES. A count that differs from the size leaves got at 0.
        if (size != 0 && size <= BG_BUFFER_BYTES && game_call(gf::file_read, h, BG_BUFFER, size) == size)
            got = size;
        // Stands outside the size test so that the handle of an empty or oversized file is closed
        // too.
        game_call(gf::close_handle, h);
    }
    rt_frame_pop(LOAD_FRAME);
    return got;
}

// A failed load converts nothing: the buffer's bytes are the last picture's,
// already in the display's format, or a part of a file read short.
uint64_t b_bg_tim_load(const uint32_t* w, int n)
{
    uint32_t name = rt_arg(w, n, 0);
    // An optional hook may swap the name. From here on the new name is used, for the load as well
    // as for the message about a failure.
    if (qolc_info_tim)
        name = qolc_info_tim(name);
    const uint64_t length = load_picture(name);
    // A length of 0 skips the conversion and gives -1. Otherwise only the bytes actually read are
    // offered to the converter, not the whole buffer.
    const int32_t r = length ? bg_tim_load(g_span(BG_BUFFER, length).data(), length, display_words::pixel_format != 0) : -1;
    // The game goes on without the picture; the player is told once.
    if (r != 0)
        rt_file_unread(g_str(name, 300).c_str(), "it is no picture the game can show");
    // A failed load's -1 goes back to the game as 0xffffffff.
    return uint32_t(r);
}

// Fills in the surface for bg_tim_draw. The caller must have set height already, because the byte
// count is pitch times height: a pitch of 1280 and 480 rows give 614400 bytes, less if guest
// memory ends sooner.
bool bg_lock(bg_target* t)
{
    // The lock comes first; the surface's address and pitch are read only after it.
    game_call(gf::display_lock_whole);
    const uint32_t at = display_target;
    t->pitch = uint32_t(display_pitch.get());
    // The rows that lie in guest memory; a surface reaching past it is cut there.
    const uint64_t bytes = std::min<uint64_t>(uint64_t(t->pitch) * uint64_t(std::max(t->height, 0)), g_room(at));
    // A zero address gives null pixels and a count of 0. The function still returns true, so code
    // that uses the target has to look at pixels or bytes as well.
    t->pixels = at ? g_span(at, bytes).data() : nullptr;
    t->bytes = t->pixels ? bytes : 0;
    return true;
}

uint32_t bg_unlock(bg_target*)
{
    return game_call(gf::display_unlock_whole);
}

uint64_t b_bg_tim_draw(const uint32_t*, int)
{
    // Pixels, pitch and bytes start empty and are filled in by bg_lock. Width and height are set
    // here because bg_lock needs the height.
    bg_target t{
        nullptr, 0,         0,      int32_t(game_call(gf::screen_get_width)), int32_t(game_call(gf::screen_get_height)),
        bg_lock, bg_unlock, nullptr};
    return bg_tim_draw(g_span(BG_BUFFER, BG_BUFFER_BYTES).data(), BG_BUFFER_BYTES, &t);
}

// Glyphs are indexed up to '|' - '0'; a table that would run past the block is
// treated as missing.
constexpr uint32_t GLYPH_TABLE_BYTES = 6 * ('|' - '0' + 1);

font_record font_of(uint32_t f)
{
    // The table's size follows from the character codes: '|' is 124 and '0' is 48, so there are 77
    // entries of 6 bytes, 462 in all. A zero table address gives a null pointer, while the spacing
    // is still passed on.
    const uint32_t table = fonts_block.glyph_tables()[f];
    return {table ? g_span(table, GLYPH_TABLE_BYTES).data() : nullptr, fonts_block.spacings()[f]};
}

void font_draw(void*, uint8_t* packet)
{
    // The packet must lie inside the guest block, since the game gets its guest address.
    game_call(gf::AddPrim, guest_of(packet));
}

// The pen's x and y are pointers into guest memory, so a printer that moves the pen changes the
// game's own words and the next print starts from there. The texture origin is passed as plain
// values. The sprite template is also guest memory, as font_draw needs an address it can turn back
// into a guest one.
font_pen pen_of(uint32_t f)
{
    return {reinterpret_cast<int32_t*>(g_span(fonts_block.pen_x().address(), 4).data()),
            reinterpret_cast<int32_t*>(g_span(fonts_block.pen_y().address(), 4).data()),
            fonts_block.texel(f).base_u(),
            fonts_block.texel(f).base_v(),
            g_span(fonts_block.sprite_template(f), FONT_SPRITE_SIZE).data(),
            font_draw,
            nullptr};
}

// The guest text up to its terminator or the end of the block.
std::string text_at(uint32_t a)
{
    return g_str(a, g_room(a));
}

// Sprite prints fill one 24-byte packet per character: the text is cut to the
// packets that fit in the block from the array on.
int32_t sprite_print(uint32_t f, uint32_t sprites, uint32_t text, const int32_t* x, const int32_t* y, bool centred)
{
    const font_record font = font_of(f);
    const font_pen pen = pen_of(f);
    // Works on a host copy, so the cut below does not touch the game's text.
    std::string s = text_at(text);
    // With 100 bytes left in the block, 100 / 24 allows 4 packets, so a longer text loses
    // everything after its fourth character. Taking the minimum means resize can only shorten the
    // text.
    s.resize(std::min<size_t>(s.size(), g_room(sprites) / FONT_SPRITE_SIZE));
    uint8_t* out = g_span(sprites, s.size() * FONT_SPRITE_SIZE).data();
    // A null x means printing at the pen's current position; y and centred are then not looked at.
    if (!x)
        return font_sprite_print(&font, &pen, out, s.c_str());
    if (centred)
        return font_sprite_print_centered(&font, &pen, *x, *y, out, s.c_str());
    return font_sprite_print_xy(&font, &pen, *x, *y, out, s.c_str());
}

// Measuring needs the glyph table and spacing but no pen, so the print position is not touched.
uint64_t b_font_string_width(const uint32_t* w, int n)
{
    const font_record font = font_of(rt_arg(w, n, 0));
    return uint32_t(font_string_width(&font, text_at(rt_arg(w, n, 1)).c_str()));
}

// Prints through the pen's template and font_draw, so unlike the sprite prints it needs no packet
// array and the text is not cut to fit one.
uint64_t b_font_print(const uint32_t* w, int n)
{
    const uint32_t f = rt_arg(w, n, 0);
    const font_record font = font_of(f);
    const font_pen pen = pen_of(f);
    return uint32_t(font_print(&font, &pen, text_at(rt_arg(w, n, 1)).c_str()));
}

uint64_t b_font_sprite_print(const uint32_t* w, int n)
{
    // Word 1 is not used. The null coordinates make sprite_print start from the pen, and its
    // result is returned to the game.
    return uint32_t(sprite_print(rt_arg(w, n, 0), rt_arg(w, n, 2), rt_arg(w, n, 3), nullptr, nullptr, false));
}

// One adapter for both positioned prints, with centred fixed per row. Word 3 is skipped, and the
// printer's result is dropped in favour of 0.
template <bool centred> uint64_t b_font_sprite_print_at(const uint32_t* w, int n)
{
    const int32_t x = int32_t(rt_arg(w, n, 1)), y = int32_t(rt_arg(w, n, 2));
    sprite_print(rt_arg(w, n, 0), rt_arg(w, n, 4), rt_arg(w, n, 5), &x, &y, centred);
    return 0;
}

constexpr uint32_t CAM_FOLLOW_COUNTER = 0x4fef24, CAM_PREVIOUS = 0x4fef18, CAM_MOUNT_OFFSET = 0x4fef04,
                   CAM_MOUNT_ANGLES = 0x4fef10;

void cam_view_set(void*, uint32_t offset, uint32_t angles)
{
    // offset and angles are guest addresses already, so they pass straight through, with 0 as the
    // first word.
    game_call(gf::spawn_point_set, 0, offset, angles);
}

// The position is the camera code's own copy, so the view gets it in a frame.
void cam_view_out(void*, uint32_t angles, const int32_t* position)
{
    // The angles come as a guest address and can be passed on directly, unlike the position, which
    // is host memory.
    game_call(gf::view_set_cam_angles, angles, 0);
    const uint32_t frame = rt_frame_push(12);
    // Copies the three 32-bit coordinates, 12 bytes, into guest memory for the call; the frame
    // must stay in place until the call returns.
    g_write(frame, position, 12);
    game_call(gf::view_set_cam_pos, frame, 0);
    rt_frame_pop(12);
}

uint64_t b_car_chase_camera(const uint32_t* w, int n)
{
    sync(sync_file::game);
    const uint32_t car = rt_arg(w, n, 0) & GUEST_MASK;
    record(car, CAR_HUMAN_SIZE);
    // Zero means that no computer car is being watched. Otherwise the address is checked against
    // the size of a computer car's record, which differs from the human one checked above.
    const uint32_t watched = game_call(gf::carsys_ai_watched);
    if (watched)
        record(watched, CAR_AI_SIZE);
    // The camera's counter and its previous and mount values are passed as guest addresses, so its
    // state stays in the game's memory between frames. The initialiser goes by position and must
    // follow the order of camera_env.
    const camera_env env{watched,
                         int32_t(game_call(gf::camera_variant)),
                         int32_t(game_call(gf::net_is_multiplayer)),
                         CAM_FOLLOW_COUNTER,
                         CAM_PREVIOUS,
                         CAM_MOUNT_OFFSET,
                         CAM_MOUNT_ANGLES,
                         cam_view_set,
                         cam_view_out,
                         nullptr};
    car_chase_camera(car, &env);
    return 0;
}

// Makes one callback per game function from a single template. The second word is 1, which the
// drive and drive-input rows below read as the human flag, so these callbacks suit human cars
// only.
template <auto F> void up_car(void*, uint32_t car)
{
    game_call(F, car, 1);
}

void up_pickup(void*, int32_t id, int32_t heading)
{
    // The last word is a constant 1, added here because the callback carries only the id and
    // heading.
    game_call(gf::carsys_spin_out_by_id, uint32_t(id), uint32_t(heading), 1);
}

void up_car_parts_spin(void*, uint32_t type, int32_t speed)
{
    game_call(gf::car_parts_spin, type, uint32_t(speed));
}

void up_init_model(void*, uint32_t car, uint32_t type)
{
    // As in up_pickup, the game's function takes a further word that the callback does not carry,
    // and it is 1 here too.
    game_call(gf::player_car_setup, car, type, 1);
}

void up_sound(void*, int32_t message)
{
    game_call(gf::hud_msg_post, uint32_t(message), 0);
}

void up_respawn(void*, uint32_t type, int32_t state)
{
    game_call(gf::carsys_freeze_set_state, type, uint32_t(state));
}

uint8_t* up_object(void*, uint32_t address, uint32_t size)
{
    // A zero address gives null instead of the start of guest memory, so callers can tell a
    // missing object. Other addresses are masked into the block first.
    return address ? g_span(address & GUEST_MASK, size).data() : nullptr;
}

void up_step(void*, uint32_t address, const uint32_t* words, int count)
{
    // For steps known only by their guest address; the result is dropped.
    rt_call(address, words, count);
}

// The entries are matched to car_player_ops by position, and many share one function type, so two
// swapped entries would compile and run the wrong step. The record is not const because
// b_car_player_update writes the frame's values into it before each update.
car_player_ops player_ops = {
    up_car<gf::car_drive_input>,
    up_car<gf::car_wheels_place>,
    up_car<gf::car_terrain_step>,
    up_car<gf::car_crush_contact>,
    up_car<gf::car_body_sway>,
    up_car<gf::weapon_slam_swing_update>,
    up_car<gf::weapon_slam_grab_update>,
    up_car<gf::car_drive>,
    up_car<gf::car_wreck_update>,
    up_car<gf::carsys_body_pose_update>,
    up_car<gf::ai_weapon_handler>,
    up_car<gf::carsys_skid_smoke>,
    up_pickup,
    up_car_parts_spin,
    up_init_model,
    up_sound,
    up_respawn,
    up_object,
    up_step,
    nullptr,
    0,
    0,
    0,
    0};

// Runs one player car's frame. The record is checked first, then the event type, multiplayer
// state, camera variant and frame counter are copied into player_ops, and the math library is
// synced. car_player_update comes last and reaches the game's functions through those callbacks.
uint64_t b_car_player_update(const uint32_t* w, int n)
{
    const uint32_t car = rt_arg(w, n, 0) & GUEST_MASK;
    bind::car::record(car, CAR_HUMAN_SIZE);
    // These four are snapshots for this update; a callback that changes the game's words does not
    // change them here.
    player_ops.event_type = game_event_type;
    player_ops.net = int32_t(game_call(gf::net_is_multiplayer));
    player_ops.camera_variant = camera_variant_word;
    player_ops.frame_counter = int32_t(clock_words::frame_count.get());
    bind::car::sync(bind::car::sync_file::game);
    // The optional hook runs after the sync and before the update, so it sees the car as the
    // previous frame left it. With no argument words it is given 0.
    if (qolc_player_frame)
        qolc_player_frame(n > 0 ? car : 0);
    car_player_update(car, &player_ops);
    return 0;
}

} // namespace

// Ties each guest address to the host function that answers it. Functions whose arguments need no
// checks or conversion of their own go through bind::call; the others use an adapter from above.
RT_BIND_TABLE(game)
{
    rt_bind(0x415f00, b_car_player_update, "car_player_update");
    rt_bind(0x4168e4, b_car_step<drive_input>, "car_drive_input", 2);
    rt_bind(0x417734, b_car_read_input, "car_read_input", 1);
    rt_bind(0x418450, b_car_step<car_orient>, "car_orient", 2);
    // The synced scope runs the same math library sync that the adapters call by hand, so this row
    // needs no adapter.
    rt_bind(0x418cf0, bind::call<car_snapshot, synced<sync_file::game>>, "car_snapshot", 2);
    rt_bind(0x419168, b_car_step<car_heading_follow>, "car_heading_follow", 2);
    rt_bind(0x42d470, b_car_step<drive>, "car_drive", 2);
    rt_bind(0x43289c, b_spawn_pick, "spawn_pick", 1);
    rt_bind(0x437ac4, b_car_spawn_player, "car_spawn_player", 1);
    rt_bind(0x43cdc0, b_car_chase_camera, "car_chase_camera", 1);
    rt_bind(0x451a9c, b_font_string_width, "font_string_width");
    rt_bind(0x451f54, b_font_print, "font_print");
    // This row and the next share one template; only the centred flag differs.
    rt_bind(0x452204, b_font_sprite_print_at<false>, "font_sprite_print_xy");
    rt_bind(0x45222c, b_font_sprite_print_at<true>, "font_sprite_print_centered");
    rt_bind(0x452404, b_font_sprite_print, "font_sprite_print");
    rt_bind(0x469c40, bind::call<scene_image_init>, "scene_image_init");
    rt_bind(0x469cdc, b_scene_choice_get, "scene_choice_get");
    rt_bind(0x46a0d8, bind::call<scene_request_redraw>, "scene_request_redraw");
    rt_bind(0x46a114, bind::call<scene_add_aux>, "scene_add_aux");
    rt_bind(0x46a138, bind::call<scene_add_decor>, "scene_add_decor");
    rt_bind(0x46a15c, bind::call<scene_add_item>, "scene_add_item");
    rt_bind(0x46a18c, bind::call<scene_add_action>, "scene_add_action");
    rt_bind(0x46a2e4, bind::call<scene_post_event>, "scene_post_event");
    rt_bind(0x46a36c, b_scene_dispatch_events, "scene_dispatch_events");
    rt_bind(0x46f784, b_bg_tim_load, "bg_tim_load");
    rt_bind(0x46f7c4, b_bg_tim_draw, "bg_tim_draw");
}
