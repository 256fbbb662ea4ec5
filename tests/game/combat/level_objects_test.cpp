#include "game/combat/level_objects.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_b();
void rt_bind_combat_cb2();
void rt_bind_combat_level();

namespace level_objects_test {
namespace {

using kit::call_line;

constexpr uint32_t LEVEL_INIT = 0x44f130, ASSET_BIND = 0x447dbc, WARPS = 0x454aa4, RESET = 0x447d30, DETACH = 0x448098;
constexpr uint32_t TARGET_FIELD = 0x44df04, TARGET = 0x44df10;
constexpr uint32_t IMAGE = 0x800000, FILE_BASE = 0x10000000, OBJECTS = 0x900000, MODEL = 0x4f0000;

struct WeaponObjects : kit::guest_process {
    kit::call_log log;
    uint32_t made = 0, pool = 128;
    uint32_t image = IMAGE; // where the level image lies

    WeaponObjects()
    {
        bind({rt_bind_combat_b, rt_bind_combat_cb2, rt_bind_combat_level});
        const struct {
            uint32_t a;
            const char* name;
        } callees[] = {
            {gf::cs_alloc, "alloc"},        {gf::cs_list_add, "list_add"},       {gf::dpc_get_base, "base"},
            {gf::scene_set_shift, "shift"}, {gf::dpc_relocate_tree, "relocate"}, {gf::dbscan_hierarchy, "walk"}};
        for (const auto& c : callees)
            log.stand_in(c.a, c.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "base")
                return image;
            if (name == "alloc")
                return made < pool ? OBJECTS + 0x200 * made++ : 0;
            return 0;
        };
    }
    static uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
    {
        return uint32_t(rt_call(a, w.data(), int(w.size())));
    }
    // A level image whose object list holds these file-relative words.
    void level(std::vector<uint32_t> entries, uint32_t count) const
    {
        g_wr32(image + 12, FILE_BASE);
        g_wr32(image + 16, 3);
        g_wr32(image + 20, FILE_BASE + 0x42); // rounded down to a word
        g_wr32(image + 0x40, count);
        for (uint32_t i = 0; i < entries.size(); i++)
            g_wr32(image + 0x44 + 4 * i, entries[i]);
    }
    std::vector<std::string> of(const std::string& name) const { return log.starting(name + "("); }
};

// The weapon-object tables, the level globals and the level image's head,
// pinned whole.
TEST(WeaponObjectLayout, TheTablesAndObjectFieldsWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {cbw::F_LOAD_OBJECT, 0x44f20c}, {cbw::LEVEL_IMAGE, 0x500028}, {cbw::LEVEL_BASE, 0x50002c},
        {cbw::LEVEL_SHIFT, 0x500018}, {cbw::LEVEL_WORD_20, 0x500020}, {cbw::LEVEL_WORD_24, 0x500024},
        {cbw::TORNADO, 0x4ffe1c}, {cbw::MARKER, 0x4ffed4}, {cbw::MINES, 0x4ffaf8}, {cbw::REMOTES, 0x4ffb54},
        {cbw::ROLLERS, 0x4ff8a8}, {cbw::SHIELDS, 0x4ffab8}, {cbw::STRIKE, 0x4ffed0}, {cbw::ROLLER_MODEL, 0x4ffab4},
        {cbw::MODEL_2214, 0x4ffab0}, {cbw::WARP_OBJECTS[0], 0x502ec4}, {cbw::WARP_OBJECTS[1], 0x502eec},
        {cbw::WARP_OBJECTS[2], 0x502f14}, {cbw::DROP_OBJECTS, 0x4ffaf8}, {cbw::DROP_SLOTS, 0x4ffb5c},
        {cbw::ROLLER_RECORDS, 0x4ff8d4}, {cbw::SHIELD_ENTRIES, 0x4ffac8}, {cbw::DROPS, 25}, {cbw::ROLLER_COUNT, 10},
        {cbw::SHIELD_COUNT, 4}, {cbw::MINE_COUNT, 23}, {level_tree_head(0).file_base().address(), 12},
        {level_tree_head(0).shift().address(), 16}, {level_tree_head(0).object_list().address(), 20},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(WeaponObjects, TheLevelTreeIsRelocatedAndWalkedEntryByEntry)
{
    level({FILE_BASE + 0x100, FILE_BASE + 0x200}, 2);
    g_wr32(cbw::LEVEL_WORD_20, 9);
    call(LEVEL_INIT);
    EXPECT_EQ(g_rd32(cbw::LEVEL_IMAGE), IMAGE);
    EXPECT_EQ(g_rd32(cbw::LEVEL_BASE), FILE_BASE);
    EXPECT_EQ(g_rd32(cbw::LEVEL_SHIFT), 3u);
    EXPECT_EQ(g_rd32(cbw::LEVEL_WORD_20), 0u);
    EXPECT_EQ(g_rd32(IMAGE + 0x44), IMAGE + 0x100);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             call_line("base"), call_line("shift", {3}),
                             call_line("relocate", {IMAGE + 0x100, FILE_BASE, 0}),
                             call_line("walk", {IMAGE + 0x100, 3, cbw::F_LOAD_OBJECT}),
                             call_line("relocate", {IMAGE + 0x200, FILE_BASE, 0}),
                             call_line("walk", {IMAGE + 0x200, 3, cbw::F_LOAD_OBJECT})}));
}

TEST_F(WeaponObjects, AnEmptyListLoadsNothingAndAnEntryAtZeroStops)
{
    level({}, 0);
    call(LEVEL_INIT);
    EXPECT_TRUE(of("relocate").empty());
    log.lines.clear();
    level({FILE_BASE + 0x100, FILE_BASE - IMAGE, FILE_BASE + 0x300}, 3);
    call(LEVEL_INIT);
    EXPECT_EQ(of("relocate"), std::vector<std::string>{call_line("relocate", {IMAGE + 0x100, FILE_BASE, 0})});
}

TEST_F(WeaponObjects, AListBeyondTheImageStops)
{
    const struct {
        std::vector<uint32_t> entries;
        uint32_t count;
    } cases[] = {{{}, 0x7fffffff}, {{FILE_BASE + 0x5000000}, 1}};
    for (const auto& c : cases) {
        level(c.entries, c.count);
        EXPECT_EXIT(call(LEVEL_INIT), testing::ExitedWithCode(4), "kx5: stop: level object list beyond the image");
    }
    g_wr32(IMAGE + 12, FILE_BASE);
    g_wr32(IMAGE + 20, FILE_BASE + 0x4000000);
    EXPECT_EXIT(call(LEVEL_INIT), testing::ExitedWithCode(4), "kx5: stop: level object list beyond the image");
}

// The level's image read from its file: a stop in its list names the file
// first and ends as a missing or damaged file does; an image the file does not
// hold whole is told of once its objects are loaded.
TEST_F(WeaponObjects, TheLevelsFileIsNamedWhenItsImageCannotBeUsed)
{
    env.set("KX5_DATA", data.path.c_str());
    data_dir_reset();
    data_dir();
    rt_file_loaded(IMAGE, 0x48, "LEVELS\\L1.DPC", true);
    level({}, 0x7fffffff);
    EXPECT_EXIT(call(LEVEL_INIT), testing::ExitedWithCode(1),
                "^pellvane: [^\n]*/LEVELS/L1.DPC: it is damaged, and the game cannot go on with it: copy LEVELS.L1.DPC "
                "from the game's CD again.\nkx5: stop: level object list beyond the image");

    // Not a whole container (its header is no model's): the objects load, then the file is told of.
    level({FILE_BASE + 0x100}, 1);
    testing::internal::CaptureStderr();
    call(LEVEL_INIT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pellvane: LEVELS\\L1.DPC cannot be read whole (it is cut short or damaged); the game goes on without "
              "it\n");
    EXPECT_EQ(of("walk").size(), 1u);
}

// A level file cut short: the list lies behind the bytes read of it, where an
// earlier file's bytes still lie, and stops naming the file whatever those
// bytes hold. A file missing or empty leaves the buffer as it was and is
// told of only.
TEST_F(WeaponObjects, AListPastTheBytesReadOfTheLevelsFileStops)
{
    env.set("KX5_DATA", data.path.c_str());
    data_dir_reset();
    data_dir();
    // The last: a load that began before the image is some other file's.
    const struct {
        uint32_t at, bytes;
        bool opened;
        uint32_t count;
        const char* stop; // nullptr: the list loads
    } cases[] = {
        {IMAGE, 0x48, true, 1, nullptr},      {IMAGE, 0x47, true, 1, "0x00800048"},
        {IMAGE, 0x44, true, 1, "0x00800048"}, {IMAGE, 0x43, true, 0, "0x00800044"},
        {IMAGE, 0, true, 1, nullptr},         {IMAGE, 0, false, 1, nullptr},
        {IMAGE - 0x10, 0x40, true, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        log.lines.clear();
        rt_file_loaded(c.at, c.bytes, "LEVELS\\L1.DPC", c.opened);
        level({FILE_BASE + 0x100}, c.count);
        if (c.stop) {
            EXPECT_EXIT(call(LEVEL_INIT), testing::ExitedWithCode(1),
                        "^pellvane: [^\n]*/LEVELS/L1.DPC: it is damaged, and the game cannot go on with it: [^\n]*\n"
                        "kx5: stop: level object list beyond the image " +
                            std::string(c.stop));
            continue;
        }
        testing::internal::CaptureStderr();
        call(LEVEL_INIT);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(of("relocate"), std::vector<std::string>{call_line("relocate", {IMAGE + 0x100, FILE_BASE, 0})});
    }
}

// The level's model file lies in the loader's model buffer, which ends at
// 0x74af98: a count whose list reaches past it is no file's, and stops before
// any tree is touched however many entries it names.
TEST_F(WeaponObjects, AListReachingPastTheModelBufferStops)
{
    image = 0x626018;
    const uint32_t fits = (0x74af98 - (0x626018 + 0x44)) / 4;
    level({FILE_BASE + 0x100, FILE_BASE - image}, fits);
    call(LEVEL_INIT);
    EXPECT_EQ(of("relocate"), std::vector<std::string>{call_line("relocate", {image + 0x100, FILE_BASE, 0})});
    level({FILE_BASE + 0x100, FILE_BASE - image}, fits + 1);
    EXPECT_EXIT(call(LEVEL_INIT), testing::ExitedWithCode(4), "kx5: stop: level object list beyond the image 0x0074af9c");
}

TEST_F(WeaponObjects, AssetKindsCreateTheirObjects)
{
    const struct {
        int32_t kind;
        uint32_t table;
        uint32_t count;
        uint32_t draw;
    } cases[] = {{160, cbw::TORNADO, 1, 0},  {249, cbw::MARKER, 1, 1},    {2209, cbw::REMOTES, 2, 0},
                 {2210, cbw::ROLLERS, 10, 0}, {2212, cbw::MINES, 23, 0},  {2217, cbw::SHIELDS, 4, 0},
                 {2325, cbw::STRIKE, 1, 0},  {2214, 0, 0, 0},             {7, 0, 0, 0}};
    // The pool hands out objects with an earlier use's bytes: each field set is written.
    g_fill(OBJECTS, 0xff, 0x200 * pool);
    for (const auto& c : cases) {
        log.lines.clear();
        const uint32_t first = made;
        const uint32_t r = call(ASSET_BIND, {MODEL, uint32_t(c.kind)});
        ASSERT_EQ(made - first, c.count) << c.kind;
        EXPECT_EQ(r, c.count ? OBJECTS + 0x200 * (made - 1) : uint32_t(c.kind)) << c.kind;
        for (uint32_t k = 0; k < c.count; k++) {
            const uint32_t o = OBJECTS + 0x200 * (first + k);
            EXPECT_EQ(g_rd32(c.table + 4 * k), o) << c.kind;
            EXPECT_EQ(g_rd32(o + 348), MODEL) << c.kind;
            EXPECT_EQ(g_rd32(o + 8), c.draw) << c.kind;
        }
        EXPECT_EQ(of("list_add").size(), c.count) << c.kind;
    }
    EXPECT_EQ(g_rd32(cbw::MODEL_2214), MODEL);
    EXPECT_EQ(g_rd32(cbw::ROLLER_MODEL), MODEL);
    const uint32_t roller = g_rd32(cbw::ROLLERS + 36), strike = g_rd32(cbw::STRIKE);
    EXPECT_EQ(g_rd32(roller + 344), 2210u);
    EXPECT_EQ(g_rd16(roller + 252), 40);
    EXPECT_EQ(g_rd32(strike + 344), 2210u);
    EXPECT_EQ(g_rd16(strike + 252), 80);
    // The rolling weapon's and the strike's other fields, over the earlier bytes.
    for (const uint32_t o : {roller, strike}) {
        EXPECT_EQ(g_rd32(o + 12), 1u);
        EXPECT_EQ(g_rd32(o + 244), 1u);
        EXPECT_EQ(g_rd16(o + 248), 0);
        EXPECT_EQ(g_rd16(o + 250), 0);
    }
    EXPECT_EQ(g_rd32(g_rd32(cbw::TORNADO) + 12), 0u);
    // The strike's four corners (0, 40, 0), (0, -40, 0), (-40, 0, 0), (40, 0, 0), whole.
    const int32_t corners[12] = {0, 40, 0, 0, -40, 0, -40, 0, 0, 40, 0, 0};
    for (uint32_t k = 0; k < 12; k++)
        EXPECT_EQ(int32_t(g_rd32(0x4ffe9c + 4 * k)), corners[k]) << k;
    EXPECT_EQ(call(TARGET), g_rd32(cbw::MARKER));
    EXPECT_EQ(call(TARGET_FIELD), MODEL);
}

TEST_F(WeaponObjects, AnEmptyPoolStopsTheCreation)
{
    pool = 5;
    EXPECT_EQ(call(ASSET_BIND, {MODEL, 2212}), OBJECTS + 0x200 * 4);
    EXPECT_EQ(of("alloc").size(), 6u);
    EXPECT_EQ(g_rd32(cbw::MINES + 16), OBJECTS + 0x200 * 4);
    EXPECT_EQ(g_rd32(cbw::MINES + 20), 0u);
    EXPECT_EQ(call(WARPS, {MODEL}), 0u);
    pool = 128;
    EXPECT_EQ(call(WARPS, {MODEL}), OBJECTS + 0x200 * 7);
    for (uint32_t k = 0; k < 3; k++) {
        EXPECT_EQ(g_rd32(cbw::WARP_OBJECTS[k]), OBJECTS + 0x200 * (5 + k));
        EXPECT_EQ(g_rd32(OBJECTS + 0x200 * (5 + k) + 348), MODEL) << "the model is the first word";
    }
}

TEST_F(WeaponObjects, DetachHidesAndResetForgets)
{
    call(ASSET_BIND, {MODEL, 2212});
    const uint32_t slot = cbw::DROP_SLOTS + 28 * 3, held = 0x950000;
    g_wr32(slot + 24, held);
    g_wr32(held + 8, 1);
    g_wr16(slot + 8, 5);
    g_wr8(slot, 1);
    g_wr32(g_rd32(cbw::MINES) + 8, 1);
    call(DETACH);
    const std::string once = kit::guest_bytes(0x4ff800, 0x800);
    EXPECT_EQ(g_rd32(held + 8), 0u);
    EXPECT_EQ(g_rd32(slot + 24), 0u);
    EXPECT_EQ(g_rd16(slot + 8), 0);
    EXPECT_EQ(g_rd32(g_rd32(cbw::MINES) + 8), 0u);
    EXPECT_NE(g_rd32(cbw::MINES), 0u);
    call(DETACH);
    EXPECT_EQ(kit::guest_bytes(0x4ff800, 0x800), once);
    // The 25 slots of 28 bytes end at 0x4ffe18: the bytes after them are not a slot's.
    g_fill(0x4ffe18, 0xa5, 12);
    call(DETACH);
    EXPECT_EQ(kit::guest_bytes(0x4ffe18, 12), std::string(12, char(0xa5)));
    // The four shield entries of 12 bytes forget words +4 and +8 and keep +0.
    for (uint32_t a = 0x4ffac8; a < 0x4ffac8 + 48; a += 4)
        g_wr32(a, 0xffffffff);
    call(RESET);
    EXPECT_EQ(g_rd32(cbw::MINES), 0u);
    EXPECT_EQ(g_rd32(cbw::MARKER), 0u);
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(g_rd32(0x4ffac8 + 12 * k), 0xffffffffu) << k;
        EXPECT_EQ(g_rd32(0x4ffac8 + 12 * k + 4), 0u) << k;
        EXPECT_EQ(g_rd32(0x4ffac8 + 12 * k + 8), 0u) << k;
    }
}

// The reset forgets the held object (+24) of each of the 25 drop slots of 28 bytes, and keeps the word before it.
TEST_F(WeaponObjects, ResetForgetsEachDropSlotsHeldObject)
{
    for (uint32_t k = 0; k < 25; k++) {
        g_wr32(0x4ffb5c + 28 * k + 20, 0x11111111);
        g_wr32(0x4ffb5c + 28 * k + 24, 0x950000);
    }
    call(RESET);
    for (uint32_t k = 0; k < 25; k++) {
        EXPECT_EQ(g_rd32(0x4ffb5c + 28 * k + 24), 0u) << k;
        EXPECT_EQ(g_rd32(0x4ffb5c + 28 * k + 20), 0x11111111u) << k;
    }
}

} // namespace
} // namespace level_objects_test
