// The second gameplay table: car damage and, later, the modules bound beside it.
#include "bind/adapter.h"
#include "bind/gameplay_bridge.h"
#include "bind/guest_call.h"
#include "bind/host_sync.h"
#include "game/combat/car_damage.h"
#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/cars/weapon_pools.h"
#include "game/combat/car_spin.h"
#include "game/combat/trails.h"
#include "game/combat/world_objects.h"
#include "game/engine/clock.h"
#include "game/engine/session.h"
#include "game/round_view/fonts.h"
#include "game/round_view/hud.h"
#include "game/round_view/hud_panels.h"
#include "game/round_view/score_overlay.h"
#include "game/round_view/view_modes.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace
{

using bind::fresh;

// Car damage's calls of the game.
uint32_t dm_attacker(void*, int32_t slot, uint8_t* human)
{
    // The human flag is a host byte, so it travels as a one-byte out-buffer: the game fills it in
    // guest memory and the value is copied back before the answer is returned.
    return uint32_t(gp_run(gf::carsys_from_slot, uint32_t(slot), gp_out{human, 1}));
}

int32_t dm_find(void*, int32_t id, uint8_t* human, int32_t* index)
{
    return int32_t(gp_run(gf::carsys_find_by_id, uint32_t(id), gp_out{human, 1}, gp_out{index, 4}));
}

// This lookup and the AI one below also serve the spin-out's record, so a change to either reaches
// both modules.
uint32_t cb_human_car(void*, int32_t index) { return game_call(gf::carsys_human_get, uint32_t(index)); }
uint32_t cb_ai_car(void*, int32_t index) { return game_call(gf::carsys_ai_get, uint32_t(index)); }
uint32_t cb_human_obj(void*, int32_t index) { return game_call(gf::carsys_human_object, uint32_t(index)); }
uint32_t cb_ai_obj(void*, int32_t index) { return game_call(gf::ai_car_object, uint32_t(index)); }

void dm_knock(void*, uint32_t car, uint8_t human, uint32_t direction, int32_t force)
{
    game_call(gf::carsys_knock_back, car, human, direction, uint32_t(force));
}

void dm_fburst(void*, uint32_t position, int32_t zero) { game_call(gf::fx_freeze_burst, position, uint32_t(zero)); }
void dm_fglow(void*, uint32_t position, int32_t zero) { game_call(gf::fx_freeze_glow, position, uint32_t(zero)); }
// Keeps the low byte of the answer, so a game result of 0x100 would read as 0 here. The other
// callbacks that return uint8_t narrow in the same way.
uint8_t dm_f94(void*) { return uint8_t(game_call(gf::no_rivals_event_scheduled)); }

void dm_flicker(void*, uint32_t object, int32_t duration, const uint8_t* rgb, int32_t amount)
{
    gp_run(gf::light_flicker_start, object, uint32_t(duration), gp_in{rgb, 3}, uint32_t(amount));
}

int32_t cb_rand(void*) { return int32_t(game_call(gf::crt_rand)); }

void cb_spin_hit(void*, uint32_t car, uint8_t human, int32_t kind, int32_t extra)
{
    game_call(gf::car_spin_hit, car, human, uint32_t(kind), uint32_t(extra));
}

void dm_debris(void*, int32_t count, uint32_t position) { game_call(gf::fx_impact_debris, uint32_t(count), position); }
uint8_t dm_single(void*) { return uint8_t(game_call(gf::is_singleplayer)); }
uint32_t dm_multi(void*) { return game_call(gf::net_is_multiplayer); }
void dm_hide(void*, int32_t type, int32_t zero) { game_call(gf::car_body_object_hide, uint32_t(type), uint32_t(zero)); }
int32_t dm_alive(void*) { return int32_t(game_call(gf::cars_alive_count)); }
void dm_hud(void*, int32_t message, int32_t priority)
{
    game_call(gf::hud_msg_post, uint32_t(message), uint32_t(priority));
}
uint8_t dm_event(void*) { return uint8_t(game_call(gf::game_get_event_type)); }
int32_t dm_mode(void*) { return int32_t(game_call(gf::carsys_game_mode)); }

int32_t dm_near(void*, uint32_t position, int32_t excluded)
{
    return int32_t(game_call(gf::ai_nearest_player, position, uint32_t(excluded)));
}

uint8_t dm_boss(void*, uint32_t car) { return uint8_t(game_call(gf::carsys_boss_defeated, car)); }
uint32_t dm_tfield(void*) { return game_call(gf::target_object_field); }
uint32_t dm_tobj(void*) { return game_call(gf::target_object); }

void dm_burst(void*, uint32_t model, uint32_t position, const int16_t* direction, const int16_t* spin,
              const int32_t* offset, int32_t a, int32_t count, int32_t b, int32_t c)
{
    // Model and position are guest addresses and go as plain words. The three arrays are host
    // memory and go by size: 6 bytes for three 16-bit values, 12 for three 32-bit ones. A wrong
    // size would cut off a component or read past the array.
    gp_run(gf::debris_burst_at, model, position, gp_in{direction, 6}, gp_in{spin, 6}, gp_in{offset, 12},
                uint32_t(a), uint32_t(count), uint32_t(b), uint32_t(c));
}

void dm_expl(void*, uint32_t position, int32_t zero) { game_call(gf::fx_explosion48, position, uint32_t(zero)); }
void dm_smoke(void*, uint32_t position, int32_t zero) { game_call(gf::fx_smoke, position, uint32_t(zero)); }
uint32_t dm_cobj(void*, int32_t type) { return game_call(gf::car_object_get, uint32_t(type)); }

void dm_break(void*, uint32_t object, uint32_t model, const int32_t* position, const int16_t* direction, int32_t a,
              int32_t b)
{
    // The position is a host array here and has to be carried as 12 bytes, whereas dm_burst
    // receives it as a guest address and passes the word through.
    gp_run(gf::debris_break_model, object, model, gp_in{position, 12}, gp_in{direction, 6}, uint32_t(a),
                uint32_t(b));
}

void dm_choice(void*, int32_t type, int32_t state, int32_t value)
{
    game_call(gf::obj_registry_choice_state, uint32_t(type), uint32_t(state), uint32_t(value));
}

void dm_smoke2(void*, uint32_t position, int32_t zero) { game_call(gf::fx_smoke_small, position, uint32_t(zero)); }

// Kept at file scope because for_damage hands out its address, which must stay valid after that
// function returns. Each call of for_damage fills it again.
car_damage_callbacks s_damage;

// Car damage's record over the memory view, brought up to date first.
const car_damage_callbacks* for_damage()
{
    host_sync(GAMEPLAY_TABLES_STOP);
    // The entries are matched to the fields by position. Several share one signature, such as the
    // two car lookups, the two object lookups and dm_cobj, so swapping them would still compile
    // and call the wrong game function. No callback reads its void* argument, so the context can
    // be null.
    s_damage = {nullptr,   dm_attacker, dm_find,  cb_human_car, cb_ai_car,  cb_human_obj,
                cb_ai_obj,   dm_knock,  dm_fburst,   dm_fglow, dm_f94,       dm_flicker, cb_rand,
                cb_spin_hit, dm_debris, dm_single,   dm_multi, dm_hide,      dm_alive,   dm_hud,
                dm_event,    dm_mode,   dm_near,     dm_boss,  dm_tfield,    dm_tobj,    dm_burst,
                dm_expl,     dm_smoke,  dm_cobj,     dm_break, dm_choice,    dm_smoke2};
    return &s_damage;
}

spin_hit_record s_spin_hit;
spin_out_record s_spin_out;

// A car word as the game passes it: an address inside the guest block.
uint32_t car_word(const uint32_t* w, int n, int i) { return rt_arg(w, n, i) & (GUEST_SIZE - 1); }

uint64_t b_spin_hit(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    // The tick word is narrowed to a signed 16-bit value when the record is built, so the record
    // is filled again for each hit, after the tables are brought up to date.
    s_spin_hit = {int16_t(clock_words::ticks60.get()), clock_words::frame_count, nullptr, dm_event};
    // The flag, kind and extra words count by their low byte alone: 0x100 as the flag means not
    // human, and 0x1FF as extra arrives as 0xFF.
    gp_car_spin_hit(&s_spin_hit, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, uint8_t(rt_arg(w, n, 2)),
                    uint8_t(rt_arg(w, n, 3)));
    return 0;
}

uint32_t so_entity(void*, int32_t owner) { return game_call(gf::carsys_object_from_owner, uint32_t(owner)); }

int32_t so_entity_car(void*, uint32_t object, uint8_t* human, int32_t* index)
{
    // Like dm_find, but the search starts from an object instead of an id. The flag comes back as
    // one byte and the index as four.
    return int32_t(gp_run(gf::carsys_find_by_object, object, gp_out{human, 1}, gp_out{index, 4}));
}

void so_debris(void*, int32_t count, const int32_t* point)
{
    // The same game function as in dm_debris, but the point is a host array here, so its three
    // 32-bit coordinates are carried across as 12 bytes.
    gp_run(gf::fx_impact_debris, uint32_t(count), gp_in{point, 12});
}

// The effect the module names (its declaration holds the words): the point, then the word.
void so_fx(void*, uint32_t function, const int32_t* point, int32_t word)
{
    // The function is known only at run time, so the call is put together by hand. The order of
    // the chain is the order of the callee's arguments: swapping in and word would swap them.
    gp_call(function).in(point, 12).word(uint32_t(word)).run();
}

// The spin-out's record over the memory view, brought up to date first.
const spin_out_record* for_spin_out()
{
    host_sync(GAMEPLAY_TABLES_STOP);
    s_spin_out = {nullptr, so_entity, so_entity_car, cb_human_car, cb_ai_car, cb_spin_hit, so_debris, so_fx};
    return &s_spin_out;
}

uint64_t b_shake(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    // The fourth word keeps its sign through 16 bits, so 0xFFFF becomes -1. The second and third
    // are cut to unsigned bytes, and the human flag is the low byte tested against zero.
    gp_car_shake_start(car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)), uint8_t(rt_arg(w, n, 2)),
                       int16_t(rt_arg(w, n, 3)), uint8_t(rt_arg(w, n, 4)) != 0);
    return 0;
}

uint64_t b_sway(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_car_body_sway(car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
    return 0;
}

uint32_t tr_new(void*) { return game_call(gf::cs_alloc); }
void tr_add(void*, uint32_t object) { game_call(gf::cs_list_add, object); }

// The missile trails' record over the memory view.
trail_env for_trails()
{
    // Returned by value, with missile_record::pool as its first entry. Unlike for_damage and
    // for_spin_out, this builder does not call host_sync itself.
    return {missile_record::pool, nullptr, tr_new, tr_add};
}

// The guest frame that carries the streaks' line record during one draw.
uint32_t s_line;

// A call whose words name the line record by s_line, its frame, which holds
// the host record during the call.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
void with_line(uint8_t* record, game_fn<A, C...> f, W... words)
{
    // The game function sees the copy in the guest frame, never the host record. Copying in first
    // hands it the current fields, and copying back afterwards keeps what it changed; without the
    // second copy the next call would start from the old fields.
    g_write(s_line, record, PRIM_RECORD_SIZE);
    game_call(f, words...);
    g_read(s_line, record, PRIM_RECORD_SIZE);
}

void st_li(void*, uint8_t* record, int32_t kind) { with_line(record, gf::prim_init, s_line, uint32_t(kind)); }

void st_lm(void*, uint8_t* record, int32_t a, int32_t b)
{
    // with_line does not add the record's address to the call, so each caller has to put s_line
    // where the game function expects it.
    with_line(record, gf::prim_set_fixed_depth, s_line, uint32_t(a), uint32_t(b));
}

void st_ff(void*, uint32_t word) { game_call(gf::flash_fade, word); }
// This call and the other plain game calls among the streak callbacks do not involve the line
// record, so they skip the copying.
void st_pa(void*, uint32_t view, uint32_t second) { game_call(gf::weapon_drop_check_hit, view, second); }
void st_pb(void*) { game_call(gf::weapon_flame_update); }
void st_pc(void*, uint32_t view, uint32_t second) { game_call(gf::weapon_arcs_draw, view, second); }

void st_ld(void*, uint8_t* record, int32_t corner, int32_t x, int32_t y, int32_t z)
{
    with_line(record, gf::prim_set_vec, s_line, uint32_t(corner), uint32_t(x), uint32_t(y), uint32_t(z));
}

void st_lc(void*, uint8_t* record, int32_t corner, int32_t r, int32_t g, int32_t b)
{
    with_line(record, gf::prim_set_rgb, s_line, uint32_t(corner), uint32_t(r), uint32_t(g), uint32_t(b));
}

// Here the view comes first and the line record second, the reverse of the setters, where s_line
// leads.
void st_draw(void*, uint32_t view, uint8_t* record) { with_line(record, gf::poly_setup, view, s_line); }

uint64_t b_streaks(const uint32_t* w, int n)
{
    // The frame must exist before gp_streaks_draw runs, because the line callbacks write through
    // s_line. After the pop s_line still holds the old address, so the callbacks may be used only
    // during this draw.
    s_line = rt_frame_push(PRIM_RECORD_SIZE);
    // The first entry points straight into guest memory, so it shows the flash counter as it
    // stands at each read. misc() in the landmarks file hands out the same cell as writable.
    const streak_env env{reinterpret_cast<const int32_t*>(g_span(FLASH_COUNTER, 4).data()),
                         nullptr,
                         st_li,
                         st_lm,
                         st_ff,
                         st_pa,
                         st_pb,
                         st_pc,
                         st_ld,
                         st_lc,
                         st_draw};
    gp_streaks_draw(&env, rt_arg(w, n, 0), rt_arg(w, n, 1));
    rt_frame_pop(PRIM_RECORD_SIZE);
    return 0;
}

uint64_t b_world_load(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    const world_object_env env{bind_guest_call, nullptr};
    // The row takes four words, but the third (index 2) is not passed on; the fourth becomes the
    // last argument.
    world_load_object(&env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), rt_arg(w, n, 3));
    return 0;
}

void vw_place(void*, int32_t entry, const int32_t* position, const int16_t* angles)
{
    gp_run(gf::spawn_point_set, uint32_t(entry), gp_in{position, 12}, gp_in{angles, 6});
}

uint8_t* vw_watched(void*)
{
    const uint32_t car = game_call(gf::carsys_ai_watched);
    // Zero from the game means no watched car and becomes a null pointer. Otherwise the guest
    // address is turned into a host pointer covering a whole AI car record.
    return car ? static_cast<uint8_t*>(mem_cb(nullptr, car, ai_car::size)) : nullptr;
}

void vw_pos_real(void*, const int32_t* position, int32_t slot)
{
    gp_run(gf::view_set_cam_pos, gp_in{position, 12}, uint32_t(slot));
}

void vw_rot(void*, const int16_t* angles, int32_t slot)
{
    // Carries 8 bytes, so the angles array must hold four 16-bit values here, although vw_place
    // reads just three from its own.
    gp_run(gf::view_set_cam_angles, gp_in{angles, 8}, uint32_t(slot));
}

uint64_t b_view(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    const view_env env{nullptr, vw_place, vw_watched, vw_pos_real, vw_rot};
    uint8_t* car = static_cast<uint8_t*>(mem_cb(nullptr, rt_arg(w, n, 0), human_car::size));
    // The mode is the low byte read as signed, so 0xFF asks for mode -1.
    gp_car_set_view_mode(&env, car, int8_t(rt_arg(w, n, 1)));
    return 0;
}

// The HUD's record, after the tables are brought up to date.
hud_env for_hud()
{
    host_sync(GAMEPLAY_TABLES_STOP);
    // The record holds no game data of its own: the HUD reaches guest memory through mem_cb and
    // game functions through hud_call.
    return {mem_cb, hud_call, nullptr};
}

constexpr uint32_t SCORE_LAYOUT = 0x4e002a;

// The two-word call the score overlay makes of the function it names.
uint32_t sc_call(void*, uint32_t function, uint32_t a, uint32_t b) { return game_call_at(function, {a, b}); }

void sc_draw(void*, int32_t font, int32_t x, int32_t y, const char* text)
{
    // The added 1 carries the terminating zero too, so "ab" goes as 3 bytes and an empty text as
    // 1. Without it the game would read on past the end of the copy.
    gp_run(gf::font_print_at, uint32_t(font), uint32_t(x), uint32_t(y),
                gp_in{text, uint32_t(strlen(text) + 1)});
}

int32_t sc_width(void*, int32_t font, const char* text)
{
    return int32_t(gp_run(gf::font_string_width, uint32_t(font), gp_in{text, uint32_t(strlen(text) + 1)}));
}

// The character is unsigned, so codes above 127 are not sign-extended: 0xE9 goes in as 233.
int32_t sc_cw(void*, int32_t font, uint8_t c) { return int32_t(game_call(gf::font_char_width, uint32_t(font), c)); }

// The score overlay's record over the results and the layout.
score_env for_score()
{
    // The pointers lead straight into guest memory, so the overlay reads the live mode byte, the
    // first word of the players' block and the 12 layout bytes without copying.
    return {g_span(HUD_SCORE_MODE, 1).data(),
            reinterpret_cast<const uint32_t*>(g_span(net_session.players().address(), 4).data()),
            g_span(SCORE_LAYOUT, 12).data(),
            sc_call,
            sc_draw,
            sc_width,
            sc_cw,
            nullptr};
}

// The page and image tables start 32 bytes apart, room for eight 4-byte entries. With a FONT_COUNT
// above eight the view of the first would run into the second.
constexpr uint32_t TEXTURE_PAGE_TABLE = 0xa30c48, FONT_PAGES = 0x4e73d4, FONT_IMAGES = 0x4e73f4;

// The fonts' record over the font block and the texture pages.
font_env for_fonts()
{
    return {g_span(FONT_BLOCK, FONT_BLOCK_SIZE).data(),
            g_span(TEXTURE_PAGE_TABLE, TEXTURE_PAGES * TEXTURE_PAGE_SIZE).data(),
            reinterpret_cast<const int32_t*>(g_span(FONT_PAGES, 4 * FONT_COUNT).data()),
            reinterpret_cast<const uint32_t*>(g_span(FONT_IMAGES, 4 * FONT_COUNT).data()),
            mem_cb,
            call3_cb,
            nullptr};
}

} // namespace

// The last number of a row is the count of words the function takes. Rows through bind::call get
// their record from the builder named in fresh; the b_ functions stand where words must be
// narrowed, skipped or turned into host pointers, or where a guest frame is needed.
RT_BIND_TABLE(gameplay2)
{
    rt_bind(0x41321c, b_streaks, "streaks_draw", 2);
    rt_bind(0x4133d0, bind::call<gp_missile_trails_init, fresh<for_trails>>, "missile_trails_init", 0);
    rt_bind(0x420be8, b_shake, "car_shake_start", 5);
    rt_bind(0x420e48, b_sway, "car_body_sway", 2);
    rt_bind(0x4210e4, bind::call<car_damage, fresh<for_damage>>, "car_damage", 5);
    rt_bind(0x421920, b_spin_hit, "car_spin_hit", 4);
    rt_bind(0x4225a0, b_view, "car_set_view_mode", 2);
    rt_bind(0x431488, bind::call<gp_car_spin_out_by_object, fresh<for_spin_out>>, "car_spin_out_by_object", 3);
    rt_bind(0x434710, bind::call<hud_draw, fresh<for_hud>>, "hudDrawSingleView", 2);
    rt_bind(0x437134, bind::call<score_draw, fresh<for_score>>, "score_overlay_draw", 0);
    rt_bind(0x44f20c, b_world_load, "worldLoadObject", 4);
    rt_bind(0x45289c, bind::call<font_init, fresh<for_fonts>>, "fontInit", 0);
}
