#include "game/combat/car_spin.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/rand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_gameplay2();

namespace car_spin_test {
namespace
{

constexpr uint32_t SPIN_HIT = 0x421920, SPIN_OUT = 0x431488, SHAKE = 0x420be8, SWAY = 0x420e48;
constexpr uint32_t HUMAN = 0x5030a8, AI = 0x50760c, OBJECT = 0x600000;

// Where each car's blocks lie: control bytes, stats, probes, motion, shake.
struct blocks {
    uint32_t car, cb, s, p, m, k;
};
constexpr blocks H{HUMAN, HUMAN + 154, HUMAN + 312, HUMAN + 1420, HUMAN + 1732, HUMAN + 264};
constexpr blocks A{AI, AI + 104, AI + 1260, AI + 1488, AI + 1800, AI + 152};

int16_t r16(uint32_t a) { return int16_t(g_rd16(a)); }
int32_t r32(uint32_t a) { return int32_t(g_rd32(a)); }

// Spins, shakes and sway through their bindings on synthetic car records.
struct Spins : kit::guest_process {
    kit::call_log log;
    uint32_t event = 0;
    bool no_record = false;

    Spins()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay2});
        for (auto [a, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
                 {0x474508, "game_get_event_type"}, {0x45b0b8, "carsys_object_from_owner"},
                 {0x45b0ec, "carsys_find_by_object"}, {0x45afbc, "carsys_human_get"}, {0x45b080, "carsys_ai_get"},
                 {0x4516bc, "fx_impact_debris"}, {0x451014, "fx_smoke_a2"}, {0x4512b4, "fx_smoke_c3"},
                 {0x451274, "fx_smoke_c2"}})
            log.stand_in(a, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "game_get_event_type")
                return event;
            if (name == "carsys_object_from_owner")
                return w[0] == 7 ? OBJECT : 0;
            if (name == "carsys_find_by_object") {
                g_wr8(w[1], 0);
                g_wr32(w[2], 0);
                return 1;
            }
            if (name == "carsys_ai_get")
                return no_record ? 0 : AI;
            if (name == "fx_impact_debris" || name.rfind("fx_smoke", 0) == 0) {
                std::string& line = log.lines.back();
                const uint32_t p = name == "fx_impact_debris" ? w[1] : w[0];
                line += "@" + std::to_string(r32(p)) + "," + std::to_string(r32(p + 4)) + "," +
                        std::to_string(r32(p + 8));
            }
            return 0;
        };
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        for (const blocks& c : {H, A}) {
            g_wr16(c.s + 98, 40);  // kick
            g_wr16(c.s + 112, 30); // swing of kind 10
            g_wr16(c.m + 10, 100); // speed
        }
    }

    void spin(const blocks& c, int kind, int extra = 0)
    {
        const uint32_t w[4] = {c.car, c.car == HUMAN, uint32_t(kind), uint32_t(extra)};
        rt_call(SPIN_HIT, w, 4);
    }
    void shake(const blocks& c, int kind, int mode, int cycles)
    {
        const uint32_t w[5] = {c.car, uint32_t(kind), uint32_t(mode), uint32_t(cycles), c.car == HUMAN};
        rt_call(SHAKE, w, 5);
    }
    void sway(const blocks& c)
    {
        const uint32_t w[2] = {c.car, c.car == HUMAN};
        rt_call(SWAY, w, 2);
    }
    static std::vector<uint8_t> bytes(const blocks& c)
    {
        const auto s = g_span(c.car, 2200);
        return {s.begin(), s.end()};
    }
};

struct kick_case {
    int low3;
    uint32_t probe_a;
    int16_t delta_a;
    uint32_t probe_b;
    int16_t delta_b;
    int32_t heading;
    int16_t speed;
    int32_t spin;
};

class Kick : public Spins, public testing::WithParamInterface<kick_case>
{
};

// A plain spin kicks the probes, heading, speed and spin word by the draw's low bits.
TEST_P(Kick, ByTheDrawsLowBits)
{
    const kick_case& k = GetParam();
    const uint32_t s = kit::seed_for(8, k.low3);
    spin(H, 0);
    EXPECT_EQ(kit::draws_since(s), 1);
    for (uint32_t p : {42u, 114u, 186u, 258u}) {
        const int16_t want = p == k.probe_a ? k.delta_a : p == k.probe_b ? k.delta_b : 0;
        EXPECT_EQ(r16(H.p + p), want) << "P +" << p;
    }
    EXPECT_EQ(r32(H.m + 64), k.heading);
    EXPECT_EQ(r16(H.m + 10), k.speed);
    EXPECT_EQ(r32(H.m + 296), k.spin);
    EXPECT_EQ(g_rd8(H.cb + 11), 1);
    EXPECT_EQ(g_rd8(H.cb + 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Kick,
                         testing::Values(kick_case{0, 42, -6, 0, 0, -512, 75, -40},
                                         kick_case{1, 258, -5, 186, -6, -341, 50, -10},
                                         kick_case{2, 114, -7, 0, 0, 512, 75, 40},
                                         kick_case{3, 114, -7, 258, -4, 1024, 50, 80},
                                         kick_case{4, 258, -9, 0, 0, 1536, 75, 40},
                                         kick_case{5, 258, -5, 186, -7, 341, 100, 10},
                                         kick_case{6, 186, -6, 0, 0, -1536, 75, -40},
                                         kick_case{7, 42, -6, 0, 0, -512, 75, -40}));

TEST_F(Spins, TheExtraByteKeepsHeadingAndSpeed)
{
    kit::seed_for(8, 3);
    spin(H, 0, 1);
    EXPECT_EQ(r16(H.p + 114), -7);
    EXPECT_EQ(r32(H.m + 64), 0);
    EXPECT_EQ(r16(H.m + 10), 100);
}

// Kinds 5, 7, 12 and 13 roll the car over: no heading, speed or spin word.
TEST_F(Spins, RollingKindsNeverTurn)
{
    for (int kind : {5, 7, 12, 13}) {
        g_fill(HUMAN, 0, 2200);
        g_wr16(H.m + 10, 100);
        spin(H, kind);
        EXPECT_EQ(r32(H.m + 64), 0) << kind;
        EXPECT_EQ(r16(H.m + 10), 100) << kind;
        EXPECT_EQ(r32(H.m + 296), 0) << kind;
        // Forward speed: every change is -1; both rolled probes took at least one.
        EXPECT_LE(r16(H.p + 186) + r16(H.p + 258), -3) << kind;
    }
}

// The roll's forward change is +1 each only for a car going backwards; at speed 0 it is -1 each.
TEST_F(Spins, ARollKicksForwardOnlyAtANegativeSpeed)
{
    for (int16_t speed : {int16_t(-1), int16_t(0)}) {
        g_fill(HUMAN, 0, 2200);
        g_wr16(H.m + 10, uint16_t(speed));
        spin(H, 5);
        if (speed < 0)
            EXPECT_GE(r16(H.p + 186) + r16(H.p + 258), 3);
        else
            EXPECT_LE(r16(H.p + 186) + r16(H.p + 258), -3);
    }
}

// The spin's size by kind and frame length: ticks 1, 2 and 5, weight 0 and 100.
TEST_F(Spins, SizeByTicksAndWeight)
{
    struct row {
        int ticks, weight, kind, size;
    } rows[] = {{1, 0, 0, 288},   {2, 0, 0, 288},  {5, 0, 0, 285},  {1, 100, 0, 96}, {5, 100, 0, 95},
                {1, 50, 0, 144},  {1, 0, 1, 48},   {1, 0, 4, 96},   {1, 0, 5, 576},  {1, 0, 11, 192},
                {1, 0, 12, 576},  {5, 0, 13, 427}, {1, 0, 7, 298},  {5, 0, 7, 296},  {1, 0, 10, 144},
                // a frame length of 0 gives no remainder step
                {0, 0, 0, 288},   {0, 0, 7, 298}};
    for (const row& r : rows) {
        g_fill(HUMAN, 0, 2200);
        g_wr16(GAME_TICKS60, uint16_t(r.ticks));
        g_wr16(H.s + 122, int16_t(r.weight));
        spin(H, r.kind);
        for (uint32_t k = 0; k < 4; k++)
            EXPECT_EQ(r16(H.p + 44 + 72 * k), r.size) << "ticks " << r.ticks << " kind " << r.kind;
        EXPECT_EQ(g_rd8(H.cb + 39), r.kind == 5 || r.kind == 7) << r.kind;
    }
}

TEST_F(Spins, KindTenTurnsByTheFramesParity)
{
    for (uint32_t frame : {7u, 8u}) {
        g_fill(AI, 0, 2176);
        g_wr16(A.s + 112, 30);
        g_wr32(GAME_FRAME_COUNT, frame);
        spin(A, 10);
        const int16_t turn = r16(A.m + 0);
        if (frame & 1) {
            EXPECT_GE(turn, 30);
            EXPECT_LT(turn, 60);
        } else {
            EXPECT_LE(turn, -30);
            EXPECT_GT(turn, -60);
        }
    }
    // A swing of 0 takes no remainder: the turn is 0 either way.
    g_fill(AI, 0, 2176);
    spin(A, 10);
    EXPECT_EQ(r16(A.m + 0), 0);
}

// The probes copy their fields, those not yet spinning take the rest.
TEST_F(Spins, LoadsTheProbes)
{
    for (uint32_t k = 0; k < 4; k++) {
        g_wr32(H.p + 92 + 72 * k, 1000 + k);
        g_wr16(H.p + 34 + 72 * k, int16_t(50 + k));
    }
    g_wr8(H.p + 72 + 24, 1); // probe 1 already spinning
    spin(H, 0);
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t p = H.p + 72 * k;
        EXPECT_EQ(r32(p + 66), int32_t(1000 + k));
        EXPECT_EQ(g_rd8(p + 24), 1);
        EXPECT_EQ(g_rd8(p + 25), 1);
        EXPECT_EQ(g_rd8(p + 27), 1);
        EXPECT_EQ(r16(p + 36), k == 1 ? 0 : 50 + int(k));
        EXPECT_EQ(r16(p + 46), k == 1 ? 0 : 1001 + int(k));
    }
}

// The spin word by kind, and a computer car that clears it and in events 5 and 6 its velocity.
TEST_F(Spins, SpinWordByKindAndCar)
{
    struct row {
        int kind;
        int32_t spin; // the draw's low bits are 3 (twice the kick 40)
    } rows[] = {{0, 80}, {1, 40}, {2, 160}, {3, 160}, {4, 26}, {11, 0}};
    for (const row& r : rows) {
        g_fill(HUMAN, 0, 2200);
        g_wr16(H.s + 98, 40);
        kit::seed_for(8, 3);
        spin(H, r.kind);
        EXPECT_EQ(r32(H.m + 296), r.spin) << r.kind;
    }
    for (uint32_t ev : {4u, 5u, 6u}) {
        g_fill(AI, 0, 2176);
        g_wr16(A.s + 98, 40);
        g_wr32(A.m + 8, 0x1234);
        event = ev;
        spin(A, 0);
        EXPECT_EQ(r32(A.m + 296), 0);
        EXPECT_EQ(g_rd8(A.cb + 1), 0);
        EXPECT_EQ(g_rd8(A.cb + 11), 1);
        EXPECT_EQ(r32(A.m + 8), ev == 4 ? 0x1234 : 0) << ev;
    }
}

// While spinning a hit changes nothing, but a human car with the stats flag
// tumbles once more.
TEST_F(Spins, ASpinningCarIsLeftAloneButForOneRenewedTumble)
{
    g_wr8(A.cb + 11, 1);
    g_wr8(H.cb + 11, 1);
    g_wr8(H.cb + 39, 1);
    for (const blocks* c : {&A, &H}) {
        const std::vector<uint8_t> before = bytes(*c);
        kx5_srand(5);
        spin(*c, 0);
        spin(*c, 7); // the human car's stats flag is 0
        EXPECT_EQ(bytes(*c), before);
        EXPECT_EQ(kit::draws_since(5), 0);
    }
    g_wr16(H.s + 60, 1);
    g_wr16(H.p + 42, 9);
    spin(H, 7);
    EXPECT_EQ(g_rd8(H.cb + 40), 1);
    EXPECT_EQ(g_rd8(H.cb + 11), 1);
    EXPECT_EQ(r16(H.p + 44), 298);
    EXPECT_LE(r16(H.p + 42), 1); // cleared, then perhaps rolled by one
    const std::vector<uint8_t> after = bytes(H);
    spin(H, 7);
    EXPECT_EQ(bytes(H), after);
}

TEST_F(Spins, SpinOutSpinsItsOwnersCarAndScattersDebris)
{
    g_wr32(A.m + 32, 1000);
    g_wr32(A.m + 36, 2000);
    g_wr32(A.m + 40, 10); // low: the height is held at 1
    g_wr16(A.p + 46, 5);
    g_wr16(A.p + 50, 3);
    kx5_srand(77);
    const int dx = kx5_rand() & 63, dz = kx5_rand() & 63;
    kx5_rand();
    const int count = kx5_rand() & 3, smoke = kx5_rand() & 15;
    kx5_srand(77);
    const uint32_t none[3] = {8, 4, 1};
    rt_call(SPIN_OUT, none, 3);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"carsys_object_from_owner(8)"}));
    log.lines.clear();
    g_wr8(A.cb + 11, 1); // the spin itself changes nothing
    const uint32_t w[3] = {7, 4, 1};
    rt_call(SPIN_OUT, w, 3);
    const std::string at = "@" + std::to_string(1000 + dx - 32) + "," + std::to_string(2000 + dz - 32) + ",1";
    const char* smokes[] = {"fx_smoke_a2(", "fx_smoke_c3(", "fx_smoke_c2("};
    ASSERT_EQ(log.lines.size(), smoke <= 5 ? 5u : 4u);
    EXPECT_EQ(log.lines[0], "carsys_object_from_owner(7)");
    EXPECT_EQ(log.lines[1].rfind("carsys_find_by_object(600000,", 0), 0u);
    EXPECT_EQ(log.lines[2], "carsys_ai_get(0)");
    EXPECT_EQ(log.lines[3].rfind("fx_impact_debris(" + std::to_string(count) + ",", 0), 0u) << log.lines[3];
    EXPECT_EQ(log.lines[3].substr(log.lines[3].find('@')), at);
    if (smoke <= 5) {
        EXPECT_EQ(log.lines[4].rfind(smokes[std::min(smoke, 2)], 0), 0u) << log.lines[4];
        EXPECT_EQ(log.lines[4].substr(log.lines[4].find('@')), at);
    }
    EXPECT_EQ(r16(A.p + 46), 8);
    EXPECT_EQ(kit::draws_since(77), 5);
    // An index with no record behind it: nothing drawn, nothing called after the look-up.
    no_record = true;
    log.lines.clear();
    kx5_srand(77);
    rt_call(SPIN_OUT, w, 3);
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(kit::draws_since(77), 0);
    // A car high up: the debris point reaches the effect with every byte of its height.
    no_record = false;
    g_wr32(A.m + 40, 0x12345678);
    kx5_srand(77);
    kx5_rand();
    kx5_rand();
    const int dy = kx5_rand() & 31;
    kx5_srand(77);
    log.lines.clear();
    rt_call(SPIN_OUT, w, 3);
    ASSERT_GE(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[3].substr(log.lines[3].rfind(',') + 1), std::to_string(0x12345678 - 32 - dy));
}

struct shake_case {
    int kind, mode;
    int16_t amplitude_a, amplitude_b; // magnitudes
};

class Shake : public Spins, public testing::WithParamInterface<shake_case>
{
};

TEST_P(Shake, AmplitudesByKindAndMode)
{
    const shake_case& c = GetParam();
    shake(H, c.kind, c.mode, 0);
    const uint32_t k = H.k;
    EXPECT_EQ(g_rd8(k + 0), c.kind);
    EXPECT_EQ(g_rd8(k + 1), c.kind);
    EXPECT_EQ(g_rd8(k + 2), c.mode);
    EXPECT_LE(r16(k + 4), 3);
    EXPECT_GE(r16(k + 4), 0);
    EXPECT_LT(r16(k + 6), 11);
    EXPECT_EQ(r16(k + 10), 341);
    EXPECT_EQ(r16(k + 12), 341);
    EXPECT_EQ(std::abs(r16(k + 24)), c.amplitude_a);
    EXPECT_EQ(std::abs(r16(k + 26)), c.amplitude_b);
    for (uint32_t start : {24u, 26u}) {
        const int16_t a = r16(k + start), w = r16(k + start + 8);
        if (a) { // between half and all of the start, with its sign
            EXPECT_LE(std::abs(w), std::abs(a));
            EXPECT_GE(std::abs(w), std::abs(a) - std::abs(a) / 2 + 1);
            EXPECT_EQ(w < 0, a < 0);
        } else {
            EXPECT_EQ(w, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Shake,
                         testing::Values(shake_case{2, 0, 22, 0}, shake_case{3, 1, 0, 45}, shake_case{4, 2, 68, 68},
                                         shake_case{5, 0, 113, 0}, shake_case{9, 0, 5, 0}, shake_case{5, 3, 0, 0}));

// A shake with cycles keeps its base, mode and cycles; only a fresh one draws them.
TEST_F(Spins, ARenewedShakeKeepsItsBase)
{
    shake(A, 3, 0, 0);
    shake(A, 5, 1, 2);
    EXPECT_EQ(g_rd8(A.k + 0), 3);
    EXPECT_EQ(g_rd8(A.k + 1), 5);
    EXPECT_EQ(g_rd8(A.k + 2), 0);
    EXPECT_EQ(r16(A.k + 4), 2);
}

// The shake runs its phase, halves its amplitudes each cycle and restarts from its base.
TEST_F(Spins, SwayRunsTheShake)
{
    g_wr32(H.s + 180, 800); // speed 100 is the limit: full amplitude
    g_wr8(H.k + 0, 4);
    g_wr8(H.k + 1, 4);
    g_wr16(H.k + 4, 1);
    g_wr16(H.k + 6, 1000);
    g_wr16(H.k + 12, 341);
    g_wr16(H.k + 32, 64);
    g_wr16(H.k + 34, -32);
    sway(H);
    EXPECT_EQ(r16(H.k + 6), 1341);
    EXPECT_EQ(r16(H.k + 40), 64 * kx5_sin(1341) / 4096);
    EXPECT_EQ(r16(H.k + 42), -32 * kx5_sin(1341) / 4096);
    g_wr16(H.m + 10, 50); // half the limit: half the amplitude this frame
    sway(H);
    EXPECT_EQ(r16(H.k + 40), 64 * 50 / 100 * kx5_sin(1682) / 4096);
    EXPECT_EQ(r16(H.k + 32), 64);
    g_wr16(H.k + 6, 4000);
    sway(H);
    EXPECT_EQ(r16(H.k + 6), 4000 + 341 - 4096);
    EXPECT_EQ(r16(H.k + 4), 0);
    EXPECT_EQ(r16(H.k + 32), 32);
    EXPECT_EQ(r16(H.k + 34), -16);
    g_wr16(H.k + 6, 4000);
    sway(H); // no cycles left: a fresh shake of the base kind
    EXPECT_EQ(std::abs(r16(H.k + 24)), 68);
    EXPECT_LT(r16(H.k + 6), 11);
}

TEST_F(Spins, SwayLeansWithTurnAndSpeed)
{
    // b = 100 / 10 for a computer car; f = 200 x 50 / 10 x 100 / 1000 = 100.
    g_wr16(A.s + 100, 100);
    g_wr16(A.s + 116, 200);
    g_wr32(A.s + 196, 1000);
    g_wr16(A.m + 0, 50);
    sway(A);
    EXPECT_EQ(r16(A.k + 16), kx5_angle_step(0, 100, 5));
    // Held to |S +116|.
    g_wr16(A.m + 0, -5000);
    g_wr16(A.k + 16, 0);
    sway(A);
    EXPECT_EQ(r16(A.k + 16), kx5_angle_step(0, -200, 5));
}

// The pitch leans against the angle of (S +74, S +52), held by a human car's
// clamp at +140 (a negative clamp turns it round); one frame steps 5 % of
// the way.
TEST_F(Spins, SwayPitchesAgainstTheStatsAngle)
{
    const struct {
        const char* name;
        bool human;
        int32_t clamp;
        int16_t y, x;
        int16_t pitch;
    } cases[] = {
        {"up, clamp wide", true, 2000, 5, 0, -51},   {"up, clamp 300", true, 300, 5, 0, -15},
        {"up, clamp -300", true, -300, 5, 0, 15},    {"up, computer car", false, 0, 5, 0, 0},
        {"down, computer car", false, 0, -5, 0, -51}, {"down, clamp wide", true, 2000, -5, 0, 51},
        {"down, clamp -300", true, -300, -5, 0, -51},
    };
    for (const auto& k : cases) {
        const blocks& c = k.human ? H : A;
        g_wr32(HUMAN + 140, uint32_t(k.clamp));
        g_wr16(c.s + 52, uint16_t(k.y));
        g_wr16(c.s + 74, uint16_t(k.x));
        g_wr16(c.k + 14, 0);
        sway(c);
        EXPECT_EQ(r16(c.k + 14), k.pitch) << k.name;
    }
}

TEST_F(Spins, NoSwayFlagStopsSwayAndShake)
{
    g_wr16(H.s + 100, 100);
    g_wr16(H.s + 116, 200);
    g_wr32(H.s + 196, 1000);
    g_wr16(H.m + 0, 50);
    g_wr8(H.k + 0, 2);
    g_wr8(H.k + 1, 2);
    g_wr16(H.k + 12, 341);
    g_wr16(H.k + 32, 20);
    g_wr8(H.cb + 12, 1);
    const std::vector<uint8_t> before = bytes(H);
    sway(H);
    EXPECT_EQ(bytes(H), before);
}

// A record not yet set up holds zero divisors: nothing divides by them.
TEST_F(Spins, ZeroFieldsGiveNoStep)
{
    g_fill(HUMAN, 0, 2200);
    g_wr16(H.m + 0, 50);
    g_wr16(H.m + 10, 0);
    g_wr16(H.s + 116, 200);
    g_wr8(H.k + 1, 2);
    g_wr16(H.k + 12, 341);
    g_wr16(H.k + 32, 20);
    sway(H);
    EXPECT_EQ(r16(H.k + 16), 0); // no roll step
    EXPECT_EQ(r16(H.k + 6), 341);
    EXPECT_EQ(r16(H.k + 40), 20 * kx5_sin(341) / 4096); // unscaled by the zero limit
    g_wr16(GAME_TICKS60, 0);
    spin(H, 10);
    EXPECT_EQ(r16(H.p + 44), 144);
}

// ---- Faults mended: the spin's 16-bit copy and a shake without a base ----

// The flight height P +66 takes the low half of the wheel's 32-bit height at
// P +92; the gravity term beside it at P +68 keeps its value.
TEST_F(Spins, TheFlightHeightTakesTheLowHalfOfTheWheelsHeight)
{
    for (uint32_t k = 0; k < 4; k++) {
        g_wr32(H.p + 92 + 72 * k, 0x70000 + 1000 + k);
        g_wr16(H.p + 68 + 72 * k, int16_t(-30 - int(k)));
    }
    spin(H, 0);
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(r16(H.p + 72 * k + 66), 1000 + int(k)) << k;
        EXPECT_EQ(r16(H.p + 72 * k + 68), -30 - int(k)) << k;
    }
}

// Without a base kind, a shake whose cycles are spent is not restarted: it
// runs on at its last amplitudes, unhalved.
TEST_F(Spins, AShakeWithoutABaseRunsOnAtItsLastAmplitudes)
{
    g_wr32(H.s + 180, 800); // speed 100 is the limit: full amplitude
    g_wr8(H.k + 1, 4);
    g_wr16(H.k + 6, 4000);
    g_wr16(H.k + 12, 341);
    g_wr16(H.k + 32, 64);
    g_wr16(H.k + 34, -32);
    g_wr16(H.k + 40, 7);
    g_wr16(H.k + 42, -3);
    sway(H);
    EXPECT_EQ(g_rd8(H.k + 1), 4);
    EXPECT_EQ(r16(H.k + 6), 245);
    EXPECT_EQ(r16(H.k + 32), 64);
    EXPECT_EQ(r16(H.k + 34), -32);
    sway(H);
    EXPECT_EQ(r16(H.k + 6), 586);
    EXPECT_EQ(r16(H.k + 40), 64 * kx5_sin(586) / 4096);
    EXPECT_EQ(r16(H.k + 42), -32 * kx5_sin(586) / 4096);
    EXPECT_NE(r16(H.k + 40), 7);
}

} // namespace
} // namespace car_spin_test
