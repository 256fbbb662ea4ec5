// The network screens' PCX pictures, read back by the engine's own decoder:
// each pixel lands with its five bits of red, green and blue in its RGB565
// field, for odd widths (padded lines), runs longer than a run byte holds and
// plane bytes of 192 or more, which only a run of one can carry.
#include "game/engine/pcx.h"
#include "mkgame/game_net.h"

#include <gtest/gtest.h>

#include <vector>

namespace game_net_test {
namespace {

std::vector<std::vector<uint16_t>> rows;

void keep(void*, uint32_t row, const uint16_t* pixels, uint32_t width)
{
    rows.resize(row + 1);
    rows[row].assign(pixels, pixels + width);
}

TEST(NetPictures, ThePcxFilesDecodeToTheirPixels)
{
    struct size_case {
        int width, height;
    };
    for (const size_case c : {size_case{5, 3}, size_case{130, 2}}) {
        SCOPED_TRACE(c.width);
        mkgame::picture p;
        p.width = c.width;
        p.height = c.height;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                // A long run of full red beside single pixels of every channel.
                const int r = x < 100 ? 31 : x % 32, g = (x * 7 + y) % 32, b = y == 1 ? 31 : x % 5;
                p.pixels.push_back(uint16_t(r | g << 5 | b << 10));
            }
        const std::vector<uint8_t> file = mkgame::pcx_image(p);
        pcx_info info;
        ASSERT_TRUE(pcx_read_header(file.data(), file.size(), &info));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.planes, 3u);
        EXPECT_EQ(info.bytes_per_line, uint32_t(c.width + 1) & ~1u);
        rows.clear();
        EXPECT_EQ(pcx_decode(file.data(), file.size(), info, {8, 3, -3}, keep, nullptr), uint32_t(c.height));
        ASSERT_EQ(rows.size(), size_t(c.height));
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                const uint16_t px = p.pixels[size_t(y * c.width + x)];
                const uint16_t want = uint16_t((px & 31) << 11 | (px >> 5 & 31) << 6 | (px >> 10 & 31));
                ASSERT_EQ(rows[size_t(y)][size_t(x)], want) << x << "," << y;
            }
    }
}

} // namespace
} // namespace game_net_test
