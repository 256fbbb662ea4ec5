/*
 * Checks the fixed-point sine, arctangent, angle, matrix and stepping functions of kx5math.h,
 * first by direct calls and then through rt_call with guest addresses. The functions share state:
 * the sine and arctangent tables, the matrix set by kx5_matrix_load, and the frame mirrors. A test
 * that reads a table must therefore load it first, usually with a `tables` object that writes both
 * input files to a temporary folder. Two kinds of sine table are used: a marked one that shows
 * which entry was read, and mkgame's own values where the size of a result matters. The
 * kx5math_guest tests make no load call, because the bound functions load the tables themselves.
 */
#include "host/gamelib/kx5math.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

void rt_bind_core();

namespace kx5math_test {
namespace {

using bytes = std::vector<uint8_t>;

// Writes each entry as four bytes, lowest first, whatever the host's byte order. The cast to
// unsigned comes before the shift so that negative entries shift as plain bit patterns.
bytes sintab_bytes(const std::vector<int32_t>& t)
{
    bytes b(4 * t.size());
    for (size_t i = 0; i < t.size(); i++)
        for (int k = 0; k < 4; k++)
            b[4 * i + k] = uint8_t(uint32_t(t[i]) >> (8 * k));
    return b;
}

// A sine table whose every entry is recognisable: T[i] = 10000 + i.
std::vector<int32_t> marked_sintab()
{
    // The marks start above 4096, so a value read from the table can't be mistaken for the fixed
    // answers 0 and 4096 given without it. A result of 10923 can only mean entry 923.
    std::vector<int32_t> t(1024);
    for (int i = 0; i < 1024; i++)
        t[i] = 10000 + i;
    return t;
}

// The two input files of the loader, in a temporary folder that lives as long as this object. An
// empty exe_bytes means "use the good game image", so an executable of zero bytes can't be tested
// through this constructor.
struct tables {
    kit::temp_dir dir;
    std::string sine, exe;
    explicit tables(const std::vector<int32_t>& t = mkgame::sintab_values(), const bytes& exe_bytes = {})
    {
        sine = dir.write("SINTAB.DAT", sintab_bytes(t));
        exe = exe_bytes.empty() ? dir.file("KX5.EXE") : dir.write("KX5.EXE", exe_bytes);
        if (exe_bytes.empty())
            mkgame::game_image().write(exe);
    }
    // Gives 0 on success, -1 when the sine file is refused and -2 when the executable is. The
    // tables go to the library, not to this object, so a test must call this before it reads them.
    int load() { return kx5_math_load_tables(sine.c_str(), exe.c_str()); }
};

// Every test starts with empty tables and the frame state of a fresh process.
using kx5math = kit::guest_process;

void set_ticks(uint32_t t)
{
    kx5_set_frame_ticks60(t);
}

TEST_F(kx5math, sine_and_cosine_read_the_quarter_table_by_quadrant)
{
    tables tb(marked_sintab());
    ASSERT_EQ(tb.load(), 0);
    auto T = [](int i) { return 10000 + i; };
    // Each quadrant has 1024 steps, and falling quadrants read the table backwards from entry
    // 1023. Angle 1100 is 76 into the second quadrant: its sine is T[1023 - 76] = T[947] and its
    // cosine -T[76]. Angle -100 becomes 3996, which is 924 into the fourth, so its sine is -T[99]
    // and not -T[100]: negating an angle does not simply negate its sine.
    struct {
        int32_t angle, sin, cos;
    } cases[] = {
        {0, T(0), T(1023)},
        {100, T(100), T(923)},
        {1100, T(947), -T(76)},
        {2100, -T(52), -T(971)},
        {3100, -T(995), T(28)},
        {4096 + 100, T(100), T(923)},
        {-100, -T(99), T(924)},
        // A negative multiple of a turn skips the table; a positive one does not.
        {-4096, 0, 4096},
        {-8192, 0, 4096},
        {4096, T(0), T(1023)},
        {INT32_MIN, 0, 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kx5_sin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(kx5_cos(c.angle), c.cos) << c.angle;
    }
}

TEST_F(kx5math, sincos_takes_the_sign_of_the_low_16_bits)
{
    tables tb(marked_sintab());
    ASSERT_EQ(tb.load(), 0);
    // The angle is cut to 16 bits and read as signed before the rule for negative multiples of a
    // turn applies. So 0x8000 counts as -32768, eight turns back, and skips the table, while
    // 0xffff1000, negative as 32 bits, counts as +4096 and reads T[0] and T[1023].
    struct {
        int32_t angle, sin, cos;
    } cases[] = {
        {0x8000, 0, 4096},          // -32768
        {int32_t(0xfffff000), 0, 4096},
        {0x11000, 10000, 11023},    // 16-bit 4096, a positive multiple
        {0x10064, 10100, 10923},    // 16-bit 100
        {0xf000, 0, 4096},          // 16-bit -4096
        {int32_t(0xffff1000), 10000, 11023}, // negative, but 16-bit 4096
    };
    for (const auto& c : cases) {
        // Both start at 1, which no case expects, so an output left unwritten would show. The
        // cosine pointer comes before the sine pointer.
        int32_t s = 1, co = 1;
        kx5_sincos(c.angle, &co, &s);
        EXPECT_EQ(s, c.sin) << std::hex << c.angle;
        EXPECT_EQ(co, c.cos) << std::hex << c.angle;
    }
}

TEST_F(kx5math, atan2_covers_axes_and_octants)
{
    tables tb;
    ASSERT_EQ(tb.load(), 0);
    std::vector<uint16_t> A = mkgame::atan_values();
    // The table is indexed by 512 times the smaller side over the larger, so y = 1, x = 2 reads
    // entry 1 * 512 / 2 = 256.
    const int a = A[256]; // the angle of slope 1/2
    // The other octants are built from the same entry by reflection: slope 2 gives 1024 - a, and a
    // negative x reflects about 2048. The diagonals are pinned through A[512], because (5, 5) is
    // answered as 1024 - A[512] and not as A[512]. With x = 0 the sign of y decides, and y = 0
    // counts as positive, so (0, 0) gives 1024.
    struct {
        int32_t y, x, angle;
    } cases[] = {
        {0, 0, 1024},   {5, 0, 1024},          {-5, 0, -1024},       {0, 5, 0},
        {0, -5, 2048},  {5, 5, 1024 - A[512]}, {1, 2, a},            {2, 1, 1024 - a},
        {-1, 2, -a},    {-2, 1, a - 1024},     {1, -2, 2048 - a},    {2, -1, a + 1024},
        {-1, -2, a - 2048}, {-2, -1, -1024 - a},
        {-5, -5, -1024 - A[512]},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kx5_atan2(c.y, c.x), c.angle) << c.y << "," << c.x;
}

TEST_F(kx5math, atan2_with_wrapped_products_reads_around_the_guest_table)
{
    tables tb;
    ASSERT_EQ(tb.load(), 0);
    // y * 512 wraps to -2^31 and its negation stays there: the quotient by x
    // is -341, an entry before the table.
    int32_t y = -0x400000, x = 0x600000;
    EXPECT_EQ(kx5_atan2(y, x), 0); // no guest memory: reads as 0
    ASSERT_EQ(rt_mem_reserve(), 0);
    // Entries are 16 bits wide, so entry -341 lies 682 bytes below the table in guest memory. The
    // 77 comes back negated because y is negative and x positive, as in the (-1, 2) case above.
    g_wr16(GAME_ATAN_TABLE - 2 * 341, 77);
    EXPECT_EQ(kx5_atan2(y, x), -77);
}

TEST_F(kx5math, wrap_steps_by_4095)
{
    // The result lies in -2047..2047, which is 4095 different values, hence the step of 4095 where
    // the sine functions repeat after 4096. 2048 becomes 2048 - 4095 = -2047, and 32767 loses
    // eight steps to end at 7. Both widths must agree on all these inputs.
    struct {
        int32_t in, out;
    } cases[] = {
        {0, 0},       {2046, 2046},   {2047, 2047},   {2048, -2047}, {-2047, -2047},
        {-2048, 2047}, {6142, 2047},  {4095, 0},      {-4095, 0},    {32767, 32767 - 8 * 4095},
        {-32768, -32768 + 8 * 4095},
    };
    for (const auto& c : cases) {
        int16_t v16 = int16_t(c.in);
        kx5_angle_wrap16(&v16);
        EXPECT_EQ(v16, c.out) << c.in;
        int32_t v32 = c.in;
        kx5_angle_wrap32(&v32);
        EXPECT_EQ(v32, c.out) << c.in;
    }
    // The extremes need about half a million steps each, and adding or subtracting must not
    // overflow on the way. INT32_MAX is 2^31 - 1, so it leaves 128 - 1 = 127.
    int32_t big[3] = {INT32_MAX, INT32_MIN, 2048};
    kx5_angle_wrap32x3(big);
    // 2^31 is 128 modulo 4095, as 4096 is 1.
    EXPECT_EQ(big[0], 127);
    EXPECT_EQ(big[1], -128);
    EXPECT_EQ(big[2], -2047);
}

// Takes the elements row by row. A list shorter than nine leaves the rest 0; a longer one would be
// copied past the end of the matrix.
kx5_matrix mat(std::initializer_list<int32_t> v)
{
    kx5_matrix m{};
    std::copy(v.begin(), v.end(), m.m);
    return m;
}

// The identity in this fixed-point format, where 4096 stands for 1.
const kx5_matrix I = mat({4096, 0, 0, 0, 4096, 0, 0, 0, 4096});

std::vector<int32_t> vec(const kx5_vector& v)
{
    return {v.v[0], v.v[1], v.v[2]};
}

std::vector<int32_t> elems(const kx5_matrix& m)
{
    return std::vector<int32_t>(m.m, m.m + 9);
}

TEST_F(kx5math, products_divide_by_4096_toward_zero_in_32_bits)
{
    kx5_vector out;
    kx5_vector v{{-1, 0, 1}};
    kx5_mat_vec_mul_col(&I, &v, &out);
    EXPECT_EQ(vec(out), (std::vector<int32_t>{-1, 0, 1}));

    // The three products are summed first and the sum is divided once. In the last case the bottom
    // row gives INT32_MAX + 1, which wraps to INT32_MIN and then divides to -524288; dividing each
    // product first would give 524287. A shift in place of the division would turn -1 into -1
    // rather than 0, which the first case catches.
    struct {
        kx5_matrix m;
        kx5_vector v;
        std::vector<int32_t> out;
    } cases[] = {
        {mat({1, 0, 0, 0, 1, 0, 0, 0, 1}), {{-1, -4095, 4095}}, {0, 0, 0}},        // q(-1) = 0, not -1
        {mat({1, 0, 0, 0, 1, 0, 0, 0, 1}), {{-4096, -4097, 8191}}, {-1, -1, 1}},
        {mat({1, 0, 0, 0, 1, 0, 0, 0, 1}), {{INT32_MIN, INT32_MAX, 0}}, {-524288, 524287, 0}},
        // 65536 * 65536 wraps to 0; the sum wraps too.
        {mat({0, 0, 65536, 0, 0, 0, INT32_MAX, 1, 0}), {{1, 1, 65536}}, {0, 0, -524288}},
    };
    for (const auto& c : cases) {
        kx5_mat_vec_mul_col(&c.m, &c.v, &out);
        EXPECT_EQ(vec(out), c.out);
    }
}

TEST_F(kx5math, row_product_uses_the_transpose)
{
    // One element off the diagonal is enough to tell the two products apart. The column form sums
    // along row 0, 4096 + 8192 = 12288, and puts it in the first result; the row form sums down
    // column 1 and puts it in the second.
    kx5_matrix m = mat({4096, 8192, 0, 0, 4096, 0, 0, 0, 4096});
    kx5_vector v{{4096, 4096, 4096}}, out;
    kx5_mat_vec_mul_col(&m, &v, &out);
    EXPECT_EQ(vec(out), (std::vector<int32_t>{12288, 4096, 4096}));
    kx5_mat_vec_mul_row(&m, &v, &out);
    EXPECT_EQ(vec(out), (std::vector<int32_t>{4096, 12288, 4096}));
    // In place: every input is read before the output is written.
    kx5_mat_vec_mul_row(&m, &v, &v);
    EXPECT_EQ(vec(v), (std::vector<int32_t>{4096, 12288, 4096}));

    kx5_matrix t;
    kx5_matrix_transpose(&m, &t);
    EXPECT_EQ(elems(t), (std::vector<int32_t>{4096, 0, 0, 8192, 4096, 0, 0, 0, 4096}));
    // Transposing onto itself only works if the elements are saved before they are overwritten;
    // otherwise the 8192 would be lost or doubled.
    kx5_matrix_transpose(&m, &m);
    EXPECT_EQ(elems(m), elems(t));
}

TEST_F(kx5math, multiply_puts_the_loaded_matrix_on_the_left)
{
    // These two matrices do not commute, so the place of the sum of two ones shows the order.
    // Loaded a times b has 8192 in the first element, while loaded b times a has it in the middle.
    kx5_matrix a = mat({4096, 4096, 0, 0, 4096, 0, 0, 0, 4096});
    kx5_matrix b = mat({4096, 0, 0, 4096, 4096, 0, 0, 0, 4096});
    kx5_matrix out;
    kx5_matrix_load(&a);
    kx5_matrix_multiply(&b, &out);
    EXPECT_EQ(elems(out), (std::vector<int32_t>{8192, 4096, 0, 4096, 4096, 0, 0, 0, 4096}));
    kx5_matrix_load(&b);
    // The argument is also the output here, so the right-hand matrix must be read in full before
    // the first result is stored.
    kx5_matrix_multiply(&a, &a);
    EXPECT_EQ(elems(a), (std::vector<int32_t>{4096, 4096, 0, 4096, 8192, 0, 0, 0, 4096}));
}

TEST_F(kx5math, build_matrix_makes_the_game_s_rotation)
{
    tables tb;
    ASSERT_EQ(tb.load(), 0);
    kx5_matrix m;
    kx5_angles zero{{0, 0, 0}};
    kx5_build_matrix(&zero, &m);
    EXPECT_EQ(elems(m), elems(I));
    // Only the first angle is set, which turns about the X axis. 1024 is the first step of the
    // second quadrant, so the sine is T[1023] = 4096 and the cosine -T[0] = 0, and the result is
    // exact.
    kx5_angles quarter{{1024, 0, 0}};
    kx5_build_matrix(&quarter, &m);
    EXPECT_EQ(elems(m), (std::vector<int32_t>{4096, 0, 0, 0, 0, -4096, 0, 4096, 0}));

    // Mixed angles against the rotation in floating point: every element in
    // its place and sign, within the rounding. In the first quadrant the
    // kit's table is exactly 4096 sin(i pi / 2046).
    kx5_angles mixed{{300, 700, 900}};
    kx5_build_matrix(&mixed, &m);
    // Entry 1023 is the quarter turn, so one step is pi / 2046 here and not pi / 2048. This holds
    // only while the angles stay below 1024, as the three mixed ones do.
    auto rad = [](int a) { return a * std::numbers::pi / 2046.0; };
    double sX = std::sin(rad(300)), cX = std::cos(rad(300));
    double sY = std::sin(rad(700)), cY = std::cos(rad(700));
    double sZ = std::sin(rad(900)), cZ = std::cos(rad(900));
    // This is the product Y * X * Z for column vectors: Z is applied first, then X, then Y.
    // Element 5 holds only -sX, which makes it the easy one to check alone.
    double want[9] = {cZ * cY + sX * sY * sZ, sX * sY * cZ - sZ * cY, cX * sY,
                      sZ * cX,                cZ * cX,                -sX,
                      sZ * sX * cY - sY * cZ, sX * cY * cZ + sY * sZ, cX * cY};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m.m[i], 4096 * want[i], 4) << i;
}

// One row for the three stepping tests. The fields a to d are passed in the order of the function
// under test, so their meaning changes with it, and d is used only by the value_approach test. The
// ticks are given raw, before the cut to 16 bits.
struct step_case {
    int ticks;
    int32_t a, b, c, d;
    int32_t out;
};

TEST_F(kx5math, angle_step_scales_by_frame_ticks)
{
    // The step is (b - a) * c * ticks / 100, so c is a percentage of the distance per tick. A step
    // that rounds to 0 is replaced by one unit toward b, which lets the value arrive in the end:
    // from 10 to 0 at 1 percent, -10 / 100 is 0, so the answer is 9. With ticks of -1 the step
    // would be -5, away from b, and one unit toward b is taken instead.
    step_case cases[] = {
        {2, 0, 10, 50, 0, 10},  // 50 * 10 * 2 / 100
        {0, 0, 10, 50, 0, 1},   // no ticks: one unit toward b
        {2, 5, 5, 50, 0, 5},
        {3, 0, 10, 100, 0, 10}, // limited at b
        {2, 10, 0, 50, 0, 0},
        {1, 10, 0, 1, 0, 9},    // rounds to 0: one unit
        {0xffff, 0, 10, 50, 0, 1}, // ticks read as -1
        {0x10002, 0, 10, 50, 0, 10}, // only the low 16 bits count
    };
    for (const auto& c : cases) {
        set_ticks(uint32_t(c.ticks));
        EXPECT_EQ(kx5_angle_step(c.a, c.b, c.c), c.out) << c.ticks << " " << c.a << " " << c.b;
    }
}

TEST_F(kx5math, angle_interp_takes_the_short_way_and_wraps)
{
    // The distance is wrapped before it is scaled. From 2000 to -2000 it is -4000, which wraps to
    // 95; 100 percent of that gives 2095, and wrapping the sum gives -2000. From 0 to 3000 it
    // wraps to 3000 - 4095 = -1095, so the value moves down and ends at -1095, the same angle as
    // 3000.
    step_case cases[] = {
        {1, 2000, -2000, 100, 0, -2000}, // d = 95: 2095 wraps, not limited at b
        {1, 0, 100, 50, 0, 50},
        {1, 0, 100, 200, 0, 100},        // limited at b
        {0, 0, 100, 50, 0, 1},
        {0, 100, 100, 50, 0, 100},
        {0, 0, -100, 50, 0, -1},
        {0, 0, 3000, 50, 0, -1},         // the short way is down
        {1, 0, 3000, 100, 0, -1095},
        {1, 2047, 2047, 1, 0, 2047},
        {1, 10, 0, 1, 0, 9},             // rounds to 0: one unit toward b
    };
    for (const auto& c : cases) {
        set_ticks(uint32_t(c.ticks));
        EXPECT_EQ(kx5_angle_interp(c.a, c.b, c.c), c.out) << c.ticks << " " << c.a << " " << c.b;
    }
}

TEST_F(kx5math, value_approach_steps_by_rate)
{
    // Here a is the signed rate, b the present value, c the target and d a percentage: the step is
    // a * d * ticks / 100. A rate of 5 over 2 ticks at 100 percent gives 10 and goes from 10 to
    // 20. The sign of the rate sets the direction, so -3 moves from 10 to 9 even though the target
    // is 20.
    step_case cases[] = {
        {1, -3, 10, 10, 0, 10},
        {1, -3, 10, 20, 0, 9},      // the one-unit step follows the rate's sign
        {1, 3, 10, 20, 10, 11},
        {2, 5, 10, 20, 100, 20},
        {1, 50, 10, 20, 100, 20},   // limited at the target
        {1, -50, 30, 20, 100, 20},
        {0, 50, 10, 20, 100, 11},
    };
    for (const auto& c : cases) {
        set_ticks(uint32_t(c.ticks));
        EXPECT_EQ(kx5_value_approach(c.a, c.b, c.c, c.d), c.out) << c.ticks << " " << c.a << " " << c.b;
    }
}

TEST_F(kx5math, frame_mirrors_start_at_60_fps_and_follow_guest_memory)
{
    EXPECT_EQ(kx5_frame_ticks60(), 1u);
    EXPECT_EQ(kx5_frame_fps(), 60);
    // Only the low 16 bits are kept, both when the value is set here and when it is read from
    // guest memory below. Writing guest memory changes nothing until kx5_refresh_frame_mirrors
    // runs.
    kx5_set_frame_ticks60(0x1ffff);
    EXPECT_EQ(kx5_frame_ticks60(), 0xffffu);
    ASSERT_EQ(rt_mem_reserve(), 0);
    g_wr32(GAME_TICKS60, 0xabcd0003);
    g_wr32(GAME_FPS, 20);
    kx5_refresh_frame_mirrors();
    EXPECT_EQ(kx5_frame_ticks60(), 3u);
    EXPECT_EQ(kx5_frame_fps(), 20);
}

// One executable that the loader must refuse. `what` becomes part of the test's name, so it has to
// be unique and made of letters, digits and underscores. `make` runs inside the test, not while
// the cases are being registered.
struct bad_exe {
    const char* what;
    std::function<bytes()> make;
};

// Builds the good image, with an optional change made to the builder first. Changes made there
// reach the headers through build(), whereas the patches to the finished bytes leave the rest of
// the file as it was.
bytes game_bytes(const std::function<void(mkgame::pe_builder&)>& change = {})
{
    mkgame::pe_builder pe = mkgame::game_image();
    if (change)
        change(pe);
    return pe.build();
}

// Lets googletest print a case by name. It is found through the argument's namespace, so it must
// stay in the same one as bad_exe.
void PrintTo(const bad_exe& b, std::ostream* os)
{
    *os << b.what;
}

class kx5math_atan_refused : public ::testing::TestWithParam<bad_exe> {};

TEST_P(kx5math_atan_refused, with_its_message)
{
    // The sine file is good in each case, so the failure must be -2 and not -1. A case must return
    // at least one byte, since `tables` replaces an empty vector with the good image.
    tables tb(mkgame::sintab_values(), GetParam().make());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tb.load(), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kx5math: atan table not found in " + tb.exe + " (is this the 1997 PC KX5.EXE?)\n");
}

// Little-endian, as PE fields and the table entries are stored. There is no range check: both
// bytes must lie inside b.
void patch16(bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void patch32(bytes& b, size_t at, uint32_t v)
{
    patch16(b, at, uint16_t(v));
    patch16(b, at + 2, uint16_t(v >> 16));
}

// Section headers are 40 bytes long, so this is the second one. Within it, offset 16 holds the
// size of the raw data and offset 20 its position in the file.
constexpr uint32_t HDR_DATA = mkgame::pe_builder::off_sections + 40; // game_image()'s ".data"
// File offset of the arctangent table in game_image()'s file.
const uint32_t ATAN_IN_FILE = [] {
    // Only the low two bytes of the raw data position are read, so the section must start below 64
    // KiB in the file.
    bytes b = mkgame::game_image().build();
    return uint32_t(b[HDR_DATA + 20] | b[HDR_DATA + 21] << 8) + 0xa0c;
}();

INSTANTIATE_TEST_SUITE_P(
    cases, kx5math_atan_refused,
    ::testing::Values(
        bad_exe{"shorter_than_1024", [] { return bytes(1023, 'M'); }},
        bad_exe{"no_pe_signature",
                [] {
                    bytes b = game_bytes();
                    b[mkgame::pe_builder::lfanew + 1] = 'X';
                    return b;
                }},
        bad_exe{"e_lfanew_past_the_head",
                [] {
                    bytes b = game_bytes();
                    // 0x3c holds the position of the PE signature. The signature and the file
                    // header take 24 bytes, so at 1000 they end exactly at 1024, the size of the
                    // head, and at 1001 they run one byte past it.
                    patch32(b, 0x3c, 1001);
                    return b;
                }},
        bad_exe{"headers_past_the_head",
                [] {
                    // Signature and a section count fit; ImageBase and the first header do not.
                    bytes b = game_bytes();
                    patch32(b, 0x3c, 1000);
                    b[1000] = 'P', b[1001] = 'E', b[1002] = 0, b[1003] = 0;
                    patch16(b, 1006, 1);
                    // With an optional header of size 0 the first section header would begin at
                    // 1000 + 24 = 1024, just outside the head.
                    patch16(b, 1020, 0);
                    return b;
                }},
        bad_exe{"no_sections",
                [] {
                    bytes b = game_bytes();
                    patch16(b, mkgame::pe_builder::off_nsections, 0);
                    return b;
                }},
        bad_exe{"no_section_holds_the_table",
                [] {
                    return game_bytes([](mkgame::pe_builder& pe) {
                        pe.pokes.clear();
                        // The table begins at 0x4e8000 + 0xa0c, below the section's new start, so
                        // no section covers it.
                        pe.sections[1].va = 0x4e9000;
                    });
                }},
        bad_exe{"raw_data_ends_on_the_last_byte",
                [] {
                    // 0x4e8000 + 0xe0d does not exceed 0x4e8e0d.
                    bytes b = game_bytes();
                    // 513 entries of two bytes starting at 0xa0c end with the byte at 0xe0d. A
                    // size of 0xe0d covers offsets only up to 0xe0c, one byte too few.
                    patch32(b, HDR_DATA + 16, 0xe0d);
                    return b;
                }},
        bad_exe{"raw_data_past_the_file",
                [] {
                    bytes b = game_bytes();
                    patch32(b, HDR_DATA + 20, 0x100000);
                    return b;
                }},
        bad_exe{"first_value_not_0",
                [] {
                    bytes b = game_bytes();
                    b[ATAN_IN_FILE] = 1;
                    return b;
                }},
        bad_exe{"last_value_below_496",
                [] {
                    bytes b = game_bytes();
                    std::vector<uint16_t> a = mkgame::atan_values();
                    // All entries are capped, not just the last, so that the table still starts at
                    // 0 and never falls. That leaves the last value as the only thing to refuse.
                    for (int k = 0; k <= 512; k++)
                        patch16(b, ATAN_IN_FILE + 2 * k, std::min<uint16_t>(a[k], 495));
                    return b;
                }},
        bad_exe{"last_value_above_512",
                [] {
                    bytes b = game_bytes();
                    patch16(b, ATAN_IN_FILE + 1024, 513);
                    return b;
                }},
        bad_exe{"values_decrease",
                [] {
                    bytes b = game_bytes();
                    // Entry 300 drops below entry 299 while the first and last values stay valid,
                    // so only the check on the order can catch it.
                    patch16(b, ATAN_IN_FILE + 2 * 300, 1);
                    return b;
                }},
        bad_exe{"negative_values",
                [] {
                    bytes b = game_bytes();
                    patch16(b, ATAN_IN_FILE + 2, 0xffff);
                    return b;
                }}),
    [](const ::testing::TestParamInfo<bad_exe>& info) { return std::string(info.param.what); });

TEST_F(kx5math, atan_table_found_in_the_first_section_that_holds_it)
{
    // Raw data reaching to the table's last byte is enough; a later section
    // holding other values is not looked at.
    bytes b = game_bytes([](mkgame::pe_builder& pe) {
        // This copy claims the same addresses as .data but comes after it. Its entry 1 is larger
        // than entry 2, so a loader that reached it would refuse the file.
        bytes other = mkgame::atan_bytes();
        other[2] = 0x7f; // would fail the checks
        bytes raw(0x1000);
        std::copy(other.begin(), other.end(), raw.begin() + 0xa0c);
        pe.section(".late", 0x4e8000, 0x1000, raw);
    });
    // One byte more than the refused size above: 0xe0e just includes the table's last byte.
    patch32(b, HDR_DATA + 16, 0xe0e);
    tables tb(mkgame::sintab_values(), b);
    ASSERT_EQ(tb.load(), 0);
    EXPECT_EQ(kx5_atan2(1, 2), mkgame::atan_values()[256]);
}

TEST_F(kx5math, sine_table_failures)
{
    tables tb;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kx5_math_load_tables(tb.dir.file("none.dat").c_str(), tb.exe.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kx5math: cannot open " + tb.dir.file("none.dat") + "\n");

    std::string shortp = tb.dir.write("short.dat", bytes(4095));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kx5_math_load_tables(shortp.c_str(), tb.exe.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kx5math: " + shortp + " is 4095 bytes, expected 4096\n");

    // The sine table stops loading before the executable is looked at.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kx5_math_load_tables(shortp.c_str(), tb.dir.file("none.exe").c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("none.exe"), std::string::npos);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kx5_math_load_tables(tb.sine.c_str(), tb.dir.file("none.exe").c_str()), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kx5math: cannot open " + tb.dir.file("none.exe") + "\n");
}

TEST_F(kx5math, a_longer_sine_file_gives_its_first_4096_bytes)
{
    tables tb;
    bytes b = sintab_bytes(marked_sintab());
    // The filler differs from the table's values, so reading the wrong part of the file would
    // show. Entry 1023 is the last one that comes from the first 4096 bytes.
    b.resize(5000, 0xee);
    std::string longp = tb.dir.write("long.dat", b);
    ASSERT_EQ(kx5_math_load_tables(longp.c_str(), tb.exe.c_str()), 0);
    EXPECT_EQ(kx5_sin(1023), 11023);
    // A short file afterwards leaves the loaded table alone.
    std::string shortp = tb.dir.write("short.dat", bytes(100, 0x55));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kx5_math_load_tables(shortp.c_str(), tb.exe.c_str()), -1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kx5_sin(1023), 11023);
}

// The bound functions, called through the dispatcher with guest pointers.
struct kx5math_guest : kit::guest_process {
    void SetUp() override
    {
        // Points the data folder at tb's files. Being a member, tb has already written them when
        // SetUp runs, and they stay until the test is over.
        env.set("KX5_DATA", tb.dir.path.c_str());
        bind({rt_bind_core});
    }
    // Calls whatever is bound to the guest address and passes the words as its arguments. The list
    // may be shorter than the function expects; signed results come back as 32-bit patterns and
    // need a cast.
    uint64_t call(uint32_t address, std::vector<uint32_t> words)
    {
        return rt_call(address, words.data(), int(words.size()));
    }
    tables tb{marked_sintab()};
};

constexpr uint32_t G = 0x1000000; // scratch guest memory

TEST_F(kx5math_guest, load_the_tables_from_the_data_folder_at_first_use)
{
    EXPECT_EQ(uint32_t(call(0x48b624, {100})), 10100u);
    EXPECT_EQ(int32_t(call(0x48b690, {uint32_t(-4096)})), 4096);
    EXPECT_EQ(int32_t(call(0x48b71c, {uint32_t(-5), 0})), -1024);
    // Unaligned out-pointers are fine.
    EXPECT_EQ(call(0x48b8a0, {0x18000, G + 1, G + 9}), 0u);
    EXPECT_EQ(g_rd32(G + 1), 4096u);
    EXPECT_EQ(g_rd32(G + 9), 0u);
    EXPECT_EQ(call(0x48b8a0, {0x1064, G + 1, G + 9}), 0u);
    EXPECT_EQ(g_rd32(G + 1), 10923u);
    EXPECT_EQ(g_rd32(G + 9), 10100u);
}

TEST_F(kx5math_guest, matrices_and_vectors_by_guest_address)
{
    auto put = [](uint32_t at, std::vector<int32_t> v) {
        for (size_t i = 0; i < v.size(); i++)
            g_wr32(at + 4 * uint32_t(i), uint32_t(v[i]));
    };
    auto get = [](uint32_t at, int n) {
        std::vector<int32_t> v;
        for (int i = 0; i < n; i++)
            v.push_back(int32_t(g_rd32(at + 4 * i)));
        return v;
    };
    put(G, {4096, 8192, 0, 0, 4096, 0, 0, 0, 4096});
    put(G + 0x40, {4096, 4096, -4096});
    call(0x48cb80, {G, G + 0x40, G + 0x80});
    EXPECT_EQ(get(G + 0x80, 3), (std::vector<int32_t>{12288, 4096, -4096}));
    call(0x48cc14, {G, G + 0x40, G + 0x40}); // in place
    EXPECT_EQ(get(G + 0x40, 3), (std::vector<int32_t>{4096, 12288, -4096}));

    call(0x48bc3c, {G, G + 0x100});
    EXPECT_EQ(get(G + 0x100, 9), (std::vector<int32_t>{4096, 0, 0, 8192, 4096, 0, 0, 0, 4096}));
    // Loads the matrix, then multiplies it by its transpose. The first element is 1 * 1 + 2 * 2 =
    // 5, or 20480; the opposite order would put the 5 in the middle.
    call(0x48b960, {G});
    call(0x48bfb8, {G + 0x100, G + 0x200});
    EXPECT_EQ(get(G + 0x200, 9), (std::vector<int32_t>{20480, 8192, 0, 8192, 4096, 0, 0, 0, 4096}));

    // Angles are 16-bit in guest memory. Only the first is written, which is enough because
    // element 5 depends on the X angle alone.
    g_wr16(G + 0x300, 1024);
    call(0x48c360, {G + 0x300, G + 0x400});
    // With the marked table a quarter turn has sine T[1023] and cosine -T[0].
    EXPECT_EQ(get(G + 0x400, 9)[5], -11023);
}

TEST_F(kx5math_guest, wraps_in_place_and_steps_with_the_guest_s_ticks)
{
    g_wr32(G, 2048);
    g_wr32(G + 4, uint32_t(-2048));
    g_wr32(G + 8, 6142);
    call(0x48c8e0, {G});
    EXPECT_EQ(int32_t(g_rd32(G)), -2047);
    EXPECT_EQ(int32_t(g_rd32(G + 4)), 2047);
    EXPECT_EQ(int32_t(g_rd32(G + 8)), 2047);
    g_wr32(G + 0x10, 4095);
    call(0x48c9f4, {G + 0x10});
    EXPECT_EQ(g_rd32(G + 0x10), 0u);
    // A missing pointer word is guest address 0.
    g_wr32(0, 0xffff0800);
    call(0x48ca2c, {});
    EXPECT_EQ(g_rd32(0), 0xfffff801u);
    // A record that would run past the end of guest memory is left alone.
    g_wr16(GUEST_SIZE - 2, 2048);
    EXPECT_EQ(call(0x48c9f4, {GUEST_SIZE - 2}), 0u);
    EXPECT_EQ(g_rd16(GUEST_SIZE - 2), 2048);

    // The frame values are written only to guest memory here. That the next call uses them shows
    // that the bound stepping functions refresh the mirrors first.
    g_wr32(GAME_TICKS60, 2);
    g_wr32(GAME_FPS, 30);
    EXPECT_EQ(call(0x48caec, {0, 10, 50}), 10u);
    EXPECT_EQ(kx5_frame_fps(), 30);
    g_wr32(GAME_TICKS60, 0);
    EXPECT_EQ(call(0x48caec, {0, 10, 50}), 1u);
    g_wr32(GAME_TICKS60, 1);
    EXPECT_EQ(int32_t(call(0x48ca54, {2000, uint32_t(-2000), 100})), -2000);
    EXPECT_EQ(call(0x48cb04, {uint32_t(-3), 10, 20, 0}), 9u);
}

TEST_F(kx5math_guest, missing_tables_stop_the_program)
{
    // Must come before the first call, since that is when the tables are loaded. The exit happens
    // in googletest's child process, so the test program itself goes on.
    env.set("KX5_DATA", env.root.mkdir("empty").c_str());
    EXPECT_EXIT(call(0x48b624, {0}), ::testing::ExitedWithCode(4),
                "kx5math: cannot open .*SINTAB.DAT\n"
                "kx5: stop: math tables: SINTAB.DAT / KX5.EXE in the game's data folder 0x00000000\n"
                "  called from 0x0048b624 math_sin");
}

} // namespace
} // namespace kx5math_test
