// Background pictures: the PCX decoder on files ImageMagick makes and on
// hand-made scan lines, loading, decoding and blitting pictures through the
// display object, and the screen outline.
#include "game/engine/pcx.h"
#include "game/engine/picture.h"
#include "game/platform/display.h"
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_sdl.h"
#include "host/runtime/game_files.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/env.h"
#include "kit/picture.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace background_test {
namespace {

// One shift per plane, red, green, blue, applied to a byte cut to its top five bits. In the first
// set 8, 3 and -3 put them at bits 11-15, 6-10 and 0-4, so bit 5, the lowest green bit, stays
// clear; in the second, 7, 2 and -3 fill bits 0-14 without a gap.
const std::vector<int32_t> RGB565 = {8, 3, -3}, RGB555 = {7, 2, -3};

// The expected value is worked out from the 24-bit colour, independently of the decoder. Green
// keeps five bits, not six, so white becomes 0xffdf rather than 0xffff.
uint16_t to565(uint32_t c) { return uint16_t((c >> 16 & 0xf8) << 8 | (c >> 8 & 0xf8) << 3 | (c & 0xf8) >> 3); }
uint16_t to555(uint32_t c) { return uint16_t((c >> 16 & 0xf8) << 7 | (c >> 8 & 0xf8) << 2 | (c & 0xf8) >> 3); }

// Colours with every plane's low three bits set, so that a conversion that
// kept them would show.
std::vector<uint32_t> colours(int width, int height)
{
    std::vector<uint32_t> c;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            c.push_back(uint32_t(x * 53 + 7) << 16 | uint32_t(y * 71 + 6) << 8 | uint32_t((x + y) * 29 + 5));
    // A sum above 255 spills into the plane above, which merely makes another colour, but what
    // spills past red must go: at x = 5 red is 272, or 0x110, and the mask leaves 0x10.
    for (uint32_t& v : c)
        v &= 0xffffff;
    return c;
}

// The picture object, its class slots and the engine's picture words,
// pinned whole.
TEST(PictureLayout, TheObjectSlotsAndWordsWhole)
{
    // An object placed at address 0 makes each accessor's address equal to its offset, so the
    // table below compares offsets for the fields and slots and absolute addresses for the
    // globals.
    const picture_object p{0};
    const picture_class c{0};
    const std::pair<uint32_t, uint32_t> words[] = {
        {p.width().address(), 0}, {p.height().address(), 4}, {p.pitch().address(), 8}, {p.area().address(), 12},
        {p.bytes().address(), 16}, {p.image().address(), 20}, {p.pixels().address(), 24},
        {p.blit_x().address(), 28}, {p.blit_y().address(), 32}, {p.surface().address(), 36},
        {p.colour_key().address(), 40}, {p.window().address(), 44}, {p.class_table().address(), 48},
        {p.header().address(), 52}, {picture_object::size, 180}, {c.loaded().address(), 0},
        {c.prepare().address(), 12}, {c.setup().address(), 32}, {c.decode().address(), 16},
        {PICTURE_CLASS.address(), 0x4e58fc}, {EN_PCX_BUFFER, 0xad3204}, {pcx_shifts.address(), 0xad3200},
        {EN_PCX_SHIFTS_565, 0x4e84c4}, {EN_PCX_SHIFTS_555, 0x4e84b8}, {SCREEN_RECT.left().address(), 0xc7fa84},
        {SCREEN_RECT.right().address(), 0xc7fa88}, {SCREEN_RECT.top().address(), 0xc7fa8c},
        {SCREEN_RECT.bottom().address(), 0xc7fa90},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct decoded {
    std::vector<std::vector<uint16_t>> rows;
};

// Rows must arrive in order from 0 without gaps, since the row number is held against the count
// already stored. The pixels are copied, so the pointer is needed only during the call.
void keep_row(void* user, uint32_t row, const uint16_t* pixels, uint32_t width)
{
    auto* d = static_cast<decoded*>(user);
    EXPECT_EQ(row, d->rows.size());
    d->rows.emplace_back(pixels, pixels + width);
}

// A header that is refused yields no rows instead of a failure, which lets the tests state bad
// input simply as an empty result.
decoded decode(const std::vector<uint8_t>& file, const std::vector<int32_t>& shifts)
{
    decoded d;
    pcx_info info;
    if (pcx_read_header(file.data(), file.size(), &info))
        pcx_decode(file.data(), file.size(), info, shifts, keep_row, &d);
    return d;
}

// A header for width x height with the planes and bytes per line given,
// followed by the scan-line bytes.
std::vector<uint8_t> pcx(int width, int height, uint8_t planes, uint16_t bytes_per_line,
                         const std::vector<uint8_t>& lines)
{
    // The zero fill leaves the picture's minimum corner at 0, 0, so the maximum is the size less
    // one. Only the low byte of each maximum is written, which limits width and height to 256.
    std::vector<uint8_t> f(PCX_HEADER, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[PCX_XMAX] = uint8_t(width - 1);
    f[PCX_YMAX] = uint8_t(height - 1);
    f[PCX_PLANES] = planes;
    // The count is stored low byte first, as PCX words are.
    f[PCX_BYTES_PER_LINE] = uint8_t(bytes_per_line);
    f[PCX_BYTES_PER_LINE + 1] = uint8_t(bytes_per_line >> 8);
    f.insert(f.end(), lines.begin(), lines.end());
    return f;
}

TEST(Pcx, ImageMagickTrueColourFilesDecodeToTheTopFiveBitsOfEachPlane)
{
    kit::temp_dir dir;
    const int w = 7, h = 4;
    const std::vector<uint32_t> rgb = colours(w, h);
    const std::vector<uint8_t> file = kit::magick_pcx(dir.path, w, h, rgb, "-type TrueColor");
    // These stop the test before it indexes a file that was not made, and make sure the picture
    // exercises run-length decoding and three separate planes.
    ASSERT_GT(file.size(), PCX_HEADER) << "ImageMagick made no PCX file";
    ASSERT_EQ(file[2], 1) << "run-length encoded";
    ASSERT_EQ(file[PCX_PLANES], 3);
    const struct {
        const std::vector<int32_t>* shifts;
        uint16_t (*convert)(uint32_t);
    } formats[] = {{&RGB565, to565}, {&RGB555, to555}};
    for (const auto& f : formats) {
        const decoded d = decode(file, *f.shifts);
        // The row count has to be settled first, because the loops index the rows unchecked.
        ASSERT_EQ(d.rows.size(), size_t(h));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                EXPECT_EQ(d.rows[size_t(y)][size_t(x)], f.convert(rgb[size_t(y * w + x)])) << x << "," << y;
    }
}

struct line_case {
    const char* name;
    int width, height;
    uint8_t planes;
    uint16_t bytes_per_line;
    std::vector<uint8_t> lines;
    std::vector<std::vector<uint16_t>> rows; // with the shifts {0, 0, 0}
};

TEST(Pcx, ScanLinesAreCutAtTheWidthThePlaneAndTheEndOfTheFile)
{
    // A byte with its top two bits set is a run: 0xc5 repeats the next byte five times. With
    // shifts of 0 a pixel is the OR of its planes' top five bits, so 0x1f gives 0x18, and 0x08,
    // 0x10 and 0x40 give 0x58. In the two-plane case the run of five is cut after three and its
    // excess is dropped, not carried into the second plane. A file that ends early still hands on
    // the row it had begun, filled with zeros, but no row after it.
    const line_case cases[] = {
        {"run of five", 5, 1, 1, 5, {0xc5, 0x80}, {{0x80, 0x80, 0x80, 0x80, 0x80}}},
        {"literal bytes", 3, 1, 1, 3, {0x08, 0x10, 0x1f}, {{0x08, 0x10, 0x18}}},
        {"bytes beyond the width consumed", 2, 2, 1, 4, {0x08, 0x10, 0xff, 0xff, 0xc4, 0x20},
         {{0x08, 0x10}, {0x20, 0x20}}},
        {"a run stops at its plane", 3, 1, 2, 3, {0xc5, 0x08, 0x10, 0x10, 0x10}, {{0x18, 0x18, 0x18}}},
        {"planes are ORed", 2, 1, 3, 2, {0x08, 0x10, 0x10, 0x20, 0x40, 0x40}, {{0x58, 0x70}}},
        {"a run of zero writes nothing", 2, 1, 1, 2, {0xc0, 0xff, 0x08, 0x10}, {{0x08, 0x10}}},
        {"the file ends in a row", 3, 3, 1, 3, {0x08, 0x08, 0x08, 0x10}, {{0x08, 0x08, 0x08}, {0x10, 0, 0}}},
        {"the file ends in a run", 3, 1, 1, 3, {0x08, 0xc2}, {{0x08, 0, 0}}},
        {"no planes", 3, 1, 0, 3, {0x08, 0x08, 0x08}, {}},
        {"no bytes per line", 3, 1, 1, 0, {0x08, 0x08, 0x08}, {}},
        {"no scan lines", 3, 1, 1, 3, {}, {}},
    };
    for (const line_case& c : cases) {
        const decoded d = decode(pcx(c.width, c.height, c.planes, c.bytes_per_line, c.lines), {0, 0, 0});
        EXPECT_EQ(d.rows, c.rows) << c.name;
    }
    // One byte less than a header is the longest input that must be refused for its length alone.
    EXPECT_TRUE(decode(std::vector<uint8_t>(PCX_HEADER - 1, 0), RGB565).rows.empty()) << "short header";
}

// A plane's top five bits move left by a positive shift and right by a
// negative one; a shift of 32 or more either way leaves nothing.
TEST(Pcx, EachPlanesShiftMovesItsTopFiveBits)
{
    const struct {
        int32_t shift;
        uint16_t pixel;
    } cases[] = {{1, 0x1f0}, {8, 0xf800}, {-1, 0x7c}, {-3, 0x1f}, {0, 0xf8}, {32, 0}, {40, 0}, {-40, 0}};
    // The pixel is written as a run of one, since 0xff by itself would be read as a run count. It
    // is cut to 0xf8 before the shift: 1 gives 0x1f0 and -3 gives 0x1f. C++ leaves a shift of a
    // 32-bit value by 32 or more undefined, so those counts need their own handling.
    for (const auto& c : cases)
        EXPECT_EQ(decode(pcx(1, 1, 1, 1, {0xc1, 0xff}), {c.shift}).rows,
                  (std::vector<std::vector<uint16_t>>{{c.pixel}}))
            << c.shift;
}

// Two bytes a line in a picture 200 wide: a run that starts at the line's
// second pixel reaches its 64th, the farthest any run of that line can, and
// the rows are handed on that far (the rest of the picture is never written).
TEST(Pcx, ARowIsHandedOnAsFarAsItsLinesRunsCanReach)
{
    const decoded d = decode(pcx(200, 2, 1, 2, {0x08, 0xff, 0x10, 0x20, 0x20}), {0, 0, 0});
    // The first row is one literal plus a run of 63, hence 64 pixels. The second has only two
    // bytes, and its zeros show that nothing of the first row's long run is left behind.
    std::vector<uint16_t> first(64, 0x10), second(64, 0);
    first[0] = 0x08;
    second[0] = second[1] = 0x20;
    EXPECT_EQ(d.rows, (std::vector<std::vector<uint16_t>>{first, second}));
}

// The picture's own class table, with the loading steps the game's holds.
constexpr uint32_t PIC_TABLE = 0x2900000, PICTURE = 0x2900100, RETURN_ZERO = 0x4a2ff0;
// The first two of these are not called by the tests directly; they are reached through the
// picture's class table, which SetUp fills.
constexpr uint32_t IMAGE_SETUP = 0x4a3438, PCX_TO_SURFACE = 0x4a3494, SET_BACKGROUND = 0x4a2ea0,
                   BACKGROUND_BLIT = 0x4a2ffc, OUTLINE = 0x4ad624;
constexpr uint32_t INIT = 0x4b3d80, SET_MODE = 0x4b45a0, PRESENT = 0x4b5128;
constexpr uint32_t D = pf_test::DISPLAY;

struct Background : pf_test::Platform {
    void SetUp() override
    {
        // The scale is set before the start, so that one screenshot pixel stands for one display
        // pixel.
        env.set("KX5_SCALE", "1");
        mkgame::pe_builder pe = pf_test::platform_image();
        pe.imports("USER32.dll", 0xc90900, {{"OffsetRect"}, {"IntersectRect"}});
        // Both shift tables are three consecutive 32-bit words, with -3 stored as 0xfffffffd. They
        // and the imports go into the image before it is started.
        for (int j = 0; j < 3; j++) {
            pe.poke32(EN_PCX_SHIFTS_565 + 4 * uint32_t(j), uint32_t(RGB565[size_t(j)]));
            pe.poke32(EN_PCX_SHIFTS_555 + 4 * uint32_t(j), uint32_t(RGB555[size_t(j)]));
        }
        // A fatal assertion inside start returns only from start; the wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(start(pe));
        g_wr32(picture_class(PIC_TABLE).prepare().address(), RETURN_ZERO);
        g_wr32(picture_class(PIC_TABLE).setup().address(), IMAGE_SETUP);
        g_wr32(picture_class(PIC_TABLE).decode().address(), PCX_TO_SURFACE);
        // Clearing comes before the class table is set, because the table's pointer lies inside
        // these 180 bytes and would be wiped.
        g_fill(PICTURE, 0, 180);
        g_wr32(picture_object(PICTURE).class_table().address(), PIC_TABLE);
        ASSERT_EQ(pf_test::call(INIT, {D, 0}), 0u);
        // Full screen is turned off between the two calls so that SET_MODE makes a windowed 64 x
        // 48 display, which the window-position test relies on.
        display_object(D).full_screen() = 0;
        ASSERT_EQ(pf_test::call(SET_MODE, {D, 64, 48, 16, 0}), 0u);
        g_wr8(0xa2dba5, 1);
    }
    // Writes the file under a fixed name, replacing any earlier one, and loads it by that name.
    // The last word, 0, says the second is a file name; 1 would make it the address of an image in
    // memory. The result is 0 on success and 1 when the file is missing.
    uint32_t load(const std::vector<uint8_t>& file)
    {
        data.write("BACK.PCX", file);
        return pf_test::call(SET_BACKGROUND, {PICTURE, str("BACK.PCX"), 0});
    }
    // MoveWindow, through its import slot.
    uint32_t move_window(uint32_t x, uint32_t y)
    {
        // The size passed is the display's own, so only the position changes.
        return pf_test::call(pf_test::USER_SLOTS + 8, {kit::GAME_HWND, x, y, 64, 48, 0});
    }
    dd_surface* draw() { return dd_surface_at(display_object(D).draw()); }
    // The pitch is in bytes while x counts 16-bit pixels, hence the factor of 2. Nothing checks
    // the range, so callers must keep x and y within the surface.
    uint16_t shown(const dd_surface* s, int x, int y)
    {
        return g_rd16(s->pixels + uint32_t(y) * s->pitch + uint32_t(x) * 2);
    }
    std::vector<std::vector<uint16_t>> screenshot()
    {
        // Presenting first brings the drawn picture to the window that the screenshot takes. The
        // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(pf_test::call(PRESENT, {D}), 0u);
        const std::string path = env.root.file("shot.bmp");
        EXPECT_EQ(dx_sdl_screenshot(path.c_str()), 0);
        return kit::read_bmp_rgb565(path);
    }
};

TEST_F(Background, AnImageMagickPictureIsShownWithTheConvertedValues)
{
    const int w = 9, h = 5;
    const std::vector<uint32_t> rgb = colours(w, h);
    ASSERT_EQ(load(kit::magick_pcx(data.path, w, h, rgb, "-type TrueColor")), 0u);
    EXPECT_EQ(g_rd32(picture_object(PICTURE).width().address()), uint32_t(w));
    EXPECT_EQ(g_rd32(picture_object(PICTURE).height().address()), uint32_t(h));
    EXPECT_EQ(g_rd32(picture_object(PICTURE).bytes().address()), uint32_t(w * h * 2));
    // A picture read from a file has its image in the shared buffer; one loaded from memory keeps
    // the address it was given.
    EXPECT_EQ(g_rd32(picture_object(PICTURE).image().address()), EN_PCX_BUFFER);
    EXPECT_EQ(pcx_shifts.get(), EN_PCX_SHIFTS_565);
    EXPECT_EQ(pf_test::call(BACKGROUND_BLIT, {PICTURE, 10, 20, 0}), 0u);
    const auto rows = screenshot();
    ASSERT_EQ(rows.size(), 48u);
    // Mismatches are counted so that a broken blit gives one failure instead of up to 3072. Screen
    // pixel 18, 24, the picture's last, is compared with colour 4 * 9 + 8 = 44.
    int wrong = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            const bool in = x >= 10 && x < 10 + w && y >= 20 && y < 20 + h;
            const uint16_t want = in ? to565(rgb[size_t((y - 20) * w + x - 10)]) : 0;
            wrong += rows[size_t(y)][size_t(x)] != want;
        }
    EXPECT_EQ(wrong, 0);
    // The last position is kept for a blit at -1, -1.
    EXPECT_EQ(g_rd32(picture_object(PICTURE).blit_x().address()), 10u);
    EXPECT_EQ(g_rd32(picture_object(PICTURE).blit_y().address()), 20u);
}

TEST_F(Background, BlitsAreCutToTheScreenAndOffScreenOnesBlitNothing)
{
    const int w = 80, h = 3; // wider than the 64-pixel screen
    const std::vector<uint32_t> rgb = colours(w, h);
    ASSERT_EQ(load(kit::magick_pcx(data.path, w, h, rgb, "-type TrueColor")), 0u);
    EXPECT_EQ(pf_test::call(BACKGROUND_BLIT, {PICTURE, 0xfffffffb, 2, 0}), 0u); // x = -5
    // Both sides are cut: screen column 0 shows picture column 5, and column 63 shows column 68 of
    // 80.
    for (int x = 0; x < 64; x++)
        ASSERT_EQ(shown(draw(), x, 2), to565(rgb[size_t(x + 5)])) << x;
    EXPECT_EQ(shown(draw(), 0, 1), 0u);
    // Row 48 is the first below the screen, so nothing is blitted and the call returns 1. The
    // position is still kept: the next call, at -1, -1, repeats it and returns 1 too, whereas a
    // literal -1, -1 would leave part of the picture visible.
    EXPECT_EQ(pf_test::call(BACKGROUND_BLIT, {PICTURE, 0, 48, 0}), 1u);
    EXPECT_EQ(pf_test::call(BACKGROUND_BLIT, {PICTURE, 0xffffffff, 0xffffffff, 0}), 1u) << "the last place again";
}

TEST_F(Background, BlitsOntoThePrimaryAreInScreenCoordinates)
{
    const int w = 4, h = 2;
    const std::vector<uint32_t> rgb = colours(w, h);
    ASSERT_EQ(load(kit::magick_pcx(data.path, w, h, rgb, "-type TrueColor")), 0u);
    ASSERT_NE(move_window(100, 50), 0u);
    const uint32_t primary = display_object(D).primary();
    EXPECT_EQ(pf_test::call(BACKGROUND_BLIT, {PICTURE, 3, 4, primary}), 0u);
    const dd_surface* s = dd_surface_at(primary);
    // The window's place is added to the blit's, 100 + 3 and 50 + 4. The surface must reach that
    // far before its pixels are read.
    ASSERT_GE(s->width, 103 + w) << "the windowed primary is the desktop";
    ASSERT_GE(s->height, 54 + h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            EXPECT_EQ(shown(s, 103 + x, 54 + y), to565(rgb[size_t(y * w + x)])) << x << "," << y;
    // The position without the window's offset stays black.
    EXPECT_EQ(shown(s, 3, 4), 0u);
}

TEST_F(Background, MissingFilesReportOneAndInMemoryImagesLoad)
{
    EXPECT_EQ(pf_test::call(SET_BACKGROUND, {PICTURE, str("NONE.PCX"), 0}), 1u);
    EXPECT_EQ(g_rd32(picture_object(PICTURE).surface().address()), 0u);
    // An image the game holds in memory, with a run of five.
    const std::vector<uint8_t> file = pcx(5, 1, 3, 5, {0xc5, 0xff, 0xc5, 0x00, 0xc5, 0x00});
    const uint32_t at = 0x2a00000;
    g_write(at, file.data(), file.size());
    ASSERT_EQ(pf_test::call(SET_BACKGROUND, {PICTURE, at, 1}), 0u);
    EXPECT_EQ(g_rd32(picture_object(PICTURE).image().address()), at);
    const dd_surface* s = dd_surface_at(g_rd32(picture_object(PICTURE).surface().address()));
    ASSERT_NE(s, nullptr);
    // Only the red plane is non-zero, so each pixel is 0xf8 shifted left by 8, or 0xf800.
    for (int x = 0; x < 5; x++)
        EXPECT_EQ(shown(s, x, 0), 0xf800) << x;
}

// A picture file that ends before its header's last row: the rows it holds
// are shown, and the player is told of the file once.
TEST_F(Background, APictureFileCutShortIsToldOfOnceAndItsRowsShow)
{
    const int w = 9, h = 5;
    const std::vector<uint32_t> rgb = colours(w, h);
    const std::vector<uint8_t> file = kit::magick_pcx(data.path, w, h, rgb, "-type TrueColor");
    data_dir();
    const std::string told = "pellvane: BACK.PCX cannot be read whole (it is shorter than its own header says); the "
                             "game goes on without it\n";
    // Half the file plus 64 is the midpoint between the end of the 128-byte header and the end of
    // the file: of 300 bytes it keeps 214, half of the 172 scan-line bytes. The last two lengths
    // leave a single scan-line byte and a header that is itself cut.
    const struct {
        size_t keep;
        std::string said;
    } rows[] = {{file.size(), ""}, {file.size() / 2 + 64, told}, {PCX_HEADER + 1, told}, {PCX_HEADER - 1, told}};
    for (const auto& r : rows) {
        // Each case uses the same file name, so the record of what was told is reset, or later
        // cases would stay silent. Loading twice then shows that the second load adds no message.
        rt_files_reset();
        testing::internal::CaptureStderr();
        load(std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(r.keep)));
        load(std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(r.keep)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.said) << r.keep;
    }
}

TEST_F(Background, TheOutlineFramesTheScreenRectangle)
{
    const uint32_t rect[4] = {10, 20, 5, 8}; // x0, x1, y0, y1
    for (uint32_t i = 0; i < 4; i++)
        g_wr32(SCREEN_RECT.address() + 4 * i, rect[i]);
    pf_test::call(OUTLINE, {255, 255, 255});
    const dd_surface* s = draw();
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            // The frame lies one pixel outside the rectangle on each side: columns 9 and 21 for 10
            // to 20, rows 4 and 9 for 5 to 8. Pixels inside must stay untouched.
            const bool frame = (x >= 9 && x <= 21 && (y == 4 || y == 9)) || (y >= 4 && y <= 9 && (x == 9 || x == 21));
            ASSERT_EQ(shown(s, x, y), frame ? 0xffff : 0) << x << "," << y;
        }
    // A left edge of 0 draws nothing.
    g_wr32(SCREEN_RECT.address(), 0);
    pf_test::call(OUTLINE, {0, 0, 255});
    // This corner belongs to the same frame, so a second outline in the other colour would have
    // overwritten its white.
    EXPECT_EQ(shown(s, 21, 4), 0xffff);
}

// A rectangle at the display's edges: the frame's points past them, above
// the first row among them, are not written; the left column at x 0 is.
TEST_F(Background, TheOutlineStopsAtTheDisplaysEdges)
{
    // The frame would lie at columns 0 and 64 and rows -1 and 48, of which only column 0 is on the
    // display.
    const uint32_t rect[4] = {1, 63, 0, 47}; // x0, x1, y0, y1
    for (uint32_t i = 0; i < 4; i++)
        g_wr32(SCREEN_RECT.address() + 4 * i, rect[i]);
    const dd_surface* s = draw();
    std::vector<uint8_t> before(s->pitch), after(before.size());
    // Row -1 would start one pitch before the surface's pixels, so those bytes are compared before
    // and after the call.
    g_read(s->pixels - s->pitch, before.data(), before.size());
    pf_test::call(OUTLINE, {255, 255, 255});
    g_read(s->pixels - s->pitch, after.data(), after.size());
    EXPECT_EQ(after, before) << "the row above the display";
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(shown(s, x, y), x == 0 ? 0xffff : 0) << x << "," << y;
}

// The blit asks the surface for its cut rectangles, waiting, with the
// source's colour key when the picture has one, and no effects record.
TEST_F(Background, ABlitWaitsAndTakesTheColourKeyOfAKeyedPicture)
{
    ASSERT_EQ(load(kit::magick_pcx(data.path, 4, 2, colours(4, 2), "-type TrueColor")), 0u);
    kit::call_log log;
    std::vector<std::string> blits;
    const uint32_t own = g_rd32(picture_object(PICTURE).surface().address()), target = display_object(D).draw();
    log.stand_in_over(g_rd32(g_rd32(target) + 20), "Blt"); // the surface's sixth method
    // Blt(surface, destination rectangle, source surface, source rectangle,
    // flags, effects): the rectangles by their edges.
    log.answer = [&](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
        // These rectangles hold left, top, right, bottom, unlike the screen rectangle's left,
        // right, top, bottom. They are read during the call, while the caller's memory for them is
        // sure to hold them.
        const auto edge = [](uint32_t rect, uint32_t i) { return g_rd32(rect + 4 * i); };
        blits.push_back(kit::call_line("Blt", {w[0], edge(w[1], 0), edge(w[1], 1), edge(w[1], 2), edge(w[1], 3),
                                               w[2], edge(w[3], 0), edge(w[3], 1), edge(w[3], 2), edge(w[3], 3),
                                               w[4], w[5]}));
        return 0;
    };
    // At x = 62 only two of the four columns fit, so the destination ends at 64 and the source is
    // cut to 2 wide as well; at x = 2 the whole picture fits.
    pf_test::call(BACKGROUND_BLIT, {PICTURE, 62, 3, 0});
    // Offset 40 is the picture's colour key word; setting it adds 0x8000, the source key flag, to
    // the wait flag 0x1000000.
    g_wr32(PICTURE + 40, 1);
    pf_test::call(BACKGROUND_BLIT, {PICTURE, 2, 3, 0});
    EXPECT_EQ(blits, (std::vector<std::string>{
                         kit::call_line("Blt", {target, 62, 3, 64, 5, own, 0, 0, 2, 2, 0x1000000, 0}),
                         kit::call_line("Blt", {target, 2, 3, 6, 5, own, 0, 0, 4, 2, 0x1008000, 0})}));
}

} // namespace
} // namespace background_test
