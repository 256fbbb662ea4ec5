/*
 * Checks the reading of TIM image headers and the conversion of their 16-bit pixels, first on host
 * bytes and then through the bound calls at 0x474060 and 0x4978d8 on guest memory. The images come
 * from one builder: an 8-byte file head, an optional colour-table block and an image block, where
 * a block's length includes its own 12-byte head. The bound tests answer the pixel-mode question
 * themselves and count how often it is asked.
 */
#include "game/engine/tim.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "mkgame/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

void rt_bind_formats();

namespace tim_test {
namespace {

bool same(const tim_block& b, uint32_t length, int16_t x, int16_t y, int16_t w, int16_t h)
{
    return b.length == length && b.x == x && b.y == y && b.width == w && b.height == h;
}

TEST(Tim, HeadersWithAndWithoutAColourTable)
{
    const std::vector<uint16_t> pixels(6, 0x1234);
    // The colour-table block starts filled with ones, so the zeros expected below show that the
    // parser clears it when the image has no table.
    tim_block clut{1, 1, 1, 1, 1}, image{};
    std::vector<uint8_t> plain = mkgame::tim_image(pixels, 3, 2);
    // The answer is the offset just past the image block: 8 for the file head, 12 for the block
    // head and 12 for six pixels of two bytes.
    EXPECT_EQ(tim_parse_headers(plain.data(), plain.size(), &clut, &image), 8u + 12 + 12);
    EXPECT_TRUE(same(clut, 0, 0, 0, 0, 0));
    EXPECT_TRUE(same(image, 24, 0, 0, 3, 2));

    std::vector<uint8_t> with = mkgame::tim_image(pixels, 3, 2, std::vector<uint16_t>(16, 7), 16);
    // Sixteen colours make a table block of 12 + 32 = 44 bytes, which moves the end to 76.
    EXPECT_EQ(tim_parse_headers(with.data(), with.size(), &clut, &image), 8u + 44 + 24);
    EXPECT_TRUE(same(clut, 44, 0, 0, 16, 1));
    EXPECT_TRUE(same(image, 24, 0, 0, 3, 2));
    EXPECT_EQ(with.size(), 8u + 44 + 24);
}

// The heads are read only where they lie inside the image; an image block
// longer than the file is handed back for its reader to check.
TEST(Tim, ShortImagesGiveNoEnd)
{
    const std::vector<uint16_t> pixels(6, 0x1234);
    std::vector<uint8_t> with = mkgame::tim_image(pixels, 3, 2, std::vector<uint16_t>(16, 7), 16);
    struct short_case {
        size_t length;
        uint64_t end;
    };
    // 19 bytes stop one short of the first block's head (8 + 12), and 63 one short of the image
    // block's head. At 64 that head is complete, so the end of 76 is given although the pixels are
    // missing.
    const short_case cases[] = {{19, 0}, {8 + 44 + 11, 0}, {8 + 44 + 12, 8 + 44 + 24}};
    for (const short_case& k : cases) {
        auto exact = std::make_unique<uint8_t[]>(k.length);
        memcpy(exact.get(), with.data(), k.length);
        tim_block clut, image;
        EXPECT_EQ(tim_parse_headers(exact.get(), k.length, &clut, &image), k.end) << k.length;
    }
    // A colour-table block claiming 4 GB.
    const uint32_t huge = 0xfffffff0u;
    // In 32 bits, 8 + 0xfffffff0 + 12 wraps round to 4, which would seem to lie inside the file.
    memcpy(with.data() + 8, &huge, 4);
    tim_block clut, image;
    EXPECT_EQ(tim_parse_headers(with.data(), with.size(), &clut, &image), 0u);
}

TEST(Tim, PixelsTakeRedToTheHighBits)
{
    struct pixel_case {
        uint16_t in, rgb565, rgb555;
    };
    // Red moves from the low five bits to the high ones. RGB565 also moves green up one bit and
    // drops the top bit; RGB555 keeps it, so 0x801f becomes 0x8000 + 0x7c00 = 0xfc00.
    const pixel_case cases[] = {
        {0x801f, 0xf800, 0xfc00},                           // red with the top bit
        {0x001f, 0xf800, 0x7c00}, {0x03e0, 0x07c0, 0x03e0}, // green
        {0x7c00, 0x001f, 0x001f},                           // blue
        {0x8000, 0x0000, 0x8000}, {0x7fff, 0xffdf, 0x7fff},
    };
    for (const pixel_case& k : cases) {
        uint8_t p[2];
        for (int to565 : {1, 0}) {
            // The conversion works in place, so the input is copied in again before the second
            // format.
            memcpy(p, &k.in, 2);
            tim_convert_pixels(p, 1, to565);
            EXPECT_EQ(uint16_t(p[0] | p[1] << 8), to565 ? k.rgb565 : k.rgb555) << std::hex << k.in;
        }
    }
}

struct TimBound : testing::Test {
    // Counts the questions for the pixel mode, which the bound function answers with mode.
    static inline int asked;
    static inline uint32_t mode;

    void SetUp() override
    {
        ASSERT_EQ(rt_mem_reserve(), 0);
        rt_binds_clear();
        rt_bind_formats();
        asked = 0;
        rt_bind(
            0x496284, [](const uint32_t*, int) -> uint64_t { return ++asked, mode; }, "en2_get_a2dba5_byte");
    }
    void TearDown() override
    {
        rt_binds_clear();
        rt_mem_release();
    }
    // Passes the number of words along, so a case can leave arguments out.
    static uint64_t call(uint32_t address, std::vector<uint32_t> w)
    {
        return rt_call(address, w.data(), int(w.size()));
    }
};

TEST_F(TimBound, HeadersAreWrittenWhereTheGameAsks)
{
    constexpr uint32_t IMAGE = 0x1100000, CLUT_HEAD = 0x1200000, IMAGE_HEAD = 0x1200010;
    const std::vector<uint8_t> tim = mkgame::tim_image(std::vector<uint16_t>(6, 1), 3, 2, std::vector<uint16_t>(16), 16);
    g_write(IMAGE, tim.data(), tim.size());
    EXPECT_EQ(uint32_t(call(0x474060, {IMAGE, CLUT_HEAD, IMAGE_HEAD})), IMAGE + 8 + 44 + 24);
    EXPECT_EQ(g_rd32(CLUT_HEAD), 44u);
    EXPECT_EQ(g_rd16(CLUT_HEAD + 8), 16);
    EXPECT_EQ(g_rd32(IMAGE_HEAD), 24u);
    EXPECT_EQ(g_rd16(IMAGE_HEAD + 10), 2);
    // Too short at the end of guest memory: the image's own address.
    const uint32_t last = GUEST_SIZE - 19;
    g_write(last, tim.data(), 19);
    EXPECT_EQ(uint32_t(call(0x474060, {last, CLUT_HEAD, IMAGE_HEAD})), last);
}

TEST_F(TimBound, ConversionFollowsThePixelMode)
{
    constexpr uint32_t PIXELS = 0x1100000;
    struct convert_case {
        uint32_t mode;
        std::vector<uint32_t> args;
        uint16_t want;
    };
    // Mode 0 gives RGB555, while 1 and 2 both give RGB565. A count of 0, a negative one or none at
    // all leaves the pixels alone.
    const convert_case cases[] = {
        {1, {PIXELS, 2}, 0xf800}, {0, {PIXELS, 2}, 0xfc00},           {2, {PIXELS, 2}, 0xf800},
        {1, {PIXELS, 0}, 0x801f}, {1, {PIXELS, 0xffffffffu}, 0x801f}, {1, {PIXELS}, 0x801f},
    };
    for (const convert_case& k : cases) {
        g_wr16(PIXELS, 0x801f);
        g_wr16(PIXELS + 2, 0x801f);
        mode = k.mode;
        asked = 0;
        EXPECT_EQ(call(0x4978d8, k.args), 0u);
        // The mode is asked once per call, even when there is nothing to convert.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(g_rd16(PIXELS), k.want);
        EXPECT_EQ(g_rd16(PIXELS + 2), k.want);
    }
    // A count running past the end of guest memory converts what lies inside.
    g_wr16(GUEST_SIZE - 2, 0x801f);
    mode = 1;
    // Room for one pixel is left, so 1 of the 1000 is converted and the call still returns 0.
    EXPECT_EQ(call(0x4978d8, {GUEST_SIZE - 2, 1000}), 0u);
    EXPECT_EQ(g_rd16(GUEST_SIZE - 2), 0xf800);
}

} // namespace
} // namespace tim_test
