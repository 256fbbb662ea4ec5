// The hidden-car and playable-boss hooks: nothing while their settings are
// off, and what each does once its setting is on, on synthetic Scenes, cars
// and boss files; the level's boss model through the model loader's binding.
#include "game/shell/hidden_cars.h"

#include "game/cars/car_record.h"
#include "game/render/models.h"
#include "game/shell/car_select.h"
#include "game/shell/scenes.h"
#include "game/shell/game_setup.h"
#include "game/shell/hooks.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/model.h"
#include "mkgame/pe_builder.h"
#include "mkgame/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_shell();
void rt_bind_formats_model();
void rt_bind_engine_scene();

namespace hidden_cars_test {
namespace {

// The Scene, a choice object's fields, a group node's, a car's and the stats words the hooks divide,
// as the tests write and read them.
constexpr uint32_t QC_SCENE = 0x50fad8, CH_KIND = 0, CH_VALUES = 6, CH_CURRENT = 7, CH_FIRST_VALUE = 16, GN_ID = 4,
                   GN_COUNT = 6, GN_CHILDREN = 8, MN_CHILD_COUNT = 20, MN_FIRST_CHILD = 24, HC_TYPE_ID = 144,
                   HC_BOSS_WORD = 1428, QC_INFO_PICTURES = 0x4e8024, QC_INFO_CAR = 0x4e8021;
constexpr uint32_t QC_SCALED_STATS[] = {62, 66, 68, 70, 72, 74, 78, 80, 212, 214, 216, 220};

using kit::call_line;

constexpr uint32_t SETUP = 0x624ea8, ITEMS = 0x1100000, OBJECTS = 0x1101000, NAME = 0x1102000, CAR = 0x1103000,
                   STATS = CAR + 312, MODEL = 0x1200000;

struct BossCar : kit::guest_process {
    kit::call_log log;
    uint32_t pages = 3; // what the texture registration answers

    BossCar()
    {
        write_data(mkgame::game_image());
        log.stand_in(0x496fd8, "tpc_register");
        log.stand_in(0x4a15d4, "en5_dbscan_hierarchy");
        log.stand_in(0x45afbc, "carsys_human_get");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "tpc_register")
                return pages;
            if (name == "carsys_human_get")
                return w[0] == 1 ? CAR : 0x1104000;
            return 0;
        };
        g_fill(SETUP, 0, 52);
        g_wr8(SETUP + 0, 1);
        g_wr8(SETUP + 1, 2);
        g_wr8(SETUP + 5, 3);
        g_wr8(SETUP + 5 + 1, 14);
        g_wr16(QC_NODE_ID_BASE, 700);
        qol_play_morrowgast(); // the settings read, and their first-run line said, before any test looks
    }
    void boss_on()
    {
        env.set("KX5_PLAY_MORROWGAST", "1");
        settings_reset();
        ASSERT_TRUE(qol_play_morrowgast());
    }

    // The boss's two files in the data folder: a texture container and a
    // model whose first root is a group of three meshes.
    void boss_files()
    {
        mkgame::tpc_page page{0, 4, 4, std::vector<uint8_t>(16, 1), std::vector<uint16_t>(256, 0x1234)};
        data.write("CARSDB/BB.TPC", mkgame::tpc_container({page}));
        data.write("CARSDB/BB.DPC", boss_model().file());
    }
    static mkgame::dpc_builder boss_model()
    {
        mkgame::dpc_builder b{0x200000, 3};
        b.roots = {b.group({b.mesh(0, 0, 0, 50), b.mesh(10, 0, 0, 50), b.mesh(20, 0, 0, 50)})};
        return b;
    }
    // The car select's Scene: items 9006, 9005, 9007 and one of another id in
    // the item list, each with its choice object of 14 values.
    void car_select_scene(std::vector<uint16_t> ids = {9006, 9005, 9007, 9001})
    {
        g_fill(QC_SCENE, 0, 0x200);
        g_wr32(QC_SCENE + 184, uint32_t(ids.size()));
        for (uint32_t k = 0; k < ids.size(); k++) {
            const uint32_t item = ITEMS + 0x100 * k, h = OBJECTS + 0x100 * k;
            g_wr32(QC_SCENE + 188 + 4 * k, item);
            g_wr16(item, ids[k]);
            g_wr32(item + 4, h);
            g_fill(h, 0, 0x100);
            g_wr8(h + CH_KIND, CH_KIND_CHOICE);
            g_wr8(h + CH_VALUES, CH_CARS);
            g_wr8(h + CH_CURRENT, 2);
            for (uint32_t v = 0; v < 14; v++)
                g_wr32(h + CH_FIRST_VALUE + 4 * v, 0x4e0000 + 0x100 * k + v);
        }
        g_write(NAME, "SHELLDB1\\CARSEL", 16);
    }
    uint32_t object_of(uint32_t k) { return g_rd32(ITEMS + 0x100 * k + 4); }
};

// The cars, the Scene's lists, the choice objects, the group node and the
// car fields the hooks reach, pinned whole.
TEST(HiddenCarLayout, TheNumbersWordsAndFieldsWhole)
{
    const choice_object choice{0x1000};
    const model_container box{0x2000};
    const std::pair<int64_t, int64_t> fields[] = {
        {QC_BRINDLEWICK, 12}, {QC_BOSS, 14}, {QC_BOSS_TYPE_ID, 240}, {choice.kind().address(), 0x1000},
        {choice.count().address(), 0x1000 + 6}, {choice.current().address(), 0x1000 + 7},
        {choice.values()[0].address(), 0x1000 + 16}, {choice.values()[14].address(), 0x1000 + 72},
        {choice_object::size, 76}, {CH_KIND_CHOICE, 9}, {CH_CARS, 14}, {CH_CARS_WITH_BOSS, 15}, {CH_BYTES, 72},
        {CH_EXTENDED_BYTES, 76}, {QC_ITEM_IDS[0], 9005}, {QC_ITEM_IDS[1], 9006}, {QC_ITEM_IDS[2], 9007},
        {car_pictures.address(), 0x4e8024}, {car_before_first.address(), 0x4e8021},
        {node_id_base.address(), 0x4e8448}, {GN_BYTES, 64}, {GN_MAX_CHILDREN, 12},
        {box.link_base().address(), 0x2000 + 12}, {box.roots().address(), 0x2000 + 20},
        {QC_LEVEL_NODES, 8}, {QC_LOADED_PATH, 0x9f6920}, {human_car{0x3000}.boss_hook_word().address(), 0x3000 + 1428},
        {QC_BOSS_WORD_FROM, 160}, {QC_BOSS_WORD_TO, 40}, {F_SCAN_NOTHING, 0x452d28},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(BossCar, EveryHookLeavesTheGameAloneWhileItsSettingIsOff)
{
    boss_files();
    car_select_scene();
    g_wr8(SETUP + 31, 8);
    g_wr16(CAR + HC_TYPE_ID, 240);
    g_wr32(CAR + HC_BOSS_WORD, 160);
    g_wr16(STATS + 62, uint16_t(-6));
    const std::string before = kit::guest_bytes(0x1000000, 0x300000) + kit::guest_bytes(SETUP, 52) +
                               kit::guest_bytes(QC_SCENE, 0x200) + kit::guest_bytes(0x9f6c1c, 2);
    testing::internal::CaptureStderr();
    qolc_car_select_enter();
    qolc_scene_loaded(NAME);
    EXPECT_EQ(qolc_info_tim(0x4e0002), 0x4e0002u);
    qolc_level_load(1);
    qolc_model_loaded(MODEL);
    qolc_level_load(0);
    qolc_stats_done(STATS, 240);
    qolc_player_frame(CAR);
    qolc_ending(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(kit::guest_bytes(0x1000000, 0x300000) + kit::guest_bytes(SETUP, 52) +
                  kit::guest_bytes(QC_SCENE, 0x200) + kit::guest_bytes(0x9f6c1c, 2),
              before);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(BossCar, TheHiddenCarsOpenOnEnteringTheCarSelect)
{
    env.set("KX5_UNLOCK_HIDDEN_CARS", "1");
    settings_reset();
    g_wr16(0x9f6c1c, 0);
    qolc_car_select_enter();
    EXPECT_EQ(g_rd8(0x9f6c1c), 1u);
    EXPECT_EQ(g_rd8(0x9f6c1d), 1u);
}

// Only with the boss option off does a loaded save lose its boss car.
TEST_F(BossCar, ASavedBossCarBecomesBrindlewickOnlyWhileTheOptionIsOff)
{
    g_wr8(SETUP + 5, 14);
    qolc_save_loaded();
    EXPECT_EQ(g_rd8(SETUP + 5), 12u);
    boss_on();
    g_wr8(SETUP + 5, 14);
    qolc_save_loaded();
    EXPECT_EQ(g_rd8(SETUP + 5), 14u);
}

TEST_F(BossCar, DuringTheEndingTheBossShowsAsBrindlewickAndComesBackAfter)
{
    boss_on();
    bind({rt_bind_shell});
    log.stand_in_over(0x4751dc, "screenClearScreen");
    log.stand_in(0x495890, "en4_display_flip_n");
    std::vector<uint32_t> during;
    log.answer = [&during](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        if (name == "en4_display_flip_n")
            during = {g_rd8(SETUP + 5), g_rd8(SETUP + 5 + 1)};
        return 0;
    };
    for (uint32_t car = 0; car < 15; car++)
        g_wr32(0x4e81d0 + 12 * car, 0x4e3000 + car);
    rt_frame_push(16);
    const uint32_t words[2] = {0, 0x4780fc};
    EXPECT_EQ(rt_call(0x485290, words, 2), 0x485040u);
    EXPECT_EQ(during, (std::vector<uint32_t>{3, 12}));
    EXPECT_EQ(log.starting("screenClearScreen(0,4e300c)").size(), 1u); // Brindlewick's ending
    EXPECT_EQ(g_rd8(SETUP + 5), 3u);
    EXPECT_EQ(g_rd8(SETUP + 5 + 1), 14u);
}

TEST_F(BossCar, TheBossLevelOfATournamentBecomesABossGameWhenAPlayerDrivesTheBoss)
{
    boss_on();
    const struct {
        uint8_t type, level, car;
        uint8_t boss_game;
    } cases[] = {{1, 8, 14, 1}, {2, 8, 14, 0}, {1, 7, 14, 0}, {1, 8, 13, 0}};
    for (const auto& c : cases) {
        g_wr8(SETUP + 0, c.type);
        g_wr8(SETUP + 31, c.level);
        g_wr8(SETUP + 5 + 1, c.car);
        g_wr8(SETUP + 33, 0);
        qolc_level_load(1);
        qolc_level_load(0);
        EXPECT_EQ(g_rd8(SETUP + 33), c.boss_game) << int(c.type) << " " << int(c.level);
    }
}

TEST_F(BossCar, ABossDriversStatsAreQuarteredAndHisWordCutBack)
{
    boss_on();
    const int16_t values[12] = {-6, 7, 8, -1, 100, 3, -400, 4, 12, -13, 2, 9};
    for (uint32_t k = 0; k < 12; k++)
        g_wr16(STATS + QC_SCALED_STATS[k], uint16_t(values[k]));
    g_wr16(STATS + 64, 40);
    qolc_stats_done(STATS, 239); // not the boss's type
    qolc_stats_done(STATS + 4, 240); // no player's stats block
    // The human slot past the two players is no player's.
    const auto answer = log.answer;
    log.answer = [answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "carsys_human_get" && w[0] == 2 ? 0x1105000 : answer(name, w);
    };
    g_wr16(0x1105000 + 312 + QC_SCALED_STATS[0], 100);
    qolc_stats_done(0x1105000 + 312, 240);
    EXPECT_EQ(g_rd16(0x1105000 + 312 + QC_SCALED_STATS[0]), 100u);
    EXPECT_EQ(int16_t(g_rd16(STATS + 62)), -6);
    qolc_stats_done(STATS, 240);
    for (uint32_t k = 0; k < 12; k++)
        EXPECT_EQ(int16_t(g_rd16(STATS + QC_SCALED_STATS[k])), values[k] / 4) << QC_SCALED_STATS[k];
    EXPECT_EQ(g_rd16(STATS + 64), 40u);

    const struct {
        uint16_t type;
        uint32_t word, after;
    } frames[] = {{240, 160, 40}, {240, 161, 161}, {239, 160, 160}};
    for (const auto& f : frames) {
        g_wr16(CAR + HC_TYPE_ID, f.type);
        g_wr32(CAR + HC_BOSS_WORD, f.word);
        qolc_player_frame(CAR);
        EXPECT_EQ(g_rd32(CAR + HC_BOSS_WORD), f.after) << f.type << " " << f.word;
    }
    qolc_player_frame(0);
}

TEST_F(BossCar, TheCarSelectGetsAFifteenthCarOnceWithTheBossModelAndBrindlewicksPicture)
{
    boss_on();
    boss_files();
    car_select_scene();
    qolc_scene_loaded(NAME);
    uint32_t extended[3];
    for (uint32_t k = 0; k < 3; k++) {
        extended[k] = object_of(k);
        const uint32_t h = OBJECTS + 0x100 * k;
        ASSERT_NE(extended[k], h) << k;
        EXPECT_EQ(kit::guest_bytes(extended[k] + 8, 64), kit::guest_bytes(h + 8, 64)) << k;
        EXPECT_EQ(g_rd8(extended[k] + CH_VALUES), 15u);
        EXPECT_EQ(g_rd8(extended[k] + CH_CURRENT), 2u);
    }
    EXPECT_EQ(object_of(3), OBJECTS + 0x300u); // another id stays as it is
    EXPECT_EQ(g_rd32(extended[0] + 72), 0x4e000cu); // 9006: Brindlewick's value
    EXPECT_EQ(g_rd32(extended[2] + 72), 0x4e020cu);
    // 9005: a group node over the boss model's first root's three children.
    const uint32_t node = g_rd32(extended[1] + 72);
    EXPECT_EQ(g_rd32(node), 0xfe0cu);
    EXPECT_EQ(g_rd16(node + GN_ID), 702u);
    EXPECT_EQ(g_rd16(node + GN_COUNT), 3u);
    const std::vector<std::string> calls = log.lines;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("tpc_register(", 0), 0u);
    EXPECT_EQ(calls[1].rfind("en5_dbscan_hierarchy(", 0), 0u);
    for (uint32_t k = 0; k < 3; k++) {
        const uint32_t child = g_rd32(node + GN_CHILDREN + 4 * k);
        EXPECT_EQ(g_rd8(child + 1), 0xfeu) << "relocated " << k;
    }

    // Loaded again: the objects already hold 15 values and stay as they are.
    qolc_scene_loaded(NAME);
    for (uint32_t k = 0; k < 3; k++)
        EXPECT_EQ(object_of(k), extended[k]);
    EXPECT_EQ(g_rd8(extended[1] + CH_VALUES), 15u);

    // Its info picture: the boss's shows Brindlewick's, and the shown car is the choice's.
    for (uint32_t car = 0; car < 15; car++)
        g_wr32(QC_INFO_PICTURES + 4 * car, 0x4e7000 + car);
    g_wr8(extended[1] + CH_CURRENT, 14); // the 9005 item's object
    EXPECT_EQ(qolc_info_tim(0x4e700e), 0x4e700cu);
    EXPECT_EQ(g_rd8(QC_INFO_CAR), 13u);
    EXPECT_EQ(qolc_info_tim(0x4e7003), 0x4e7003u);
    EXPECT_EQ(qolc_info_tim(0x4e9999), 0x4e9999u);
}

TEST_F(BossCar, AnotherSceneOrAFailedRegistrationLeavesTheCarSelectAlone)
{
    boss_on();
    boss_files();
    car_select_scene();
    g_write(NAME, "SHELLDB1\\CARSELX", 17);
    qolc_scene_loaded(NAME);
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_EQ(object_of(k), OBJECTS + 0x100 * k);
    // The registration refused: the items before 9005 are extended, 9005 and those after not.
    g_write(NAME, "SHELLDB1\\CARSEL", 16);
    pages = uint32_t(-1);
    qolc_scene_loaded(NAME);
    EXPECT_NE(object_of(0), OBJECTS);
    EXPECT_EQ(object_of(1), OBJECTS + 0x100u);
    EXPECT_EQ(object_of(2), OBJECTS + 0x200u);
}

// A boss model whose first root is a group of no children gives the turntable
// no model: the 9005 item keeps its 14 cars, as when the registration fails.
TEST_F(BossCar, ABossModelWhoseFirstRootIsAnEmptyGroupLeavesTheTurntableAlone)
{
    boss_on();
    boss_files();
    mkgame::dpc_builder b{0x200000, 3};
    b.roots = {b.group({})};
    data.write("CARSDB/BB.DPC", b.file());
    car_select_scene();
    qolc_scene_loaded(NAME);
    EXPECT_NE(object_of(0), OBJECTS);
    EXPECT_EQ(object_of(1), OBJECTS + 0x100u);
}

TEST_F(BossCar, MissingBossFilesSayOneClearLineAndKeepFourteenCars)
{
    boss_on();
    car_select_scene({9005, 9006});
    testing::internal::CaptureStderr();
    qolc_scene_loaded(NAME);
    qolc_scene_loaded(NAME);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "pellvane: play_morrowgast: cannot read " + data.path + "/CARSDB/BB.TPC\n");
    EXPECT_EQ(object_of(0), OBJECTS);
    EXPECT_TRUE(log.lines.empty());
}

// The model loader's binding hands the level's boss model to the hook, which
// gathers each root's children under one group node, once per level.
TEST_F(BossCar, TheLevelsBossModelIsGatheredUnderAGroupNodeOncePerLevel)
{
    boss_on();
    bind({rt_bind_formats_model, rt_bind_engine_scene});
    log.stand_in(0x4a15d4, "en5_dbscan_hierarchy");
    log.stand_in(0x4a1ee1, "en2_shutdown_dispatch");
    const std::vector<uint8_t> file = boss_model().file();
    const auto load = [&file](const char* path) {
        g_write(MODEL, file.data(), file.size());
        g_wr32(0xa5eb60, MODEL);
        g_write(QC_LOADED_PATH, path, strlen(path) + 1);
        const uint32_t w[2] = {MODEL, 0};
        rt_call(0x4502b0, w, 2);
    };
    dpc_header h;
    ASSERT_EQ(dpc_read_header(file.data(), file.size(), &h), 0);
    const uint32_t table = MODEL + dpc_reloc(h.roots, h.link_base, 0);

    const struct {
        const char* path;
        bool level, drives;
        bool gathered;
    } cases[] = {{"DATA\\CARSDB\\BB.DPC", true, true, true},  {"DATA\\CARSDB\\CC.DPC", true, true, false},
                 {"DATA\\CARSDB\\BB.DPC", false, true, false}, {"DATA\\CARSDB\\BB.DPC", true, false, false},
                 {"BB.DPC", true, true, true},                 {"B.DPC", true, true, false}};
    for (const auto& c : cases) {
        g_wr8(SETUP + 5 + 1, c.drives ? 14 : 2);
        qolc_level_load(c.level ? 1 : 0);
        load(c.path);
        const uint32_t root = g_rd32(table + 4);
        EXPECT_EQ(g_rd8(root + MN_CHILD_COUNT), c.gathered ? 1u : 3u) << c.path;
        if (c.gathered) {
            const uint32_t node = g_rd32(root + MN_FIRST_CHILD);
            EXPECT_EQ(g_rd32(node), 0xfe0cu);
            EXPECT_EQ(g_rd16(node + GN_COUNT), 3u);
            uint32_t first;
            memcpy(&first, file.data() + boss_model().roots[0] + MN_FIRST_CHILD, 4);
            EXPECT_EQ(g_rd32(node + GN_CHILDREN), dpc_reloc(first, h.link_base, MODEL));
            // A second boss model in the same level stays as it is.
            load(c.path);
            EXPECT_EQ(g_rd8(g_rd32(table + 4) + MN_CHILD_COUNT), 3u) << c.path;
        }
        qolc_level_load(0);
    }
}

} // namespace
} // namespace hidden_cars_test
