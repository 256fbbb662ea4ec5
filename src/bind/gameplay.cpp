// The first gameplay table: the HUD's panels and small services, and the
// modules bound beside them.
#include "bind/gp_bridge.h"
#include "game/combat/gp_hud.h"
#include "game/combat/gp_hud_panels.h"
#include "game/combat/gp_radar.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace
{

// Static because misc() puts its address in the record it returns; misc() fills it again on each
// call, before the record is used.
guest_region_table s_mem;

// The result points straight into guest memory, so writes through it are seen by guest code. The
// width serves only the range check in mem_cb, which stops the program on a span that runs past
// the end, so it should cover all the bytes the caller will touch.
uint8_t* host(uint32_t address, uint32_t width) { return static_cast<uint8_t*>(mem_cb(nullptr, address, width)); }

// Guest functions of the HUD panels and services.
constexpr uint32_t GET_FLAG_520E90 = 0x46cc54, PARSE_2D_SPRITE = 0x496da0, CARS_ALIVE_COUNT = 0x45bab8,
                   NET_IS_MULTIPLAYER = 0x4632b0;
// The third anchor record: two whole records are skipped, then X lies at +16 and Y at +20.
constexpr uint32_t ANCHOR2_X = HUD_ANCHORS + 2 * HUD_ANCHOR_SIZE + 16, ANCHOR2_Y = ANCHOR2_X + 4;

int32_t hu_split(void*) { return int32_t(gp_call(GET_FLAG_520E90).run()); }

uint32_t hu_image_load(void*, uint32_t image, uint32_t rects, int32_t count)
{
    return uint32_t(gp_call(PARSE_2D_SPRITE).word(image).word(rects).word(uint32_t(count)).run());
}

uint32_t hu_images(void*, uint32_t image, uint8_t* buffer, uint32_t rects, int32_t count)
{
    gp_call c(PARSE_2D_SPRITE);
    c.word(image);
    // With no guest rects but a host buffer, the buffer takes the place of the rects word and is
    // copied back after the call. Its size is 8 bytes per counted entry with a floor of 8: a count
    // of 3 gives 24, a count of 0 still gives 8. A non-zero rects wins over the buffer, and with
    // neither the guest gets 0.
    if (rects == 0 && buffer)
        c.out(buffer, std::max(8u, 8 * uint32_t(count)));
    else
        c.word(rects);
    return uint32_t(c.word(uint32_t(count)).run());
}

hud_panel_env panel_env()
{
    // The span starts 4 bytes before the panels, so that the word in front of them is
    // range-checked too; adding 4 brings the pointer back to the first panel.
    return {host(HUD_PANELS - 4, 2 * HUD_PANEL_SIZE + 4) + 4,
            reinterpret_cast<int32_t*>(host(ANCHOR2_X, 4)),
            reinterpret_cast<int32_t*>(host(ANCHOR2_Y, 4)),
            nullptr,
            hu_split,
            hu_image_load,
            hu_images};
}

int32_t mi_owner(void*) { return int32_t(gp_call(CARS_ALIVE_COUNT).run()); }
uint32_t mi_multi(void*) { return uint32_t(gp_call(NET_IS_MULTIPLAYER).run()); }

// The bullet pointer starts at the life field of the first bullet, so its span is BULLET_COUNT - 1
// strides plus the 4 bytes of the last life field. BULLET_COUNT whole strides from there would
// reach BULLET_LIFE bytes past the array. The colour span runs from the first colour through 3
// bytes of the second.
misc_env misc()
{
    gp_whole_memory(&s_mem);
    return {&s_mem,
            host(BULLETS + BULLET_LIFE, BULLET_SIZE * (BULLET_COUNT - 1) + 4),
            host(MISSILES, MISSILE_SIZE * MISSILE_COUNT),
            reinterpret_cast<int32_t*>(host(FLASH_COUNTER, 4)),
            host(FLASH_COLOUR, FLASH_COLOUR_2 - FLASH_COLOUR + 3),
            host(HUD_MESSAGE, 20),
            nullptr,
            mi_owner,
            mi_multi};
}

uint64_t b_fx_reset_all(const uint32_t*, int)
{
    const misc_env env = misc();
    gp_effects_reset_all(&env);
    return 0;
}

uint64_t b_fx_reset(const uint32_t*, int)
{
    const misc_env env = misc();
    gp_effects_reset(&env);
    return 0;
}

uint64_t b_flash_fade(const uint32_t*, int)
{
    const misc_env env = misc();
    gp_flash_fade(&env);
    return 0;
}

uint64_t b_hud_dash(const uint32_t* w, int n)
{
    const hud_panel_env env = panel_env();
    const uint32_t descriptor = rt_arg(w, n, 0);
    // A zero descriptor becomes a host null; without the test, host(0, 40) would give the start of
    // guest memory instead.
    gp_hud_dash_icons(&env, descriptor ? host(descriptor, 40) : nullptr);
    return 0;
}

uint64_t b_null_hud(const uint32_t* w, int n)
{
    gp_hud_nullsub();
    // Hands the first word back as the result, where the neighbouring adapters return 0.
    return rt_arg(w, n, 0);
}

uint64_t b_hud_panels(const uint32_t*, int)
{
    const hud_panel_env env = panel_env();
    gp_hud_panels_init(&env);
    return 0;
}

uint64_t b_hud_mirror(const uint32_t*, int)
{
    const hud_panel_env env = panel_env();
    gp_hud_mirror_init(&env);
    return 0;
}

uint64_t b_msg_reset(const uint32_t*, int)
{
    const misc_env env = misc();
    gp_hud_msg_reset(&env);
    return 0;
}

uint64_t b_msg_post(const uint32_t* w, int n)
{
    const misc_env env = misc();
    gp_hud_msg_post(&env, int32_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_hud_color(const uint32_t* w, int n)
{
    const misc_env env = misc();
    gp_hud_color(&env, rt_arg(w, n, 0), host(rt_arg(w, n, 1), 8));
    return 0;
}

uint64_t b_toggle_a(const uint32_t* w, int n)
{
    const misc_env env = misc();
    gp_toggle_a(&env, int32_t(rt_arg(w, n, 0)));
    return 0;
}

uint64_t b_toggle_b(const uint32_t* w, int n)
{
    const misc_env env = misc();
    gp_toggle_b(&env, int32_t(rt_arg(w, n, 0)));
    return 0;
}

uint64_t b_cycle(const uint32_t* w, int n)
{
    const misc_env env = misc();
    gp_cycle(&env, int32_t(rt_arg(w, n, 0)));
    return 0;
}

uint64_t b_hud_arrows(const uint32_t* w, int n)
{
    const hud_panel_env env = panel_env();
    // The second word goes on as a plain number and is not turned into a host pointer.
    gp_hud_radar_arrows(&env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1));
    return 0;
}

constexpr uint32_t RT_CUR_BUFFER = 0x46cba4, HW3D_FLAG = 0x4958ac, ADD_PRIM = 0x4967f4;
constexpr uint32_t ANCHOR0_X = HUD_ANCHORS + 16, ANCHOR0_Y = ANCHOR0_X + 4;

int32_t ra_split(void*) { return int32_t(gp_call(GET_FLAG_520E90).run()); }
uint32_t ra_wide(void*) { return uint32_t(gp_call(HW3D_FLAG).run()); }
uint32_t ra_begin(void*) { return uint32_t(gp_call(RT_CUR_BUFFER).run()); }
void ra_prim(void*, uint32_t packet) { gp_call(ADD_PRIM).word(packet).run(); }

// RADAR_RECORDS and RADAR_ARROWS go in twice, as host pointers and as plain guest addresses, and
// the two forms must name the same blocks. The arrow span is 24 * 2 + 48 * 3 = 192 bytes.
radar_env radar()
{
    return {host(RADAR_RECORDS, 2 * RADAR_SIZE),
            reinterpret_cast<int32_t*>(host(ANCHOR0_X, 4)),
            reinterpret_cast<int32_t*>(host(ANCHOR0_Y, 4)),
            nullptr,
            ra_split,
            ra_wide,
            host(RADAR_ARROWS, 24 * 2 + 48 * 3),
            host(HUD_ARROWS, 16 * 4),
            RADAR_RECORDS,
            RADAR_ARROWS,
            ra_begin,
            ra_prim};
}

uint64_t b_radar_draw(const uint32_t* w, int n)
{
    const radar_env env = radar();
    // Only the second word is used, though the row binds two.
    gp_radar_draw(&env, int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_radar_init(const uint32_t*, int)
{
    const radar_env env = radar();
    gp_radar_init(&env);
    return 0;
}

uint64_t b_radar_blip(const uint32_t* w, int n)
{
    const radar_env env = radar();
    const int32_t* position = reinterpret_cast<const int32_t*>(host(rt_arg(w, n, 1), 8));
    gp_radar_blip(&env, int32_t(rt_arg(w, n, 0)), position, int32_t(rt_arg(w, n, 2)), int32_t(rt_arg(w, n, 3)));
    return 0;
}

} // namespace

// The last number of a row is its word count: radar_blip has 4, and its adapter reads words 0 to
// 3.
RT_BIND_TABLE(gameplay)
{
    rt_bind(0x412d58, b_fx_reset_all, "effects_reset_all", 0);
    rt_bind(0x412dac, b_fx_reset, "effects_reset", 0);
    rt_bind(0x415c8c, b_flash_fade, "flash_fade", 0);
    rt_bind(0x435934, b_hud_dash, "hud_dash_icons", 1);
    rt_bind(0x435c50, b_null_hud, "hud_nullsub", 0);
    rt_bind(0x435c54, b_hud_panels, "hud_panels_init", 0);
    rt_bind(0x435e78, b_hud_mirror, "hud_mirror_init", 0);
    rt_bind(0x436010, b_msg_reset, "hud_msg_reset", 0);
    rt_bind(0x436040, b_msg_post, "hud_msg_post", 2);
    rt_bind(0x436120, b_hud_color, "hud_color", 2);
    rt_bind(0x4361d4, b_radar_draw, "radar_draw", 2);
    rt_bind(0x4367f4, b_radar_init, "radar_init", 0);
    rt_bind(0x436a40, b_radar_blip, "radar_blip", 4);
    rt_bind(0x436f60, b_toggle_a, "toggle_a", 1);
    rt_bind(0x436f80, b_toggle_b, "toggle_b", 1);
    rt_bind(0x436f98, b_cycle, "cycle", 1);
    rt_bind(0x436ff4, b_hud_arrows, "hud_radar_arrows", 2);
}
