// Projectiles through their bindings: fire, flight by the frame rate, hits
// and the fading trail, with the game's callbacks stood in.
#include "game/world/projectile_flight.h"

#include "game/terrain/model_collide.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// The tests fire projectiles through the game's bindings, advance them by the whole-pool update or
// by the single-record routine at 0x414f98, and check the records, their objects and the logged
// calls. The fixture rests the sixteen records, gives them an object and a trail object apiece,
// and answers the collision calls from its own fields. A test therefore chooses what the next
// update strikes by setting those fields after the fire and before the update. A record's life
// ties the phases together: positive while it flies, -1 on impact, then counting down while the
// trail fades.
void rt_bind_weapons();

namespace projectile_launch_test {
namespace {

using namespace proj_fn;
using lines = std::vector<std::string>;
constexpr uint32_t FIRE_HOMING = 0x414458, FIRE_COLORED = 0x4146f8, FIRE_FREEZE = 0x414114, FIRE_GHOST = 0x414328,
                   SPAWN_PLAIN = 0x414000, UPDATE_ALL = 0x415b54, OBJECTS = 0x700000, TRAILS = 0x710000,
                   ARGS = 0x720000, ENTRY = 0x9f7820, TARGET_POINT = 0x730000;

uint32_t call(uint32_t address, std::vector<uint32_t> w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

// The fields car_hit, world_out and world_code decide what the collision calls report, and zero in
// the first two means nothing was struck. They keep their values between updates, so a test that
// goes on after an impact has to set them again.
struct Projectiles : kit::guest_process {
    kit::call_log log;
    int32_t car_hit = 0, world_out = 0;
    int16_t world_code = 0;
    std::vector<int32_t> heights; // of the explosions and ground fires
    Projectiles()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_weapons});
        kit::stand_in(log, {gf::sound_listener_locate, gf::sound_play, gf::sound_stop_instance, gf::math_jitter_pos,
                            gf::game_get_event_type, gf::carsys_object_from_owner, gf::proj_steer,
                            gf::projectile_hit_test, gf::dpc_collide_entry, gf::grp_ground_height, gf::carsys_human_count,
                            gf::carsys_human_object, gf::carsys_human_get});
        // These functions are logged under their own address in hexadecimal, which lets the answer
        // function below turn the name back into an address and compare it with the gf constants.
        for (uint32_t a : std::initializer_list<uint32_t>{gf::weapon_apply_hit, gf::fx_explosion12, gf::fx_explosion24,
                                                          gf::fx_smoke_small, gf::fx_smoke, gf::fx_freeze_burst,
                                                          gf::fx_freeze_glow, gf::ground_fire_spawn, gf::fx_puff}) {
            char name[16];
            snprintf(name, sizeof name, "%x", a);
            log.stand_in_over(a, name);
        }
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            if (a == gf::projectile_hit_test)
                return uint32_t(car_hit);
            if (a == gf::fx_explosion24 || a == gf::ground_fire_spawn || a == gf::fx_explosion12)
                heights.push_back(int32_t(g_rd32(w[0] + 8)));
            // The world test reports in two ways: the hit number goes out through the fourth
            // argument, and the returned entry holds the code. The code word of 3 is there so that
            // a test can recognise it among the hit call's arguments.
            if (a == gf::dpc_collide_entry) {
                g_wr32(w[3], uint32_t(world_out));
                collide_result_record(ENTRY).attribute_a() = world_code;
                collide_result_record(ENTRY).code_word() = 3;
                return ENTRY;
            }
            return 0;
        };
        // A life of 0 or less leaves a record free to be taken, so the first fire after this
        // set-up gets record 0. Objects and trails lie 0x200 apart, which is why the tests reach
        // record n's object at OBJECTS + 0x200 * n.
        for (int i = 0; i < missile_record::count; i++) {
            const missile_record rec = missile_record::at(i);
            rec.slot() = uint8_t(i);
            rec.life() = -15;
            rec.object() = OBJECTS + 0x200 * uint32_t(i);
            rec.trail_object() = TRAILS + 0x200 * uint32_t(i);
        }
        projectile_models.homing() = 0x5000;
        projectile_models.colored() = 0x5001;
        projectile_models.freeze() = 0x5002;
        contrail_frames = SPRITE_STORE + 1184;
        for (uint32_t k = 0; k < 3; k++) {
            g_wr32(ARGS + 4 * k, 0);                          // angles
            g_wr32(ARGS + 16 + 4 * k, 1000 * (k + 1));        // position
        }
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
    }
    static uint32_t fire(uint32_t address, uint32_t owner = 3, uint32_t target = TARGET_POINT)
    {
        return call(address, {owner, target, ARGS, ARGS + 16, 40});
    }
};

TEST_F(Projectiles, AFireTakesTheFirstRestingOrFadingRecordAndNoneWhenSixteenFly)
{
    // Records 3 and 7 are the two free ones. The search goes by position and not by how long a
    // record has rested, so 3 is taken although its trail is still fading, and the next fire gets
    // 7.
    for (int i = 0; i < missile_record::count; i++)
        missile_record::at(i).life() = 1;
    missile_record::at(7).life() = 0;
    missile_record::at(3).life() = -5; // its trail still fading
    missile_record::at(3).zero_byte() = 0x5a;         // left over from the last flight
    EXPECT_EQ(fire(FIRE_HOMING), 3u);
    const missile_record rec = missile_record::at(3);
    const uint32_t o = OBJECTS + 0x200 * 3;
    EXPECT_EQ(rec.kind().get(), 11);
    EXPECT_EQ(rec.life().get(), 50);
    EXPECT_EQ(rec.speed().get(), 150);
    EXPECT_EQ(rec.turn_rate().get(), 50);
    EXPECT_EQ(rec.zero_byte().get(), 0);
    EXPECT_EQ(rec.target().get(), TARGET_POINT);
    EXPECT_EQ(rec.owner().get(), 3);
    EXPECT_EQ(rec.power().get(), 40);
    EXPECT_EQ(g_rd32(o + 348), 0x5000u);
    EXPECT_EQ(g_rd32(o + 8), 1u);
    EXPECT_EQ(rec.launch()[2].get(), 3000);
    EXPECT_EQ(g_rd32(o + 232 + 4), 2000u);
    // The trail restarts at the new launch point, drawn.
    EXPECT_EQ(g_rd32(TRAILS + 0x200 * 3 + 232 + 4), 2000u);
    EXPECT_EQ(g_rd32(TRAILS + 0x200 * 3 + 8), 1u);
    EXPECT_EQ(rec.trail_vertex_count().get(), 18);
    EXPECT_EQ(fire(FIRE_COLORED), 7u);
    EXPECT_EQ(missile_record::at(7).kind().get(), 41);
    EXPECT_EQ(g_rd32(OBJECTS + 0x200 * 7 + 348), 0x5001u);

    // With both free records taken, sixteen projectiles fly. The copy covers the whole pool, 16
    // records of 1212 bytes, so a refused fire that wrote to any record would show.
    std::vector<uint8_t> before(1212 * 16);
    for (size_t b = 0; b < before.size(); b++)
        before[b] = g_rd8(0x4f11dc + uint32_t(b));
    for (uint32_t f : {FIRE_HOMING, FIRE_COLORED, FIRE_GHOST, 0x4142acu})
        EXPECT_EQ(int32_t(fire(f)), -1);
    // The freeze fire answers 0 when the pool is full, where the four above answer -1. Since 0 is
    // also a valid record number, the byte comparison below is what proves the refusal.
    EXPECT_EQ(fire(FIRE_FREEZE), 0u);
    call(SPAWN_PLAIN, {3, ARGS, ARGS + 16, 40});
    for (size_t b = 0; b < before.size(); b++)
        ASSERT_EQ(g_rd8(0x4f11dc + uint32_t(b)), before[b]) << b;
}

TEST_F(Projectiles, KindsSetTheirOwnConstants)
{
    // Owners 49 and 50 lie on either side of a limit: the first gives the freeze shot a turn rate
    // of 15, the second 4.
    fire(FIRE_FREEZE, 49);
    fire(FIRE_FREEZE, 50);
    EXPECT_EQ(missile_record::at(0).turn_rate().get(), 15);
    EXPECT_EQ(missile_record::at(1).turn_rate().get(), 4);
    EXPECT_EQ(missile_record::at(1).kind().get(), 14);
    EXPECT_EQ(missile_record::at(1).speed().get(), 50);
    EXPECT_EQ(g_rd32(OBJECTS + 0x200 + 348), 0x5002u);
    // A ghost without its own model keeps the coloured one.
    EXPECT_EQ(fire(FIRE_GHOST), 2u);
    EXPECT_EQ(missile_record::at(2).kind().get(), 49);
    EXPECT_EQ(missile_record::at(2).life().get(), 80);
    EXPECT_EQ(g_rd32(OBJECTS + 0x400 + 348), 0x5001u);
    // A plain one keeps the six-segment vertex count with one segment, its trail hidden.
    call(SPAWN_PLAIN, {3, ARGS, ARGS + 16, 40});
    const missile_record plain = missile_record::at(3);
    EXPECT_EQ(plain.kind().get(), 43);
    EXPECT_EQ(plain.trail_segments().get(), 1);
    EXPECT_EQ(plain.trail_vertex_count().get(), 18);
    EXPECT_EQ(plain.target().get(), 0u);
    EXPECT_EQ(g_rd32(TRAILS + 0x600 + 8), 0u);
}

TEST_F(Projectiles, ATickMovesTwentyUnitsPerSpeedPointPerSecond)
{
    // Speed 150 makes 20 * 150 = 3000 units a second, so a frame covers 3000 / 60 = 50, 3000 / 30
    // = 100 or 3000 / 50 = 60. With angles of zero and no target the whole movement falls on y.
    struct row {
        int32_t fps, moved;
    } rows[] = {{60, 50}, {30, 100}, {50, 60}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.fps);
        // Freeing record 0 makes the next fire take it again; otherwise the second row would land
        // in record 1 and the checks would read the old flight.
        missile_record::at(0).life() = 0;
        fire(FIRE_HOMING, 3, 0);
        g_wr32(GAME_FPS, uint32_t(r.fps));
        const uint32_t o = OBJECTS + 232;
        call(UPDATE_ALL, {});
        EXPECT_EQ(int32_t(g_rd32(o + 4)) - 2000, r.moved);
        EXPECT_EQ(g_rd32(o), 1000u);
        EXPECT_EQ(g_rd32(o + 8), 3000u);
        EXPECT_EQ(missile_record::at(0).life().get(), 49);
    }
}

TEST_F(Projectiles, AWorldImpactReleasesTheRecordAndItsTrailFadesOut)
{
    fire(FIRE_HOMING, 3, 0);
    world_out = 9;
    world_code = 5;
    log.lines.clear();
    call(UPDATE_ALL, {});
    const missile_record rec = missile_record::at(0);
    EXPECT_EQ(rec.life().get(), -1);
    EXPECT_EQ(g_rd32(OBJECTS + 8), 0u);
    const lines hits = log.starting("415d1c");
    ASSERT_EQ(hits.size(), 1u);
    // The log is hexadecimal, so 28 is the power of 40. Before it stand the world hit 9, the code
    // 5 and the entry's code word 3. That 3 is not the owner, for a car hit by the same owner logs
    // 0 there.
    EXPECT_EQ(hits[0].substr(0, 16), "415d1c(9,5,3,28,");
    EXPECT_EQ(log.starting("4508f4").size(), 1u);
    EXPECT_EQ(log.starting("46f934"), lines{kit::call_line("46f934", {11, 1})});
    // Eleven more frames of fading trail, then the trail is hidden and the record rests.
    world_out = 0;
    // Life goes from -1 to -12 over these eleven updates with the trail still drawn. The twelfth
    // hides the trail and leaves life at -12, so a resting record does not count down any further.
    for (int frame = 0; frame < 11; frame++) {
        call(UPDATE_ALL, {});
        EXPECT_EQ(g_rd32(TRAILS + 8), 1u) << frame;
    }
    EXPECT_EQ(rec.life().get(), -12);
    call(UPDATE_ALL, {});
    EXPECT_EQ(g_rd32(TRAILS + 8), 0u);
    EXPECT_EQ(rec.life().get(), -12);
}

TEST_F(Projectiles, ItsOwnCarIsFlownThroughAndTheWorldStillTested)
{
    fire(FIRE_HOMING, 3, 0);
    // The hit number equals the owner given to the fire, so the car test's result is dropped. The
    // update must still go on to the world test, seen here as the single 48df8c call, or a
    // projectile leaving its own car could pass through a wall.
    car_hit = 3;
    log.lines.clear();
    call(UPDATE_ALL, {});
    EXPECT_EQ(missile_record::at(0).life().get(), 49);
    EXPECT_EQ(log.starting("48df8c").size(), 1u);
    EXPECT_EQ(log.starting("4126b4").size(), 2u);
    EXPECT_TRUE(log.starting("415d1c").empty());
    // Another car is struck.
    car_hit = 7;
    call(UPDATE_ALL, {});
    EXPECT_EQ(missile_record::at(0).life().get(), -1);
    ASSERT_EQ(log.starting("415d1c").size(), 1u);
    EXPECT_EQ(log.starting("415d1c")[0].substr(0, 16), "415d1c(7,0,0,28,");
}

TEST_F(Projectiles, TheImpactEffectsFollowTheKindAndWhatWasStruck)
{
    // A row fires an ordinary homing shot, then overwrites its kind, power and life, so the impact
    // code is reached without the constants of the kind's own fire. Negative power silences the
    // effects, yet the hit is still applied and the record released.
    struct row {
        const char* name;
        int16_t kind, power;
        int32_t car, world;
        uint16_t life;
        lines effects;
    } rows[] = {
        {"homing on a car", 11, 40, 7, 0, 50, {"4508f4", "451058"}},
        {"homing on the world", 11, 40, 0, 9, 50, {"4508f4"}},
        {"freeze on a car", 14, 40, 7, 0, 50, {"4b8010", "46f8b0", "450c08"}},
        {"freeze on the world", 14, 40, 0, 9, 50, {"4b8010", "46f8b0", "450c08", "4512f8"}},
        {"negative power on a car", 11, -5, 7, 0, 50, {}},
        {"kind 15 running out", 15, 40, 0, 0, 1, {"4508f4", "450a10", "44a4cc"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        missile_record::at(0).life() = 0;
        fire(FIRE_HOMING, 3, 0);
        const missile_record rec = missile_record::at(0);
        rec.kind() = r.kind;
        rec.power() = r.power;
        rec.life() = r.life;
        car_hit = r.car;
        world_out = r.world;
        log.lines.clear();
        heights.clear();
        call(0x414f98, {rec.address()});
        lines effects;
        for (const std::string& l : log.lines) {
            const std::string name = l.substr(0, l.find('('));
            if (name != "4126b4" && name != "48df8c" && name != "415d1c" && name != "46f934")
                effects.push_back(name);
        }
        EXPECT_EQ(effects, r.effects);
        EXPECT_EQ(rec.life().get(), -1);
        // A life of 1 runs out in this update. The projectile then ends with its effects but
        // without a hit call, since nothing was struck.
        EXPECT_EQ(log.starting("415d1c").size(), r.life > 1 ? 1u : 0u);
    }
    // The expired kind 15 explodes 120 above its position and burns where it is.
    const int32_t z = int32_t(g_rd32(OBJECTS + 232 + 8));
    // The list was cleared for every row, so it holds the last row's three heights in call order:
    // 4508f4 at z, 450a10 at z + 120 and 44a4cc at z.
    EXPECT_EQ(heights, (std::vector<int32_t>{z, z + 120, z}));
}

// What the world entry's code (+10) decides: kind 15 goes to the ground on codes 500..520 but 508 and burns
// unless the code is 3005 or 508; minus the owner id flies on; kind 51 flies on only past its own way-back
// object, else it strikes as the world (hit 9). The steering call (4147c8) is left out of the effects.
TEST_F(Projectiles, TheWorldEntrysCodeDecidesGroundFireAndPassage)
{
    constexpr uint32_t BACK = 0x740000;
    // In the kind 15 rows 42c2d4 marks the drop to the ground and 44a4cc the fire. Codes 499 and
    // 521 lie just outside the ground range and burn without the drop, 508 has neither, and 3005
    // loses the fire alone. For owner 3 a code of -3 is its own object, so life merely falls from
    // 50 to 49, while -4 belongs to another owner and is struck.
    struct row {
        const char* name;
        int16_t kind, code;
        bool target_is_back; // kind 51 only: the target's x is the way-back object's x
        int16_t life;
        lines effects;
    } rows[] = {
        {"kind 15 on code 500", 15, 500, false, -1, {"4508f4", "42c2d4", "450a10", "45109c", "44a4cc"}},
        {"kind 15 on code 510", 15, 510, false, -1, {"4508f4", "42c2d4", "450a10", "45109c", "44a4cc"}},
        {"kind 15 on code 520", 15, 520, false, -1, {"4508f4", "42c2d4", "450a10", "45109c", "44a4cc"}},
        {"kind 15 on code 508", 15, 508, false, -1, {"4508f4", "450a10", "45109c"}},
        {"kind 15 on code 499", 15, 499, false, -1, {"4508f4", "450a10", "45109c", "44a4cc"}},
        {"kind 15 on code 521", 15, 521, false, -1, {"4508f4", "450a10", "45109c", "44a4cc"}},
        {"kind 15 on code 3005", 15, 3005, false, -1, {"4508f4", "450a10", "45109c"}},
        {"its own object's code", 11, -3, false, 49, {}},
        {"another owner's object's code", 11, -4, false, -1, {"4508f4"}},
        {"kind 51 short of its way back", 51, 5, false, -1, {"4508f4"}},
        {"kind 51 at its way back", 51, 5, true, 49, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        missile_record::at(0).life() = 0;
        fire(FIRE_HOMING, 3, 0);
        const missile_record rec = missile_record::at(0);
        rec.kind() = r.kind;
        if (r.kind == 51) {
            // The routine is told that the shot is on its way back by the target's x matching the
            // x at +232 of the return object. A difference of one, 78 against 77, is enough to
            // make it strike.
            g_wr32(BACK + 232, 77);
            g_wr32(TARGET_POINT, r.target_is_back ? 77 : 78);
            g_wr32(TARGET_POINT + 4, 5);
            rec.return_object() = BACK;
            rec.target() = TARGET_POINT;
        }
        car_hit = 0;
        world_out = 9;
        world_code = r.code;
        log.lines.clear();
        call(0x414f98, {rec.address()});
        lines effects;
        for (const std::string& l : log.lines) {
            const std::string name = l.substr(0, l.find('('));
            if (name != "4126b4" && name != "48df8c" && name != "415d1c" && name != "46f934" && name != "4147c8")
                effects.push_back(name);
        }
        EXPECT_EQ(effects, r.effects);
        EXPECT_EQ(rec.life().get(), r.life);
    }
}

// The freeze shot's impact sound: locate mode 0 and the listener's pan, or mode -1 and pan 0 with the camera
// variant word (0x520e90) set; sound 8 at the listener volume, priority 75.
TEST_F(Projectiles, TheFreezeImpactSoundByTheCameraVariant)
{
    g_wr32(0xc8500c, 1234);
    g_wr32(0xc85058, 56);
    for (uint32_t variant : {0u, 1u}) {
        SCOPED_TRACE(variant);
        g_wr32(0x520e90, variant);
        missile_record::at(0).life() = 0;
        fire(FIRE_FREEZE, 3, 0);
        car_hit = 7;
        world_out = 0;
        log.lines.clear();
        call(0x414f98, {missile_record::at(0).address()});
        const lines locate = log.starting("4b8010");
        ASSERT_EQ(locate.size(), 1u);
        // Cutting at the first comma drops the position argument and leaves the mode, where
        // ffffffff is -1 as the log prints it.
        EXPECT_EQ(locate[0].substr(locate[0].find(',')), variant ? ",ffffffff)" : ",0)");
        EXPECT_EQ(log.starting("46f8b0"), lines{kit::call_line("46f8b0", {8, 1234, variant ? 0u : 56u, 75})});
    }
}

// The object set-up builds the whole matrix; the trail start writes the first index words into all six
// segments (three polygons of 48 bytes per 144-byte segment from +348, indexes at +4) and puts every vertex of
// rings 0..6 (+72, 8 bytes each) at (0, -200, 0) turned by the matrix; a step joins the old head ring to the new.
TEST_F(Projectiles, TheTrailStartsBehindTheProjectileAndStepsItsQuads)
{
    const missile_record rec = missile_record::at(0);
    const uint32_t o = OBJECTS;
    const auto indexes = [&](uint32_t seg, uint32_t j) {
        std::array<int16_t, 4> v{};
        for (uint32_t k = 0; k < 4; k++)
            v[k] = int16_t(rec.trail_polygon_at(int(seg), int(j)).vertex_indexes()[k].get());
        return v;
    };
    // The marker value fills the 21 vertices, the polygons of six segments and the nine matrix
    // words beforehand, so a word the set-up or the trail start fails to write cannot pass as a
    // correct zero.
    for (uint32_t a = rec.trail_vertex_at(0).address(); a < rec.trail_vertex_at(21).address(); a += 4)
        g_wr32(a, 0x55555555);
    for (uint32_t a = rec.trail_polygon_at(0, 0).address(); a < rec.trail_polygon_at(6, 0).address(); a += 4)
        g_wr32(a, 0x55555555);
    for (uint32_t k = 0; k < 9; k++)
        g_wr32(o + 176 + 4 * k, 0x55555555);
    rec.kind() = 11;
    call(0x413e90, {rec.address(), ARGS, ARGS + 16});
    for (uint32_t k = 0; k < 9; k++)
        EXPECT_EQ(int32_t(g_rd32(o + 176 + 4 * k)), k % 4 == 0 ? 4096 : 0) << k;
    call(0x41354c, {0});
    for (uint32_t seg = 0; seg < 6; seg++) {
        // Every quad repeats its two corners, 1, 1, 0, 0 for the first, so it has no area. The
        // trail therefore starts invisible and gains its shape as later steps replace the indexes.
        EXPECT_EQ(indexes(seg, 0), (std::array<int16_t, 4>{1, 1, 0, 0})) << seg;
        EXPECT_EQ(indexes(seg, 1), (std::array<int16_t, 4>{2, 2, 1, 1})) << seg;
        EXPECT_EQ(indexes(seg, 2), (std::array<int16_t, 4>{0, 0, 2, 2})) << seg;
    }
    for (uint32_t v = 0; v < 21; v++) {
        const trail_vertex t = rec.trail_vertex_at(int(v));
        EXPECT_EQ(t.xyz()[0].get(), 0) << v;
        EXPECT_EQ(t.xyz()[1].get(), -200) << v;
        EXPECT_EQ(t.xyz()[2].get(), 0) << v;
    }
    EXPECT_EQ(g_rd32(TRAILS + 232), 1000u);
    EXPECT_EQ(g_rd32(TRAILS + 8), 1u);
    // Ring h owns vertices 3h to 3h + 2. With head 2 the new ring is 3, so segment 1 joins
    // vertices 6, 7, 8 to 9, 10, 11. With head 6 the next ring wraps to 0, and newest 5 wraps to
    // segment 0, joining 18, 19, 20 to 0, 1, 2. Seven rings are needed because six segments have
    // seven ends.
    struct row {
        uint8_t head, newest;
        uint32_t seg;
        std::array<int16_t, 4> q[3];
    } rows[] = {
        {2, 0, 1, {{9, 6, 7, 10}, {10, 7, 8, 11}, {11, 8, 6, 9}}},
        {6, 5, 0, {{0, 18, 19, 1}, {1, 19, 20, 2}, {2, 20, 18, 0}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.head));
        rec.trail_head() = r.head;
        rec.trail_newest() = r.newest;
        // A countdown of 1 runs out in this call, which triggers the step, and it is then set back
        // to 2.
        rec.trail_countdown() = 1;
        call(0x413a44, {rec.address()});
        for (uint32_t j = 0; j < 3; j++)
            EXPECT_EQ(indexes(r.seg, j), r.q[j]) << j;
        EXPECT_EQ(rec.trail_countdown().get(), 2);
    }
}

TEST_F(Projectiles, TheTrailShowsLaterContrailFramesTowardsItsTail)
{
    for (uint32_t f = 0; f < 8; f++) {
        const sprite_rect r = sprite_frame(SPRITE_STORE + 1184, int(f));
        r.u() = uint8_t(10 * f);
        r.v() = 1;
        r.width() = 8;
        r.height() = 4;
        r.page() = uint16_t(100 + f);
    }
    fire(FIRE_HOMING, 3, 0);
    const missile_record rec = missile_record::at(0);
    rec.trail_newest() = 2;
    call(0x4136d4, {rec.address()});
    // Eight frames are spread over six segments, as i * 8 / 6 rounded to the nearest: segment 2
    // gives 2.67 and so frame 3, segment 5 gives 6.67 and so frame 7. Frames 2 and 6 are passed
    // over.
    const uint32_t frames[6] = {0, 1, 3, 4, 5, 7};
    for (uint32_t i = 0; i < 6; i++) {
        // Age runs backwards round the ring of segments. From newest 2 the order is 2, 1, 0, 5, 4,
        // 3, and adding 6 keeps the remainder from going negative.
        const uint32_t seg = (2 + 6 - i) % 6;
        for (uint32_t j = 0; j < 3; j++) {
            const trail_polygon p = rec.trail_polygon_at(int(seg), int(j));
            EXPECT_EQ(p.texture_uv()[0].get(), int32_t(10 * frames[i] + 8)) << i;
            EXPECT_EQ(p.texture_uv()[7].get(), 5); // the last corner: v + h
            EXPECT_EQ(p.texture_page().get(), 100 + frames[i]) << i;
            EXPECT_EQ(p.page_high().get(), 0);
        }
    }
}

TEST_F(Projectiles, TheBossShotPuffsWhileItsTrailFadesAndTheReturningKindTurnsBack)
{
    EXPECT_EQ(fire(0x4142ac), 0u);
    const missile_record boss = missile_record::at(0);
    EXPECT_EQ(boss.life().get(), 250);
    // At -3 the shot is over and its trail is fading. This update takes life to -4 and still makes
    // two puffs, after two jitter calls of up to 1365 on the three axes.
    boss.life() = -3;
    log.lines.clear();
    call(0x414f98, {boss.address()});
    EXPECT_EQ(boss.life().get(), -4);
    const std::string jitter = kit::call_line("44a40c", {OBJECTS + 232, 1365, 1365, 1365});
    EXPECT_EQ(log.starting("44a40c"), (lines{jitter, jitter}));
    EXPECT_EQ(log.starting("4507a0").size(), 2u);

    constexpr uint32_t BACK = 0x740000;
    // A positive life keeps record 0 occupied, so the homing shot below goes to record 1.
    boss.life() = 100;
    EXPECT_EQ(fire(FIRE_HOMING, 3, 0), 1u);
    const missile_record rec = missile_record::at(1);
    const uint32_t o = OBJECTS + 0x200;
    rec.kind() = 51;
    rec.return_object() = BACK;
    // The range is measured from the launch point, whose y is 2000. At 2407 units the shot keeps
    // its empty target; at 2408 it takes the return object's position as its target and its power
    // rises from 40 to 160. The position is written again before the second call because the first
    // one moved the shot.
    g_wr32(o + 232 + 4, 2000 + 2407);
    call(0x414f98, {rec.address()});
    EXPECT_EQ(rec.target().get(), 0u) << "not yet past its range";
    g_wr32(o + 232 + 4, 2000 + 2408);
    call(0x414f98, {rec.address()});
    EXPECT_EQ(rec.target().get(), BACK + 232);
    EXPECT_EQ(rec.turn_rate().get(), 30);
    EXPECT_EQ(rec.power().get(), 160);
    EXPECT_EQ(rec.speed().get(), 55); // turned back at 50, then sped up
}

} // namespace
} // namespace projectile_launch_test
