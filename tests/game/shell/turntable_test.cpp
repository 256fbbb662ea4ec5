// The turntable through its binding, with the engine's scene object, view
// and draw calls as recording stand-ins.
#include "game/shell/turntable.h"

#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

void rt_bind_shell();

namespace turntable_test {
namespace {

using kit::call_line;

// UPDATE is the guest address that update() calls. The record, object and view stand 0x1000 apart,
// so the 600 and 368 bytes filled by the constructor cannot run into each other.
constexpr uint32_t UPDATE = 0x47791c, RECORD = 0x1100000, OBJECT = 0x1101000, VIEW = 0x1102000, ENV = 0x4e7000;
// The turntable record's fields, as the tests write and read them.
constexpr uint32_t TT_PART_VALUE = 4, TT_ENABLE = 12, TT_OWN_CAMERA = 14, TT_FIRST_WORD = 16, TT_DISTANCE = 20,
                   TT_OBJECT = 24, TT_POSITION = 28, TT_ANGLE_Z = 40, TT_ANGLE_X = 44, TT_ANGLE_Y = 48, TT_MODEL = 80,
                   TT_PART_SHOWN = 190, TT_PART_WORD = 192, TT_PART_STEP = 24, TT_PART_COUNT = 556;

// Googletest builds a new fixture for each test, so an object taken in one test is not seen by the
// next. The engine functions are replaced before an update can run, and their calls land in log as
// text lines in call order.
struct Turntable : kit::guest_process {
    kit::call_log log;

    Turntable()
    {
        write_data(mkgame::game_image()); // the math tables the binding loads first
        bind({rt_bind_shell});
        const struct {
            uint32_t address;
            const char* name;
        } functions[] = {{0x492d90, "cs_alloc"},   {0x495864, "lightGetEnv"},        {0x492de4, "cs_set_model"},
                         {0x4948b4, "viewProc"},   {0x494ec4, "viewSetFixedCamera"}, {0x4a10fc, "renderDrawModel"}};
        for (const auto& f : functions)
            log.stand_in(f.address, f.name);
        log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            return name == "cs_alloc" ? OBJECT : name == "lightGetEnv" ? ENV : 0;
        };
        rt_frame_push(16);
        // A zero object word stands for no object taken yet, so the first update asks cs_alloc for
        // one.
        g_fill(RECORD, 0, 600);
        // The 0xcc pattern lets an untouched object word be told from one that was written as 0.
        g_fill(OBJECT, 0xcc, 368);
        g_wr16(RECORD + TT_ENABLE, 1);
    }
    void update()
    {
        const uint32_t words[2] = {RECORD, VIEW};
        rt_call(UPDATE, words, 2);
    }
};

// The turntable record's fields and the engine calls it makes, pinned whole.
TEST(TurntableLayout, TheRecordAndCallsWhole)
{
    // A nonzero base makes an accessor that leaves out the record's address fail. The 16 parts of
    // 24 bytes reach right up to the count: part 15 has its value at 192 + 24 * 15 = 552, and its
    // four bytes end at 556.
    const turntable_record t{0x1000};
    const std::pair<int64_t, int64_t> fields[] = {
        {t.part_value().address(), 0x1000 + 4},
        {t.enable().address(), 0x1000 + 12},
        {t.camera_mode().address(), 0x1000 + 14},
        {t.first_word().address(), 0x1000 + 16},
        {t.camera_distance().address(), 0x1000 + 20},
        {t.object().address(), 0x1000 + 24},
        {t.position()[2].address(), 0x1000 + 36},
        {t.angle_z().address(), 0x1000 + 40},
        {t.angle_x().address(), 0x1000 + 44},
        {t.angle_y().address(), 0x1000 + 48},
        {turntable_record::model_offset, 80},
        {t.part(0).shown().address(), 0x1000 + 190},
        {t.part(0).value().address(), 0x1000 + 192},
        {t.part(15).shown().address(), 0x1000 + 190 + 24 * 15},
        {t.part_count().address(), 0x1000 + 556},
        {TT_PARTS, 16},
        {uint32_t(gf::cs_alloc), 0x492d90},
        {uint32_t(gf::light_get_env), 0x495864},
        {uint32_t(gf::cs_set_model), 0x492de4},
        {uint32_t(gf::view_proc), 0x4948b4},
        {uint32_t(gf::view_set_fixed_camera), 0x494ec4},
        {uint32_t(gf::render_draw_model), 0x4a10fc},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Turntable, ADisabledRecordDoesNothing)
{
    g_wr16(RECORD + TT_ENABLE, 0);
    update();
    EXPECT_TRUE(log.lines.empty());
    // The word is still 0, so no object was taken for later either.
    EXPECT_EQ(g_rd32(RECORD + TT_OBJECT), 0u);
}

TEST_F(Turntable, TheObjectIsTakenOnceAndFollowsTheRecordsPartsPlaceAndTurn)
{
    g_wr32(RECORD + TT_PART_VALUE, 0x1234);
    // Covers bytes 190 to 555, so a part past the count reads 0 below only if update has cleared
    // it.
    g_fill(RECORD + TT_PART_SHOWN, 0x77, TT_PART_COUNT - TT_PART_SHOWN);
    g_wr8(RECORD + TT_PART_COUNT, 3);
    const int32_t pos[3] = {100, -200, 300};
    g_write(RECORD + TT_POSITION, pos, 12);
    // The record keeps its angles in the order z, x, y, while the object takes them as x, y, z at
    // +224, +226 and +228. The y value 0xf000 is -4096 as a signed 16-bit number.
    g_wr16(RECORD + TT_ANGLE_Z, 300);
    g_wr16(RECORD + TT_ANGLE_X, 1024);
    g_wr16(RECORD + TT_ANGLE_Y, 0xf000);
    g_wr16(RECORD + TT_OWN_CAMERA, 1);
    update();
    // The second update finds the object word set, so it skips cs_alloc, lightGetEnv and
    // cs_set_model and repeats just viewProc and the draw.
    update();
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             call_line("cs_alloc", {RECORD}), call_line("lightGetEnv", {0}),
                             call_line("cs_set_model", {OBJECT, RECORD + TT_MODEL}), call_line("viewProc", {0}),
                             call_line("renderDrawModel", {VIEW, OBJECT, 0}), call_line("viewProc", {0}),
                             call_line("renderDrawModel", {VIEW, OBJECT, 0})}));
    EXPECT_EQ(g_rd32(RECORD + TT_OBJECT), OBJECT);
    EXPECT_EQ(g_rd32(OBJECT + 4), ENV);
    // With a count of 3, parts 0 to 2 are shown and carry the record's part value; parts 3 to 15
    // lose both their flag and their value.
    for (uint32_t n = 0; n < TT_PARTS; n++) {
        EXPECT_EQ(g_rd8(RECORD + TT_PART_SHOWN + TT_PART_STEP * n), n < 3 ? 1u : 0u) << n;
        EXPECT_EQ(g_rd32(RECORD + TT_PART_WORD + TT_PART_STEP * n), n < 3 ? 0x1234u : 0u) << n;
    }
    EXPECT_EQ(int32_t(g_rd32(OBJECT + 232)), 100);
    EXPECT_EQ(int32_t(g_rd32(OBJECT + 236)), -200);
    EXPECT_EQ(int32_t(g_rd32(OBJECT + 240)), 300);
    const kx5_angles angles = {{1024, -4096, 300}};
    EXPECT_EQ(g_rd16(OBJECT + 224), 1024u);
    EXPECT_EQ(g_rd16(OBJECT + 226), 0xf000u);
    EXPECT_EQ(g_rd16(OBJECT + 228), 300u);
    // The expected rotation is built here from the same angles and compared as nine 32-bit words,
    // from +176 up to +211.
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (uint32_t k = 0; k < 9; k++)
        EXPECT_EQ(int32_t(g_rd32(OBJECT + 176 + 4 * k)), m.m[k]) << k;
    EXPECT_EQ(g_rd32(OBJECT), 0xccccccccu); // the own camera leaves the first word
}

TEST_F(Turntable, AFixedCameraTakesItsDistanceFromTheCode)
{
    // Code 5 gives distance 40 and -2 gives 4, while -16 and 0 both give 0. INT32_MIN is included
    // because its magnitude does not fit an int32_t. A first word of -1 leaves the object's word
    // alone; other values are stored sign-extended, so -3 becomes 0xfffffffd.
    const struct {
        int32_t code;
        uint32_t distance;
        int16_t first;
        uint32_t first_after;
    } cases[] = {{-2, 4, -1, 0xcccccccc}, {-16, 0, 7, 7}, {5, 40, -3, 0xfffffffd}, {INT32_MIN, 0, -1, 0xcccccccc},
                 {0, 0, 0, 0}};
    for (const auto& c : cases) {
        log.lines.clear();
        // The cases share one object, so the pattern is put back each time; otherwise the 7
        // written by the second case would still be there in the fourth, which expects 0xcccccccc.
        g_fill(OBJECT, 0xcc, 4);
        g_wr32(RECORD + TT_DISTANCE, uint32_t(c.code));
        g_wr16(RECORD + TT_FIRST_WORD, uint16_t(c.first));
        update();
        // The own-camera field is still 0 from the constructor, so the fixed camera is set exactly
        // once per update. Filtering by prefix leaves out the calls that only the first update
        // makes.
        EXPECT_EQ(log.starting("viewSetFixedCamera("),
                  std::vector<std::string>{call_line("viewSetFixedCamera", {0, c.distance, 1})})
            << c.code;
        EXPECT_EQ(g_rd32(OBJECT), c.first_after) << c.code;
    }
}

} // namespace
} // namespace turntable_test
