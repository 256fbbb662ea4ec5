// Background pictures: TIM images converted in place to the display's pixel
// format, loaded from files into the fixed buffer only when they fit it, and
// drawn onto the emulated display's locked surface.
#include "game/shell/background.h"

#include "game/platform/display.h"
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_sdl.h"
#include "kit/picture.h"
#include "kit/platform.h"
#include "mkgame/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace background_test {
namespace {

constexpr int W = 640, H = 480;
constexpr uint32_t BG_TIM_LOAD = 0x46f784, BG_TIM_DRAW = 0x46f7c4;
constexpr uint32_t D = pf_test::DISPLAY, INIT = 0x4b3d80, SET_MODE = 0x4b45a0, PRESENT = 0x4b5128;
constexpr uint32_t PIXEL_FORMAT = 0xa2dba5;
constexpr uint64_t PIXELS_AT = 20; // behind the header and the image block's head

// What a TIM pixel (red low, bit 15 a flag) becomes on the display.
uint16_t to565(uint16_t c) { return uint16_t((c & 0x1f) << 11 | (c >> 5 & 0x1f) << 6 | (c >> 10 & 0x1f)); }
uint16_t to555(uint16_t c) { return uint16_t((c & 0x1f) << 10 | (c & 0x83e0) | (c >> 10 & 0x1f)); }

// Every value of red, green, blue and the flag turns up somewhere.
std::vector<uint16_t> pixels(int w, int h)
{
    std::vector<uint16_t> p;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.push_back(uint16_t(x * 37 + y * 1021));
    return p;
}

uint16_t at(const std::vector<uint8_t>& bytes, uint64_t k)
{
    return uint16_t(bytes[size_t(PIXELS_AT + 2 * k)] | bytes[size_t(PIXELS_AT + 2 * k + 1)] << 8);
}

TEST(BgTim, AFullPictureWithoutAColourTableIsConvertedToEitherFormat)
{
    const std::vector<uint16_t> source = pixels(W, H);
    const struct {
        int to565;
        uint16_t (*convert)(uint16_t);
    } formats[] = {{1, to565}, {0, to555}};
    for (const auto& f : formats) {
        std::vector<uint8_t> tim = mkgame::tim_image(source, W, H);
        ASSERT_EQ(tim.size(), size_t(BG_BUFFER_BYTES));
        EXPECT_EQ(bg_tim_load(tim.data(), tim.size(), f.to565), 0);
        int wrong = 0;
        for (uint64_t k = 0; k < source.size(); k++)
            wrong += at(tim, k) != f.convert(source[size_t(k)]);
        EXPECT_EQ(wrong, 0) << f.to565;
    }
}

TEST(BgTim, PicturesShortOfTheirHeadersOrPixelsAreRefusedUnconverted)
{
    const std::vector<uint8_t> full = mkgame::tim_image(pixels(W, H), W, H);
    const std::vector<uint8_t> with_clut = mkgame::tim_image(pixels(4, 2), 4, 2, std::vector<uint16_t>(16, 7), 16);
    const struct {
        const char* what;
        const std::vector<uint8_t>* tim;
        size_t length;
        int32_t result;
    } cases[] = {
        {"one byte short", &full, full.size() - 1, -1}, {"headers only", &full, 20, -1},
        {"short header", &full, 19, -1},               {"nothing", &full, 0, -1},
        {"colour table and pixels", &with_clut, with_clut.size(), 0},
        {"colour table, pixels short", &with_clut, with_clut.size() - 2, -1},
    };
    for (const auto& k : cases) {
        std::vector<uint8_t> bytes(k.tim->begin(), k.tim->begin() + ptrdiff_t(k.length));
        EXPECT_EQ(bg_tim_load(bytes.data(), bytes.size(), 1), k.result) << k.what;
        if (k.result != 0) {
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), k.tim->begin())) << k.what;
        }
    }
    // A picture whose size is negative holds no pixels to convert.
    std::vector<uint8_t> negative = mkgame::tim_image(pixels(2, 2), 2, 2);
    negative[18] = 0xff;
    negative[19] = 0xff;
    EXPECT_EQ(bg_tim_load(negative.data(), negative.size(), 1), -1);
}

// A row that the bytes given or the target's room holds only in part is not
// drawn, and nothing after it: a 4 x 3 picture onto a 4 x 3 target of pitch
// 10, whose memory goes on past the room it declares.
TEST(BgTim, DrawingStopsBeforeARowTheBytesOrTheTargetHoldOnlyInPart)
{
    const std::vector<uint16_t> source = pixels(4, 3);
    const std::vector<uint8_t> tim = mkgame::tim_image(source, 4, 3);
    ASSERT_EQ(tim.size(), PIXELS_AT + 24);
    const struct {
        const char* what;
        uint64_t length, room;
        int rows;
    } cases[] = {
        {"whole", PIXELS_AT + 24, 28, 3},
        {"last row one pixel short", PIXELS_AT + 22, 28, 2},
        {"last row half there", PIXELS_AT + 20, 28, 2},
        {"room one byte short of the last row", PIXELS_AT + 24, 27, 2},
    };
    for (const auto& k : cases) {
        uint8_t memory[64];
        memset(memory, 0xaa, sizeof memory);
        bg_target t{};
        t.pitch = 10;
        t.bytes = k.room;
        t.width = 4;
        t.height = 3;
        t.user = memory;
        t.lock = [](bg_target* x) {
            x->pixels = static_cast<uint8_t*>(x->user);
            return true;
        };
        t.unlock = [](bg_target*) { return 7u; };
        EXPECT_EQ(bg_tim_draw(tim.data(), k.length, &t), 7u) << k.what;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 4; x++) {
                const uint16_t want = y < k.rows ? source[size_t(4 * y + x)] : 0xaaaa;
                const uint16_t got = uint16_t(memory[10 * y + 2 * x] | memory[10 * y + 2 * x + 1] << 8);
                EXPECT_EQ(got, want) << k.what << " at " << x << ", " << y;
            }
        for (size_t i = 28; i < sizeof memory; i++)
            EXPECT_EQ(memory[i], 0xaa) << k.what << " at " << i;
    }
}

// The program's own display at 64 x 48, the game's file functions and the
// background picture's bindings.
struct BgPicture : pf_test::Platform {
    void SetUp() override
    {
        env.set("KX5_SCALE", "1");
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_EQ(pf_test::call(INIT, {D, 0}), 0u);
        display_object(D).full_screen() = 0;
        ASSERT_EQ(pf_test::call(SET_MODE, {D, 64, 48, 16, 0}), 0u);
        g_wr8(PIXEL_FORMAT, 1);
    }
    uint32_t load(const std::string& name) { return pf_test::call(BG_TIM_LOAD, {str(name)}); }
    std::vector<uint8_t> buffer(size_t extra = 0)
    {
        std::vector<uint8_t> b(BG_BUFFER_BYTES + extra);
        g_read(BG_BUFFER, b.data(), b.size());
        return b;
    }
};

TEST_F(BgPicture, FilesLoadOnlyWhenTheyFitTheBufferWhole)
{
    const std::vector<uint16_t> source = pixels(W, H);
    const std::vector<uint8_t> tim = mkgame::tim_image(source, W, H);
    data.write("FULL.TIM", tim);
    data.write("SHORT.TIM", std::vector<uint8_t>(tim.begin(), tim.end() - 1));
    std::vector<uint8_t> longer = tim;
    longer.push_back(0x5a);
    data.write("LONG.TIM", longer);
    data.write("EMPTY.TIM", std::vector<uint8_t>{});

    const std::vector<uint8_t> before = buffer(16);
    for (const char* refused : {"LONG.TIM", "EMPTY.TIM", "NONE.TIM"}) {
        EXPECT_EQ(load(refused), uint32_t(-1)) << refused;
        EXPECT_EQ(buffer(16), before) << refused << ": nothing read";
    }
    ASSERT_EQ(load("FULL.TIM"), 0u);
    const std::vector<uint8_t> shown = buffer();
    EXPECT_EQ(at(shown, 0), to565(source[0]));
    EXPECT_EQ(at(shown, source.size() - 1), to565(source.back()));
    // A missing file leaves the picture as it was, converted once.
    EXPECT_EQ(load("NONE.TIM"), uint32_t(-1));
    EXPECT_EQ(buffer(), shown);
    // A file one byte short is read and refused: its pixels stay as the file has them.
    EXPECT_EQ(load("SHORT.TIM"), uint32_t(-1));
    EXPECT_EQ(at(buffer(), 0), source[0]);
    g_wr8(PIXEL_FORMAT, 0);
    ASSERT_EQ(load("FULL.TIM"), 0u);
    EXPECT_EQ(at(buffer(), 1), to555(source[1]));
}

// A picture the game cannot show is named once; the game goes on without it.
TEST_F(BgPicture, APictureThatCannotBeShownIsNamedOnce)
{
    const std::vector<uint8_t> tim = mkgame::tim_image(pixels(W, H), W, H);
    data.write("SHORT.TIM", std::vector<uint8_t>(tim.begin(), tim.end() - 1));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(load("SHORT.TIM"), uint32_t(-1));
        EXPECT_EQ(load("NONE.TIM"), uint32_t(-1));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string line : {"SHORT.TIM cannot be read whole (it is no picture the game can show)",
                                   "NONE.TIM cannot be read whole (it is missing)"}) {
        EXPECT_NE(err.find(line), std::string::npos) << err;
        EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    }
}

// The 640 x 480 picture on a 64 x 48 surface: its top-left corner shows, and
// nothing past the surface's pixels is written.
TEST_F(BgPicture, DrawingCopiesIntoTheLockedSurfaceCutToItsSize)
{
    const std::vector<uint16_t> source = pixels(W, H);
    data.write("FULL.TIM", mkgame::tim_image(source, W, H));
    ASSERT_EQ(load("FULL.TIM"), 0u);
    const dd_surface* s = dd_surface_at(display_object(D).draw());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->width, 64);
    const uint32_t end = s->pixels + uint32_t(s->height) * s->pitch;
    const std::string behind = kit::guest_bytes(end, 4096);
    pf_test::call(BG_TIM_DRAW);
    EXPECT_EQ(kit::guest_bytes(end, 4096), behind);

    ASSERT_EQ(pf_test::call(PRESENT, {D}), 0u);
    const std::string path = env.root.file("shot.bmp");
    ASSERT_EQ(dx_sdl_screenshot(path.c_str()), 0);
    const std::vector<std::vector<uint16_t>> rows = kit::read_bmp_rgb565(path);
    ASSERT_EQ(rows.size(), 48u);
    int wrong = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            wrong += rows[size_t(y)][size_t(x)] != to565(source[size_t(y * W + x)]);
    EXPECT_EQ(wrong, 0);
    if (wrong)
        kit::write_rgb565_bmp("bg_tim_draw", g_span(s->pixels, uint64_t(s->pitch) * 48).data(), 64, 48, int(s->pitch));
}

} // namespace
} // namespace background_test
