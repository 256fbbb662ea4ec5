/*
 * Calls game functions by their guest addresses, as guest code would, and checks that the bound
 * host code works on guest memory. Each fixture loads a data image, binds the game functions,
 * replaces the guest callees with logged ones and writes the records that the code reads. The font
 * tests follow glyph packets to AddPrim and the pen in the font block; the camera tests follow the
 * car record and the camera globals to the view calls. Bytes behind a pointer argument are copied
 * while the callee runs, because that memory may be reused once it returns.
 */
#include "game/cars/car.h"
#include "game/round_view/chase_camera.h"
#include "game/round_view/fonts.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "mkgame/font.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_game();

namespace bind_game_test {
namespace {

constexpr uint32_t FONT_WIDTH = 0x451a9c, FONT_PRINT = 0x451f54, FONT_SPRITE = 0x452404, FONT_SPRITE_XY = 0x452204,
                   FONT_SPRITE_CENTRED = 0x45222c, ADD_PRIM = 0x4967f4;
// Guest addresses for the tests' own data; SPRITES is the array that the sprite prints fill, apart
// from the template in the font block.
constexpr uint32_t GLYPHS = 0x700000, TEXT = 0x701000, SPRITES = 0x702000, FONT0_GLYPHS = 0x703000;
constexpr uint32_t F = 3; // the font the tests print with

uint32_t call(uint32_t address, std::vector<uint32_t> words)
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

// Font 3 in the guest font block: the kit's glyph table, spacing 2, base
// offsets (5, 9), a template of known bytes and the pen at (10, 40). Each
// packet AddPrim is handed is kept as it was at that moment.
struct FontBinding : kit::guest_process {
    kit::call_log log;
    std::vector<uint32_t> handed;
    std::vector<std::vector<uint8_t>> packets;

    FontBinding()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_game});
        log.stand_in(ADD_PRIM, "AddPrim");
        // A plain print passes the same template address for each glyph, so the address alone
        // would show only the last one; the copy keeps each packet's bytes.
        log.answer = [this](const std::string&, const std::vector<uint32_t>& w) {
            handed.push_back(w[0]);
            std::vector<uint8_t> p(FONT_SPRITE_SIZE);
            g_read(w[0], p.data(), p.size());
            packets.push_back(p);
            return 0u;
        };
        const std::vector<uint8_t> glyphs = mkgame::sprite_glyphs();
        g_write(GLYPHS, glyphs.data(), glyphs.size());
        // The per-font tables have different strides: pointers and spacings take 4 bytes a font,
        // base offsets 8, and templates FONT_SPRITE_SIZE. For font 3 the first two are at +12 and
        // the base offsets at +24.
        g_wr32(FONT_BLOCK + FB_GLYPHS + 4 * F, GLYPHS);
        g_wr32(FONT_BLOCK + FB_SPACING + 4 * F, 2);
        g_wr8(FONT_BLOCK + FB_BASE_U + 8 * F, 5);
        g_wr8(FONT_BLOCK + FB_BASE_V + 8 * F, 9);
        // Byte i holds 0xa0 + i, so a byte the print should leave alone can be told from one that
        // it writes.
        for (uint32_t i = 0; i < FONT_SPRITE_SIZE; i++)
            g_wr8(template_at() + i, uint8_t(0xa0 + i));
        pen(10, 40);
        g_strput(TEXT, "AB", 16);
    }
    static uint32_t template_at() { return FONT_BLOCK + FB_TEMPLATE + FONT_SPRITE_SIZE * F; }
    static void pen(int32_t x, int32_t y)
    {
        g_wr32(FONT_BLOCK + FB_PEN_X, uint32_t(x));
        g_wr32(FONT_BLOCK + FB_PEN_Y, uint32_t(y));
    }
    static int32_t pen_x() { return int32_t(g_rd32(FONT_BLOCK + FB_PEN_X)); }
    // The 2 is the spacing set for font 3 in the constructor; the two must change together.
    static int32_t advance(char c) { return mkgame::sprite_glyph_at(font_glyph(uint8_t(c))).width + 2; }
    // Joins two little-endian bytes, then narrows to 16 bits so that a coordinate left of or above
    // zero comes out negative.
    static int16_t s16(const std::vector<uint8_t>& p, int at) { return int16_t(p[size_t(at)] | p[size_t(at) + 1] << 8); }
};

TEST_F(FontBinding, APrintedStringReachesAddPrimThroughTheFontsTemplate)
{
    EXPECT_EQ(call(FONT_PRINT, {F, TEXT}), 2u);
    // One packet for each letter of "AB", both at the template's address, in contrast to the
    // sprite prints, which use a new slot each time.
    ASSERT_EQ(handed, (std::vector<uint32_t>{template_at(), template_at()}));
    const mkgame::sprite_glyph a = mkgame::sprite_glyph_at(font_glyph('A'));
    const std::vector<uint8_t>& p = packets[0];
    EXPECT_EQ(s16(p, 8), 10);
    // The pen's y is adjusted by the glyph's baseline and height, so glyphs of different heights
    // in one string get different tops.
    EXPECT_EQ(s16(p, 10), 40 + a.baseline - a.height);
    // The font's base offset is added to the glyph's own u, and the sum is kept to one byte as in
    // the packet.
    EXPECT_EQ(p[16], uint8_t(5 + a.u));
    EXPECT_EQ(p[17], uint8_t(9 + a.v));
    EXPECT_EQ(p[0], 0xa0); // the rest of the template stays
    EXPECT_EQ(s16(packets[1], 8), 10 + advance('A'));
    EXPECT_EQ(pen_x(), 10 + advance('A') + advance('B'));
}

TEST_F(FontBinding, WidthsComeFromTheFontWordsRecord)
{
    const std::vector<uint8_t> glyphs = mkgame::sprite_glyphs();
    g_write(FONT0_GLYPHS, glyphs.data(), glyphs.size());
    // The 14 is two glyphs times the spacing of 7 that the loop below gives font 0.
    const int32_t font0 = mkgame::sprite_glyph_at(font_glyph('A')).width + mkgame::sprite_glyph_at(font_glyph('B')).width + 14;
    struct row {
        std::vector<uint32_t> words;
        uint32_t font0_glyphs;
        int32_t width;
    } rows[] = {
        {{F, TEXT}, 0, advance('A') + advance('B')},
        {{5, TEXT}, 0, 0}, // no glyph table: nothing measured
        {{0, TEXT}, FONT0_GLYPHS, font0},
        {{}, FONT0_GLYPHS, 0}, // font 0 and the text at guest 0, which reads as empty
    };
    for (const row& r : rows) {
        // Font 0 is the first entry of each table, so no index is added; the other fonts' entries
        // stay as the fixture left them.
        g_wr32(FONT_BLOCK + FB_GLYPHS, r.font0_glyphs);
        g_wr32(FONT_BLOCK + FB_SPACING, 7);
        EXPECT_EQ(int32_t(call(FONT_WIDTH, r.words)), r.width) << r.words.size();
    }
    // Measuring must not draw: no packet may have reached AddPrim in any row.
    EXPECT_TRUE(handed.empty());
}

TEST_F(FontBinding, SpritePrintsFillTheGuestArrayAndHandEachPacketOn)
{
    const int32_t width = advance('A') + advance('B');
    // The plain form starts at the pen, the XY form at its own coordinates, and the centred form
    // half the string's width to the left of 100. Only the plain form answers with the number of
    // packets. No expectation depends on the 0xdead word.
    struct row {
        uint32_t function;
        std::vector<uint32_t> words;
        uint32_t result;
        int32_t first_x, first_y;
    } rows[] = {
        {FONT_SPRITE, {F, 0xdead, SPRITES, TEXT}, 2, 10, 40},
        {FONT_SPRITE_XY, {F, 100, 60, 0xdead, SPRITES, TEXT}, 0, 100, 60},
        {FONT_SPRITE_CENTRED, {F, 100, 60, 0xdead, SPRITES, TEXT}, 0, 100 - (width >> 1), 60},
    };
    const mkgame::sprite_glyph a = mkgame::sprite_glyph_at(font_glyph('A'));
    for (const row& r : rows) {
        // A print leaves the pen moved, so it is put back before each row, or the plain form's
        // start would depend on the row order.
        pen(10, 40);
        handed.clear();
        packets.clear();
        EXPECT_EQ(call(r.function, r.words), r.result);
        // The second packet lies one packet size further on, so the array still holds both glyphs
        // after the call.
        ASSERT_EQ(handed, (std::vector<uint32_t>{SPRITES, SPRITES + FONT_SPRITE_SIZE})) << std::hex << r.function;
        EXPECT_EQ(s16(packets[0], 8), r.first_x);
        EXPECT_EQ(s16(packets[0], 10), r.first_y + a.baseline - a.height);
        EXPECT_EQ(s16(packets[1], 8), r.first_x + advance('A'));
        // The template's bytes are copied into the guest array first; only the glyph's fields
        // differ from it.
        EXPECT_EQ(packets[0][0], 0xa0);
        // The pen ends after the string as it was placed, even when the start came from the
        // arguments and not from the pen.
        EXPECT_EQ(pen_x(), r.first_x + width);
    }
}

// A sprite array at the top of the block takes only the packets that fit.
TEST_F(FontBinding, ASpriteArrayAtTheTopOfTheBlockIsNotOverrun)
{
    // From here to the end of guest memory there is room for one packet and 4 bytes more, so the
    // second letter's packet cannot fit and the answer is 1.
    const uint32_t top = GUEST_SIZE - FONT_SPRITE_SIZE - 4;
    EXPECT_EQ(call(FONT_SPRITE, {F, 0, top, TEXT}), 1u);
    EXPECT_EQ(handed, (std::vector<uint32_t>{top}));
}

constexpr uint32_t CHASE_CAMERA = 0x43cdc0, CAR = 0x5030a8, WATCHED = 0x600000;
constexpr uint32_t FOLLOW_COUNTER = 0x4fef24, PREVIOUS = 0x4fef18, MOUNT_OFFSET = 0x4fef04, MOUNT_ANGLES = 0x4fef10;

// A human car at (1000, 2000, 0) facing along y, its camera set up, and the
// camera's guest callees stood in.
struct CameraBinding : kit::guest_process {
    kit::call_log log;
    uint32_t watched = 0;
    std::vector<int32_t> position_seen;

    CameraBinding()
    {
        write_data(kit::car_stats_image());
        bind({rt_bind_game});
        const std::pair<uint32_t, const char*> callees[] = {
            {0x45b0a0, "carsys_ai_watched"}, {0x46cc54, "get_flag_520e90"},    {0x4632b0, "net_is_multiplayer"},
            {0x45b1e8, "spawn_point_set"},   {0x494cdc, "view_set_cam_angles"}, {0x494d34, "view_set_cam_pos"}};
        for (auto [address, name] : callees)
            log.stand_in(address, name);
        // The position is read during the call because it lies in a frame that is given back
        // afterwards. Callees other than carsys_ai_watched answer 0, so the flag and the
        // multiplayer query both read as off.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) {
            if (name == "view_set_cam_pos")
                for (uint32_t k = 0; k < 3; k++)
                    position_seen.push_back(int32_t(g_rd32(w[0] + 4 * k)));
            return name == "carsys_ai_watched" ? watched : 0u;
        };
        g_wr32(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        // The same block sits at a different offset in the two records, 1732 and 1800. Both cars
        // get the position (1000, 2000), so the mounted view has a car to work from.
        for (uint32_t motion : {CAR + 1732, WATCHED + 1800}) {
            g_wr32(motion + 32, 1000);
            g_wr32(motion + 36, 2000);
            for (uint32_t i = 0; i < 3; i++)
                g_wr32(motion + 80 + 16 * i, 4096);
        }
        g_wr16(CAR + 144, 16);
        car_camera_init(CAR);
        // Written after car_camera_init, so that 20 is the value the view finds whatever the
        // set-up stored there.
        g_wr16(CAR + 4, 20);
    }
    void camera_at(int32_t x, int32_t y, int32_t z)
    {
        g_wr32(CAR + 20, uint32_t(x));
        g_wr32(CAR + 20 + 4, uint32_t(y));
        g_wr32(CAR + 20 + 8, uint32_t(z));
    }
    // Guest words are unsigned; the cast brings a stored -300 back as -300 for the comparisons.
    static std::vector<int32_t> words_at(uint32_t a)
    {
        return {int32_t(g_rd32(a)), int32_t(g_rd32(a + 4)), int32_t(g_rd32(a + 8))};
    }
};

// The chase view keeps the camera's last position in the guest's global and
// counts its frames there; the engine's view gets the angles from the car
// record and the position in a frame.
TEST_F(CameraBinding, TheChaseViewWorksOnTheGuestGlobalsAndFeedsTheView)
{
    // This byte of the car record selects the view: 1 here for the chase view, 5 in the next test
    // for the mounted one.
    g_wr8(CAR + 262, 1);
    g_wr16(FOLLOW_COUNTER, 4);
    camera_at(1000, 1500, -300);
    const uint32_t w[1] = {CAR};
    rt_call(CHASE_CAMERA, w, 1);
    // Stops the test before the log is indexed from both ends: three queries come first and the
    // two view calls last.
    ASSERT_GE(log.lines.size(), 5u);
    EXPECT_EQ(log.lines[0], "carsys_ai_watched()");
    EXPECT_EQ(log.lines[1], "get_flag_520e90()");
    EXPECT_EQ(log.lines[2], "net_is_multiplayer()");
    // The global holds the position from before this frame's move, the one camera_at stored.
    EXPECT_EQ(words_at(PREVIOUS), (std::vector<int32_t>{1000, 1500, -300}));
    EXPECT_NE(g_rd16(FOLLOW_COUNTER), 4u);
    EXPECT_EQ(log.lines[log.lines.size() - 2], kit::call_line("view_set_cam_angles", {CAR + 12, 0}));
    // Only the start of the line is compared, since the argument is a frame address that the test
    // does not fix.
    EXPECT_EQ(log.lines.back().rfind("view_set_cam_pos(", 0), 0u);
    // Compared with the car record as it stands after the call, so the view must have been given
    // the updated camera position.
    EXPECT_EQ(position_seen, words_at(CAR + 20));
}

// Mounted on the watched computer car the camera first asks for the mount
// point through the two guest globals; with no car watched it stays put.
TEST_F(CameraBinding, AMountedCameraSetsItsViewPointThroughTheGlobals)
{
    g_wr8(CAR + 262, 5);
    camera_at(1000, 1500, -300);
    const uint32_t w[1] = {CAR};
    rt_call(CHASE_CAMERA, w, 1);
    // watched is still 0 here, so no mount point is asked for and the camera's position passes
    // through unchanged.
    EXPECT_TRUE(log.starting("spawn_point_set").empty());
    EXPECT_EQ(position_seen, (std::vector<int32_t>{1000, 1500, -300}));

    watched = WATCHED;
    // Clears the first call's lines, so the check below proves that the second call alone asked
    // for the mount point, exactly once.
    log.lines.clear();
    rt_call(CHASE_CAMERA, w, 1);
    EXPECT_EQ(log.starting("spawn_point_set"),
              (std::vector<std::string>{kit::call_line("spawn_point_set", {0, MOUNT_OFFSET, MOUNT_ANGLES})}));
}

} // namespace
} // namespace bind_game_test
