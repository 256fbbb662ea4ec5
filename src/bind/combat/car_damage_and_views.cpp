// The second gameplay table: car damage and, later, the modules bound beside it.
#include "bind/gameplay_bridge.h"
#include "bind/guest_call.h"
#include "bind/host_sync.h"
#include "game/combat/car_damage.h"
#include "game/combat/car_record.h"
#include "game/combat/car_spin.h"
#include "game/combat/trails.h"
#include "game/combat/world_objects.h"
#include "game/round_view/fonts.h"
#include "game/round_view/hud.h"
#include "game/round_view/hud_panels.h"
#include "game/round_view/score_overlay.h"
#include "game/round_view/view_modes.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>
#include <initializer_list>

namespace
{

guest_region_table s_mem;

uint32_t call0(uint32_t function) { return uint32_t(gp_call(function).run()); }

uint32_t call1(uint32_t function, uint32_t a) { return uint32_t(gp_call(function).word(a).run()); }

uint32_t call2(uint32_t function, uint32_t a, uint32_t b) { return uint32_t(gp_call(function).word(a).word(b).run()); }

// Guest functions that car damage calls.
constexpr uint32_t CARSYS_FROM_SLOT = 0x45b028, CARSYS_FIND_BY_ID = 0x45b178, CARSYS_HUMAN_GET = 0x45afbc,
                   CARSYS_AI_GET = 0x45b080, CARSYS_HUMAN_OBJECT = 0x45ae24, AI_CAR_OBJECT = 0x45ae2c,
                   CARSYS_KNOCK_BACK = 0x421800, FX_FREEZE_BURST = 0x450c08, FX_FREEZE_GLOW = 0x4512f8,
                   NO_AI_EVENT_GET = 0x45bb50, LIGHT_FLICKER_START = 0x453b10, CRT_RAND = 0x4899c2,
                   CAR_SPIN_HIT = 0x421920, FX_IMPACT_DEBRIS = 0x4516bc, IS_SINGLEPLAYER = 0x45c348,
                   NET_IS_MULTIPLAYER = 0x4632b0, CAR_BODY_OBJECT_HIDE = 0x453c38, CARS_ALIVE_COUNT = 0x45bab8,
                   HUD_MSG_POST = 0x436040, GAME_GET_EVENT_TYPE = 0x474508, CARSYS_GAME_MODE = 0x45c338,
                   AI_NEAREST_PLAYER = 0x45acb8, CARSYS_BOSS_DEFEATED = 0x45a8bc, TARGET_OBJECT_FIELD = 0x44df04,
                   TARGET_OBJECT = 0x44df10, DEBRIS_BURST_AT = 0x48a738, FX_EXPLOSION48 = 0x450aa0, FX_SMOKE = 0x45109c,
                   CAR_OBJECT_GET = 0x453f70, DEBRIS_BREAK_MODEL = 0x48a488, OBJ_REGISTRY_CHOICE_STATE = 0x47068c,
                   FX_SMOKE_SMALL = 0x451058;

uint32_t dm_attacker(void*, int32_t slot, uint8_t* human)
{
    return uint32_t(gp_call(CARSYS_FROM_SLOT).word(uint32_t(slot)).out(human, 1).run());
}

int32_t dm_find(void*, int32_t id, uint8_t* human, int32_t* index)
{
    return int32_t(gp_call(CARSYS_FIND_BY_ID).word(uint32_t(id)).out(human, 1).out(index, 4).run());
}

uint32_t cb_human_car(void*, int32_t index) { return call1(CARSYS_HUMAN_GET, uint32_t(index)); }
uint32_t cb_ai_car(void*, int32_t index) { return call1(CARSYS_AI_GET, uint32_t(index)); }
uint32_t cb_human_obj(void*, int32_t index) { return call1(CARSYS_HUMAN_OBJECT, uint32_t(index)); }
uint32_t cb_ai_obj(void*, int32_t index) { return call1(AI_CAR_OBJECT, uint32_t(index)); }

void dm_knock(void*, uint32_t car, uint8_t human, uint32_t direction, int32_t force)
{
    gp_call(CARSYS_KNOCK_BACK).word(car).word(human).word(direction).word(uint32_t(force)).run();
}

void dm_fburst(void*, uint32_t position, int32_t zero) { call2(FX_FREEZE_BURST, position, uint32_t(zero)); }
void dm_fglow(void*, uint32_t position, int32_t zero) { call2(FX_FREEZE_GLOW, position, uint32_t(zero)); }
uint8_t dm_f94(void*) { return uint8_t(call0(NO_AI_EVENT_GET)); }

void dm_flicker(void*, uint32_t object, int32_t duration, const uint8_t* rgb, int32_t amount)
{
    gp_call(LIGHT_FLICKER_START).word(object).word(uint32_t(duration)).in(rgb, 3).word(uint32_t(amount)).run();
}

int32_t cb_rand(void*) { return int32_t(call0(CRT_RAND)); }

void cb_spin_hit(void*, uint32_t car, uint8_t human, int32_t kind, int32_t extra)
{
    gp_call(CAR_SPIN_HIT).word(car).word(human).word(uint32_t(kind)).word(uint32_t(extra)).run();
}

void dm_debris(void*, int32_t count, uint32_t position) { call2(FX_IMPACT_DEBRIS, uint32_t(count), position); }
uint8_t dm_single(void*) { return uint8_t(call0(IS_SINGLEPLAYER)); }
uint32_t dm_multi(void*) { return call0(NET_IS_MULTIPLAYER); }
void dm_hide(void*, int32_t type, int32_t zero) { call2(CAR_BODY_OBJECT_HIDE, uint32_t(type), uint32_t(zero)); }
int32_t dm_alive(void*) { return int32_t(call0(CARS_ALIVE_COUNT)); }
void dm_hud(void*, int32_t message, int32_t priority) { call2(HUD_MSG_POST, uint32_t(message), uint32_t(priority)); }
uint8_t dm_event(void*) { return uint8_t(call0(GAME_GET_EVENT_TYPE)); }
int32_t dm_mode(void*) { return int32_t(call0(CARSYS_GAME_MODE)); }

int32_t dm_near(void*, uint32_t position, int32_t excluded)
{
    return int32_t(call2(AI_NEAREST_PLAYER, position, uint32_t(excluded)));
}

uint8_t dm_boss(void*, uint32_t car) { return uint8_t(call1(CARSYS_BOSS_DEFEATED, car)); }
uint32_t dm_tfield(void*) { return call0(TARGET_OBJECT_FIELD); }
uint32_t dm_tobj(void*) { return call0(TARGET_OBJECT); }

void dm_burst(void*, uint32_t model, uint32_t position, const int16_t* direction, const int16_t* spin,
              const int32_t* offset, int32_t a, int32_t count, int32_t b, int32_t c)
{
    gp_call(DEBRIS_BURST_AT)
        .word(model)
        .word(position)
        .in(direction, 6)
        .in(spin, 6)
        .in(offset, 12)
        .word(uint32_t(a))
        .word(uint32_t(count))
        .word(uint32_t(b))
        .word(uint32_t(c))
        .run();
}

void dm_expl(void*, uint32_t position, int32_t zero) { call2(FX_EXPLOSION48, position, uint32_t(zero)); }
void dm_smoke(void*, uint32_t position, int32_t zero) { call2(FX_SMOKE, position, uint32_t(zero)); }
uint32_t dm_cobj(void*, int32_t type) { return call1(CAR_OBJECT_GET, uint32_t(type)); }

void dm_break(void*, uint32_t object, uint32_t model, const int32_t* position, const int16_t* direction, int32_t a,
              int32_t b)
{
    gp_call(DEBRIS_BREAK_MODEL)
        .word(object)
        .word(model)
        .in(position, 12)
        .in(direction, 6)
        .word(uint32_t(a))
        .word(uint32_t(b))
        .run();
}

void dm_choice(void*, int32_t type, int32_t state, int32_t value)
{
    gp_call(OBJ_REGISTRY_CHOICE_STATE).word(uint32_t(type)).word(uint32_t(state)).word(uint32_t(value)).run();
}

void dm_smoke2(void*, uint32_t position, int32_t zero) { call2(FX_SMOKE_SMALL, position, uint32_t(zero)); }

car_damage_callbacks s_damage;

uint64_t b_damage(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_whole_memory(&s_mem);
    s_damage = {&s_mem,      nullptr,   dm_attacker, dm_find,  cb_human_car, cb_ai_car,  cb_human_obj,
                cb_ai_obj,   dm_knock,  dm_fburst,   dm_fglow, dm_f94,       dm_flicker, cb_rand,
                cb_spin_hit, dm_debris, dm_single,   dm_multi, dm_hide,      dm_alive,   dm_hud,
                dm_event,    dm_mode,   dm_near,     dm_boss,  dm_tfield,    dm_tobj,    dm_burst,
                dm_expl,     dm_smoke,  dm_cobj,     dm_break, dm_choice,    dm_smoke2};
    gp2_car_damage(&s_damage, int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)), rt_arg(w, n, 2),
                   int32_t(rt_arg(w, n, 3)), int16_t(rt_arg(w, n, 4)));
    return 0;
}

// Guest functions that the spins call.
constexpr uint32_t CARSYS_OBJECT_FROM_OWNER = 0x45b0b8, CARSYS_FIND_BY_OBJECT = 0x45b0ec;

spin_hit_record s_spin_hit;
spin_out_record s_spin_out;

// A car word as the game passes it: an address inside the guest block.
uint32_t car_word(const uint32_t* w, int n, int i) { return rt_arg(w, n, i) & (GUEST_SIZE - 1); }

uint64_t b_spin_hit(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_whole_memory(&s_mem);
    s_spin_hit = {&s_mem, int16_t(g_rd16(GAME_TICKS60)), g_rd32(GAME_FRAME_COUNT), nullptr, dm_event};
    gp_car_spin_hit(&s_spin_hit, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0, uint8_t(rt_arg(w, n, 2)),
                    uint8_t(rt_arg(w, n, 3)));
    return 0;
}

uint32_t so_entity(void*, int32_t owner) { return call1(CARSYS_OBJECT_FROM_OWNER, uint32_t(owner)); }

int32_t so_entity_car(void*, uint32_t object, uint8_t* human, int32_t* index)
{
    return int32_t(gp_call(CARSYS_FIND_BY_OBJECT).word(object).out(human, 1).out(index, 4).run());
}

void so_debris(void*, int32_t count, const int32_t* point)
{
    gp_call(FX_IMPACT_DEBRIS).word(uint32_t(count)).in(point, 12).run();
}

void so_fx(void*, uint32_t function, const int32_t* point, int32_t word)
{
    gp_call(function).in(point, 12).word(uint32_t(word)).run();
}

uint64_t b_spinout(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_whole_memory(&s_mem);
    s_spin_out = {&s_mem, nullptr, so_entity, so_entity_car, cb_human_car, cb_ai_car, cb_spin_hit, so_debris, so_fx};
    gp_car_spin_out_by_object(&s_spin_out, int16_t(rt_arg(w, n, 0)), int(rt_arg(w, n, 1)), rt_arg(w, n, 2) != 0);
    return 0;
}

uint64_t b_shake(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_whole_memory(&s_mem);
    gp_car_shake_start(&s_mem, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)), uint8_t(rt_arg(w, n, 2)),
                       int16_t(rt_arg(w, n, 3)), uint8_t(rt_arg(w, n, 4)) != 0);
    return 0;
}

uint64_t b_sway(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    gp_whole_memory(&s_mem);
    gp_car_body_sway(&s_mem, car_word(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
    return 0;
}

constexpr uint32_t CS_ALLOC = 0x492d90, CS_LIST_ADD = 0x492c4c;

uint32_t tr_new(void*) { return call0(CS_ALLOC); }
void tr_add(void*, uint32_t object) { call1(CS_LIST_ADD, object); }

uint64_t b_trails(const uint32_t*, int)
{
    gp_whole_memory(&s_mem);
    const trail_env env{&s_mem, g_span(MISSILES, MISSILE_SIZE * MISSILE_COUNT).data(), MISSILES, nullptr, tr_new,
                        tr_add};
    gp_missile_trails_init(&env);
    return 0;
}

constexpr uint32_t PRIM_INIT = 0x48e468, PRIM_SET_38 = 0x48e6d4, FLASH_FADE = 0x415c8c, DROP_CHECK_HIT = 0x448b1c,
                   FLAME_UPDATE = 0x449424, ARCS_DRAW = 0x447748, PRIM_SET_VEC = 0x48e810, PRIM_SET_RGB = 0x48e7b8,
                   POLY_SETUP = 0x491698;

// The guest frame that carries the streaks' line record during one draw.
uint32_t s_line;

uint64_t with_line(uint8_t* record, uint32_t function, std::initializer_list<uint32_t> rest, bool record_first = true)
{
    g_write(s_line, record, PRIM_RECORD_SIZE);
    uint32_t w[6] = {};
    int n = 0;
    if (record_first)
        w[n++] = s_line;
    for (uint32_t v : rest)
        w[n++] = v;
    if (!record_first)
        w[n++] = s_line;
    const uint64_t r = rt_call(function, w, n);
    g_read(s_line, record, PRIM_RECORD_SIZE);
    return r;
}

void st_li(void*, uint8_t* record, int32_t kind) { with_line(record, PRIM_INIT, {uint32_t(kind)}); }
void st_lm(void*, uint8_t* record, int32_t a, int32_t b) { with_line(record, PRIM_SET_38, {uint32_t(a), uint32_t(b)}); }
void st_ff(void*, uint32_t word) { call1(FLASH_FADE, word); }
void st_pa(void*, uint32_t view, uint32_t second) { call2(DROP_CHECK_HIT, view, second); }
void st_pb(void*) { call0(FLAME_UPDATE); }
void st_pc(void*, uint32_t view, uint32_t second) { call2(ARCS_DRAW, view, second); }

void st_ld(void*, uint8_t* record, int32_t corner, int32_t x, int32_t y, int32_t z)
{
    with_line(record, PRIM_SET_VEC, {uint32_t(corner), uint32_t(x), uint32_t(y), uint32_t(z)});
}

void st_lc(void*, uint8_t* record, int32_t corner, int32_t r, int32_t g, int32_t b)
{
    with_line(record, PRIM_SET_RGB, {uint32_t(corner), uint32_t(r), uint32_t(g), uint32_t(b)});
}

void st_draw(void*, uint32_t view, uint8_t* record) { with_line(record, POLY_SETUP, {view}, false); }

uint64_t b_streaks(const uint32_t* w, int n)
{
    gp_whole_memory(&s_mem);
    s_line = rt_frame_push(PRIM_RECORD_SIZE);
    const streak_env env{&s_mem,
                         g_span(BULLETS, BULLET_SIZE * BULLET_COUNT).data(),
                         reinterpret_cast<const int32_t*>(g_span(FLASH_COUNTER, 4).data()),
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
    const world_object_env env{g_span(WORLD_ROOT_LOADED, 1).data(),
                               g_span(WORLD_LAST_CAR, 4).data(),
                               g_span(WORLD_PICKUPS, 4).data(),
                               g_span(WORLD_TARGETS, 4).data(),
                               res_cb,
                               bind_guest_call,
                               nullptr};
    gp3_world_load_object(&env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), rt_arg(w, n, 2));
    return 0;
}

constexpr uint32_t SPAWN_POINT_SET = 0x45b1e8, CARSYS_AI_WATCHED = 0x45b0a0, VIEW_SET_CAM_POS = 0x494d34,
                   VIEW_SET_CAM_ANGLES = 0x494cdc;

void vw_place(void*, int32_t entry, const int32_t* position, const int16_t* angles)
{
    gp_call(SPAWN_POINT_SET).word(uint32_t(entry)).in(position, 12).in(angles, 6).run();
}

uint8_t* vw_watched(void*)
{
    const uint32_t car = call0(CARSYS_AI_WATCHED);
    return car ? static_cast<uint8_t*>(mem_cb(nullptr, car, AI_CAR_SIZE)) : nullptr;
}

void vw_pos_real(void*, const int32_t* position, int32_t slot)
{
    gp_call(VIEW_SET_CAM_POS).in(position, 12).word(uint32_t(slot)).run();
}

void vw_rot(void*, const int16_t* angles, int32_t slot)
{
    gp_call(VIEW_SET_CAM_ANGLES).in(angles, 8).word(uint32_t(slot)).run();
}

uint64_t b_view(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    const view_env env{nullptr, vw_place, vw_watched, vw_pos_real, vw_rot};
    uint8_t* car = static_cast<uint8_t*>(mem_cb(nullptr, rt_arg(w, n, 0), HUMAN_CAR_SIZE));
    gp_car_set_view_mode(&env, car, int8_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_hud_draw(const uint32_t* w, int n)
{
    host_sync(GAMEPLAY_TABLES_STOP);
    const hud_env env{mem_cb, hud_call, nullptr};
    gp4_hud_draw(&env, rt_arg(w, n, 0));
    return 0;
}

constexpr uint32_t TEXT_PRINT = 0x451a5c, FONT_STRING_WIDTH = 0x451a9c, FONT_CHAR_WIDTH = 0x451bf0;
constexpr uint32_t PLAYER_RESULTS = 0x624db8, PLAYER_LIST = 0x50f9dc, SCORE_LAYOUT = 0x4e002a;

uint32_t sc_call(void*, uint32_t function, uint32_t a, uint32_t b) { return call2(function, a, b); }

void sc_draw(void*, int32_t font, int32_t x, int32_t y, const char* text)
{
    gp_call(TEXT_PRINT)
        .word(uint32_t(font))
        .word(uint32_t(x))
        .word(uint32_t(y))
        .in(text, uint32_t(strlen(text) + 1))
        .run();
}

int32_t sc_width(void*, int32_t font, const char* text)
{
    return int32_t(gp_call(FONT_STRING_WIDTH).word(uint32_t(font)).in(text, uint32_t(strlen(text) + 1)).run());
}

int32_t sc_cw(void*, int32_t font, uint8_t c) { return int32_t(call2(FONT_CHAR_WIDTH, uint32_t(font), c)); }

uint64_t b_score(const uint32_t*, int)
{
    const score_env env{g_span(HUD_SCORE_MODE, 1).data(),
                        g_span(PLAYER_RESULTS, 96).data(),
                        reinterpret_cast<const uint32_t*>(g_span(PLAYER_LIST, 4).data()),
                        g_span(SCORE_LAYOUT, 12).data(),
                        mem_cb,
                        sc_call,
                        sc_draw,
                        sc_width,
                        sc_cw,
                        nullptr};
    gp4_score_draw(&env);
    return 0;
}

constexpr uint32_t TEXTURE_PAGE_TABLE = 0xa30c48, FONT_PAGES = 0x4e73d4, FONT_IMAGES = 0x4e73f4;

uint64_t b_font_init(const uint32_t*, int)
{
    const font_env env{g_span(FONT_BLOCK, FONT_BLOCK_SIZE).data(),
                       g_span(TEXTURE_PAGE_TABLE, TEXTURE_PAGES * TEXTURE_PAGE_SIZE).data(),
                       reinterpret_cast<const int32_t*>(g_span(FONT_PAGES, 4 * FONT_COUNT).data()),
                       reinterpret_cast<const uint32_t*>(g_span(FONT_IMAGES, 4 * FONT_COUNT).data()),
                       mem_cb,
                       call3_cb,
                       nullptr};
    return gp4_font_init(&env);
}

} // namespace

RT_BIND_TABLE(gameplay2)
{
    rt_bind(0x41321c, b_streaks, "streaks_draw", 2);
    rt_bind(0x4133d0, b_trails, "missile_trails_init", 0);
    rt_bind(0x420be8, b_shake, "car_shake_start", 5);
    rt_bind(0x420e48, b_sway, "car_body_sway", 2);
    rt_bind(0x4210e4, b_damage, "car_damage", 5);
    rt_bind(0x421920, b_spin_hit, "car_spin_hit", 4);
    rt_bind(0x4225a0, b_view, "car_set_view_mode", 2);
    rt_bind(0x431488, b_spinout, "car_spin_out_by_object", 3);
    rt_bind(0x434710, b_hud_draw, "hudDrawSingleView", 1);
    rt_bind(0x437134, b_score, "score_overlay_draw", 0);
    rt_bind(0x44f20c, b_world_load, "worldLoadObject", 3);
    rt_bind(0x45289c, b_font_init, "fontInit", 0);
}
