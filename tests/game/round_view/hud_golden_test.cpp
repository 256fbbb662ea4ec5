// A whole HUD frame drawn through the real AddPrim and rasterizer from a
// synthetic HUD image and font image; its picture was reviewed once and is
// pinned by its hash.
#include "game/round_view/fonts.h"
#include "game/round_view/hud.h"
#include "game/round_view/hud_panels.h"
#include "game/round_view/radar.h"
#include "kit/calls.h"
#include "mkgame/font.h"
#include "kit/picture.h"
#include "kit/raster.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

void rt_bind_engine_render();
void rt_bind_engine_sprite();
void rt_bind_gameplay();
void rt_bind_gameplay2();

namespace raster_test
{
namespace hud_golden_test {
namespace
{

constexpr uint32_t HUMAN = 0x5030a8, TARGET = 0x50760c, TEXTS = 0x620000, POINT = 0x621000;
// Page n has its texels at TEXELS + 0x40000 * n, the address used by both pages() and font_call.
constexpr uint32_t HUD_PAGE = 3, FONT_PAGE = 4;
constexpr uint32_t MSG_TIMER = 16; // the message record's timer
constexpr uint32_t FONT_IMAGE = 0x622000;

// The extra byte copies the terminator, which readers such as g_str need to find the end.
void text(uint32_t at, const char* s) { g_write(at, s, strlen(s) + 1); }

// The host side of the dash icons: each image's rectangles laid out on the HUD page.
uint32_t dash_rects(void*, uint32_t image, uint8_t* buffer, uint32_t, int32_t count)
{
    // Never writes more rectangles than the caller has room for. Image 3 offers up to ten, the
    // others up to four, and the return value tells how many were written.
    const uint32_t n = std::min<uint32_t>(uint32_t(count), image == 3 ? 10 : 4);
    for (uint32_t i = 0; i < n; i++) {
        uint8_t* r = buffer + 8 * i;
        const bool large = image == 4;
        // Each rectangle is eight bytes: u, v, width, height, page and three zeros. Image 4 runs
        // along a row, so its i = 3 is at (96, 64); image 2 gives the same cell (0, 56) each time;
        // the rest go down a column, i = 3 being at (0, 24).
        r[0] = uint8_t(large ? 32 * i : 0);
        r[1] = uint8_t(large ? 64 : image == 2 ? 56 : 8 * i);
        r[2] = r[3] = 8;
        r[4] = uint8_t(HUD_PAGE);
        r[5] = r[6] = r[7] = 0;
    }
    return n;
}

// The digit glyphs: 6 x 8 cells along the bottom of the HUD page.
uint32_t glyph_rects(void*, uint32_t, uint32_t rects, int32_t count)
{
    for (uint32_t d = 0; d < uint32_t(count); d++) {
        // Cells are 8 texels apart but 6 wide, so digit 9 starts at u = 72 and neighbours do not
        // touch.
        const uint8_t r[8] = {uint8_t(8 * d), 112, 6, 8, uint8_t(HUD_PAGE), 0, 0, 0};
        g_write(rects + 8 * d, r, 8);
    }
    return uint32_t(count);
}

int32_t no_split(void*) { return 1; }

uint32_t font_call(void*, uint32_t function, uint32_t a, uint32_t b, uint32_t c)
{
    // Stands in for the image load, the call that FontInit sees with the image's words at 12 and
    // 16 as b and c. It stores the size there and returns the address of the texels that pages()
    // paints, so no picture has to be decoded. Every other function goes on to the guest code.
    if (function == 0x4960bc) { // the font image: 256 x 256 texels of the colour table
        g_wr32(b, 256);
        g_wr32(c, 256);
        return TEXELS + 0x40000 * FONT_PAGE;
    }
    const uint32_t w[3] = {a, b, c};
    return uint32_t(rt_call(function, w, 3));
}

void* guest(void*, uint32_t address, uint32_t width) { return g_span(address, width).data(); }

// What the font adapters do for the HUD's prints: the text into the sprite
// array through the sprite font, each glyph handed to AddPrim.
void font_draw(void*, uint8_t* packet)
{
    // Turns the host pointer back into a guest address by subtracting the start of guest memory.
    // This only works for packets inside guest memory, which holds here because print_xy prints
    // into the guest's sprite array.
    const uint32_t at = uint32_t(packet - g_span(0, 1).data());
    call(0x4967f4, {at});
}

uint64_t print_xy(const uint32_t* w, int n)
{
    // The mask keeps the font number in 0 to 7, the entries the block's tables have. The glyph
    // table is mapped as 77 records of 6 bytes, enough for the highest index, 76.
    const uint32_t f = rt_arg(w, n, 0) & 7;
    const font_record font{g_span(g_rd32(0x5027f8 + 4 * f), 6 * 77).data(), int32_t(g_rd32(0x5025d8 + 4 * f))};
    // The pen is the first two words of the guest's font block, used in place, so the position
    // after one print is there for the guest code to read.
    int32_t* pen = reinterpret_cast<int32_t*>(g_span(FONT_BLOCK, 8).data());
    const font_pen p{
        pen,       pen + 1, g_rd8(0x5024d8 + 8 * f), g_rd8(0x5024dc + 8 * f), g_span(0x502518 + 24 * f, 24).data(),
        font_draw, nullptr};
    const std::string s = g_str(rt_arg(w, n, 5), 64);
    // One 24-byte slot per character, plus one so that an empty text still maps a valid span.
    return uint64_t(font_sprite_print_xy(&font, &p, int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)),
                                         g_span(rt_arg(w, n, 3), 24 * s.size() + 24).data(), s.c_str()));
}

struct HudGolden : Raster {
    kit::call_log log;

    // Loads the game's data image first; hud_setup later writes its own tables over parts of it.
    HudGolden() { write_data(mkgame::game_image()); }

    void SetUp() override
    {
        Raster::SetUp();
        rt_bind_engine_render();
        rt_bind_engine_sprite();
        rt_bind_gameplay();
        rt_bind_gameplay2();
        rt_bind(0x452204, print_xy, "test_font_sprite_print_xy");
        rt_heap_grow(0x200000); // the bridge's scratch block lies past the surface
        // These are the questions the HUD asks of the rest of the game. Answering them with fixed
        // values makes the frame depend only on what hud_setup writes. A name without a case in
        // log.answer gets 0.
        const std::pair<uint32_t, const char*> doubles[] = {
            {0x45c348, "is_singleplayer"},       {0x46be2c, "rt_get_510dc4"},      {0x4958ac, "en2_hw3d_flag"},
            {0x4938a4, "view_get_screen_size"},  {0x45afbc, "carsys_human_get"},   {0x45bab8, "cars_alive_count"},
            {0x452d28, "game_set_palette_mode"}, {0x452d48, "fontColorByteSet"},   {0x429f7c, "car_nearest_to_human"},
            {0x45bb20, "car_type_index"},        {0x4632b0, "net_is_multiplayer"}, {0x474500, "game_get_type"},
            {0x474510, "game_get_mode"},         {0x451a5c, "carsys_fx_451a5c"},   {0x45aee8, "carsys_display_speed"},
            {0x44eee4, "pickupCounterTake"},     {0x46cc54, "get_flag_520e90"},    {0x46cba4, "rt_cur_buffer"},
            {0x4961b8, "display_lock"},          {0x4961d4, "display_unlock"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The size goes out through two guest pointers, after which the call falls through and
            // returns 0.
            if (name == "view_get_screen_size") {
                g_wr32(w[0], SW);
                g_wr32(w[1], SH);
            }
            if (name == "carsys_human_get")
                return HUMAN;
            if (name == "cars_alive_count")
                return 3;
            if (name == "car_nearest_to_human")
                return TARGET;
            // A type of 32 gives index 2, and name slot 2 is the one hud_setup fills with "HAMMER"
            // at HUD_CAR_NAMES + 8.
            if (name == "car_type_index")
                return w[0] / 16;
            if (name == "game_get_mode" || name == "game_get_type")
                return 1;
            if (name == "carsys_display_speed")
                return 88;
            return 0;
        };
    }

    // The HUD page: bands of colour in 8-texel cells; the font page: a
    // checker of the colour table's yellow.
    static void pages()
    {
        // Cell interiors get indexes 1 to 7, and the first row and column of each cell add 8,
        // giving 9 to 15, which are white. The low bits of 1 to 7 choose green, red and blue:
        // texel (9, 1) has index 2 and is red. A sprite cut one texel off thus shows a displaced
        // white line.
        make_page(
            HUD_PAGE, 256, 128,
            [](int x, int y) { return uint8_t(1 + (x / 8 + y / 8) % 7 + ((x % 8) && (y % 8) ? 0 : 8)); },
            [](int, int t) {
                return uint16_t(
                    t == 0 ? 0 : (t < 8 ? 0x07e0 * (t & 1) + 0xf800 * (t >> 1 & 1) + 0x1f * (t >> 2 & 1) : 0xffff));
            });
        const uint32_t texels = TEXELS + 0x40000 * FONT_PAGE;
        for (uint32_t y = 0; y < 256; y++)
            for (uint32_t x = 0; x < 256; x++)
                g_wr8(texels + 256 * y + x, ((x ^ y) & 2) ? 0 : 231);
    }

    static void anchors()
    {
        const int32_t a[12][4] = {{1, -1, -90, 10},  {-1, -1, 10, 10}, {-1, -1, 10, 30},  {-1, -1, 12, 45},
                                  {0, 1, -60, -30},  {0, 0, 0, 0},     {1, 1, -60, -120}, {1, 1, -56, -117},
                                  {1, 1, -16, -117}, {-1, 1, 10, -60}, {-1, 1, 10, -30},  {1, 1, -80, -30}};
        // Each anchor is 24 bytes, but only its first four words are inputs. The last two are left
        // for the draw to work out.
        for (uint32_t k = 0; k < 12; k++)
            for (uint32_t i = 0; i < 4; i++)
                g_wr32(HUD_ANCHORS + 24 * k + 4 * i, uint32_t(a[k][i]));
    }

    void hud_setup()
    {
        pages();
        anchors();
        // The anchors are worked out once by a draw; the panels then take theirs.
        g_wr8(HUD_FLAGS, 0);
        // Must come after anchors() and before the panel set-up, which reads the worked-out words
        // of anchor 2 at offsets 64 and 68 (2 * 24 + 16 and + 20).
        call(0x434710, {0});
        const std::vector<uint8_t> glyphs = mkgame::sprite_glyphs();
        for (uint32_t table : {0x4e7206u, 0x4e6ffcu})
            g_write(table, glyphs.data(), glyphs.size());
        for (uint32_t f = 0; f < FONT_COUNT; f++) {
            // font_init takes 511 minus this number as the page, so 511 - 4 = 507 leads back to
            // page 4. All eight fonts share one page and one image record.
            g_wr32(0x4e73d4 + 4 * f, 511 - FONT_PAGE);
            g_wr32(0x4e73f4 + 4 * f, FONT_IMAGE);
        }
        const font_env fonts{g_span(FONT_BLOCK, FONT_BLOCK_SIZE).data(),
                             g_span(TEXTURE_PAGE_TABLE, 512 * 48).data(),
                             reinterpret_cast<const int32_t*>(g_span(0x4e73d4, 32).data()),
                             reinterpret_cast<const uint32_t*>(g_span(0x4e73f4, 32).data()),
                             guest,
                             [](void* u, uint32_t fn, uint32_t a, uint32_t b, uint32_t c) -> uint64_t {
                                 // Widens font_call's 32-bit result to the 64 bits this hook
                                 // returns.
                                 return font_call(u, fn, a, b, c);
                             },
                             nullptr};
        // Runs after the glyph tables, page numbers and image pointers are written, as it reads
        // its inputs through fonts.
        font_init(&fonts);
        // The level's HUD images through the dash icons, the arrows' rectangles beside them.
        const hud_panel_env panels{g_span(HUD_PANELS - 4, 2 * HUD_PANEL_SIZE + 4).data() + 4,
                                   reinterpret_cast<int32_t*>(g_span(HUD_ANCHORS + 64, 4).data()),
                                   reinterpret_cast<int32_t*>(g_span(HUD_ANCHORS + 68, 4).data()),
                                   nullptr,
                                   no_split,
                                   glyph_rects,
                                   dash_rects};
        const uint32_t descriptor[10] = {1, 0, 0, 0, 0, 5, 1, 2, 3, 4};
        gp_hud_dash_icons(&panels, reinterpret_cast<const uint8_t*>(descriptor));
        for (uint32_t i = 0; i < 8; i++) {
            // Four columns 7 texels apart with two arrows each, the odd one 8 texels lower: i = 5
            // is at (214, 8).
            const uint8_t r[8] = {uint8_t(200 + 7 * (i / 2)), uint8_t(i % 2 ? 8 : 0), 6, 6, uint8_t(HUD_PAGE), 0, 0, 0};
            g_write(HUD_ARROWS + 8 * i, r, 8);
        }
        call(0x4367f4); // radar_init
        // Set after radar_init, so this divisor stands whatever the initialiser stored, and before
        // the blips are added.
        g_wr32(RADAR_RECORDS + RR_DIVISOR, 40960);
        const int32_t blips[4][2] = {{0, 0}, {-200, -150}, {300, 100}, {5000, 0}};
        const uint32_t types[4] = {16, 32, 224, 96};
        for (uint32_t b = 0; b < 4; b++) {
            // One guest point serves all four blips and is rewritten before each call. The
            // positions cover the centre, two opposite sides and one far out at 5000.
            g_wr32(POINT, uint32_t(blips[b][0]));
            g_wr32(POINT + 4, uint32_t(blips[b][1]));
            call(0x436a40, {types[b], POINT, 0, 0});
        }

        text(TEXTS, "3 TO GO");
        text(TEXTS + 0x100, "HAMMER");
        // Every message id gets the same text, so the picture does not depend on which one is
        // shown.
        for (uint32_t id = 0; id < 8; id++)
            g_wr32(HUD_MESSAGE_TEXTS + 4 * id, TEXTS);
        g_wr32(HUD_CAR_NAMES + 8, TEXTS + 0x100);
        g_wr32(0x4e69a0, 0x00202020);
        g_wr16(TARGET + 48, 32);
        // Target and human use the same two fields, a word at 160 and a halfword at 58, inside
        // records at 1260 and 312. The values 35 and 60 differ so that the two cars are not
        // interchangeable.
        g_wr32(TARGET + 1260 + 160, 35);
        g_wr16(TARGET + 1260 + 58, 100);
        g_wr32(HUMAN + 312 + 160, 60);
        g_wr16(HUMAN + 312 + 58, 100);
        g_wr16(HUMAN + 2168, 2000);
        g_wr16(HUMAN + 2134, 12);
        g_wr16(HUMAN + 2136, 3);
        g_wr16(HUMAN + 2138, 7);
        g_wr8(HUMAN + 2133, 1);
        g_wr16(HUMAN + 2170, 150);
        // Turned on only now; the earlier draw ran with the flags at 0.
        g_wr8(HUD_FLAGS, 1);
        g_wr8(HUD_RADAR_TOGGLES, 1);
        g_wr8(HUD_WEAPON_TOGGLES, 1);
        g_wr32(HUD_MESSAGE + MSG_TIMER, 50);
    }
};

TEST_F(HudGolden, ASoftwareFrameDrawsItsPinnedPicture)
{
    hud_setup();
    // Clears the surface after the set-up, whose own draw must not reach the hash. The hash covers
    // PITCH * SH bytes, so whatever lies in a row beyond the visible width counts as well.
    g_fill(SURFACE, 0, size_t(PITCH) * SH);
    call(GPU_FRAME_BEGIN_AT);
    call(0x434710, {0});
    const uint64_t got = fnv(g_span(SURFACE, size_t(PITCH) * SH).data(), size_t(PITCH) * SH);
    constexpr uint64_t reviewed = 0xc66f27af8b5635f8ull;
    std::string where;
    // Only a mismatch writes a picture. Its file name carries the hash, so different results do
    // not overwrite one another, and the failure message gives the path for comparing it by eye.
    if (got != reviewed) {
        char name[80];
        snprintf(name, sizeof name, "hud_golden-got-%016llx", (unsigned long long)got);
        where = "; the picture drawn is " +
                kit::write_rgb565_bmp(name, g_span(SURFACE, size_t(PITCH) * SH).data(), SW, SH, PITCH);
    }
    EXPECT_EQ(got, reviewed) << std::hex << "0x" << got << where;
}

} // namespace
} // namespace hud_golden_test
} // namespace raster_test
