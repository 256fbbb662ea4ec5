// The car collision of one frame: 17 cars of six contact points against a
// synthetic arena tree of 500 box volumes in 25 spheres, beside a flat loop
// that tests the same points against every plane of every volume.
#include "game/terrain/car_contacts.h"
#include "kit/collide.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace collide_bench {
namespace {

// Times the collision of 17 cars with a world of box volumes, and a flat test of the same points
// for comparison. The arena lays out world, cars and result slots in one byte buffer and keeps
// each record as an offset into it. The collision code is given LINK plus the offset, while
// results are read back from the buffer through the offset alone. The first benchmark enters by
// the world object's tree, the second by the plain list of volumes filled along with it.
constexpr uint32_t LINK = 0x1000000;
constexpr int CARS = 17, SIDE = 5, PER_GROUP = 20;
constexpr int32_t CELL = 4000;
// The records' views at address 0 give the offsets into the arena's bytes.
constexpr scene_object OBJECT{};
constexpr hit_slot SLOT{};

struct arena {
    mkgame::dpc_builder b{LINK};
    std::vector<uint32_t> volumes, cars;
    uint32_t world = 0, slots = 0;
    arena()
    {
        std::vector<uint32_t> groups;
        for (int gy = 0; gy < SIDE; gy++)
            for (int gx = 0; gx < SIDE; gx++) {
                std::vector<uint32_t> boxes;
                for (int k = 0; k < PER_GROUP; k++) {
                    // The 20 boxes of a group stand in five columns and four rows about its
                    // middle: in group (1, 0), k = 7 gives x = 4000 + 1400 - 1400 = 4000 and y =
                    // 900 - 1350 = -450.
                    const int32_t x = gx * CELL + (k % 5) * 700 - 1400, y = gy * CELL + (k / 5) * 900 - 1350;
                    const uint32_t v = kit::box_volume(b, {x, y, -200 + (k % 3) * 60}, {300, 400, 200}, 1);
                    b.u8(v + 5, 5);
                    boxes.push_back(v);
                    volumes.push_back(v);
                }
                groups.push_back(kit::sphere_group(b, {gx * CELL, gy * CELL, 0}, 2600, boxes));
            }
        const uint32_t root = kit::sphere_group(b, {0, 0, 0}, 0, groups);
        b.u8(root + 21, 4);
        // The farthest contact point is about 114 from the car's origin, so a radius of 150 takes
        // in all six.
        const uint32_t car_root = kit::sphere_group(b, {0, 0, 0}, 150, {});
        world = object({0, 0, 0}, root);
        // The remainders keep both coordinates between -1000 and 18999, over the grid of groups;
        // car 6 stands at (822, 12278).
        for (int c = 0; c < CARS; c++)
            cars.push_back(object({(c * 3637) % (SIDE * CELL) - 1000, (c * 2213) % (SIDE * CELL) - 1000, 10},
                                  car_root));
        slots = b.alloc(hit_slot::stride * 6 + 4);
    }
    uint32_t object(std::array<int32_t, 3> at, uint32_t model)
    {
        const uint32_t o = b.alloc(scene_object::size);
        b.u32(o + OBJECT.draw().address(), 1);
        b.u32(o + OBJECT.solid().address(), 1);
        for (uint32_t i = 0; i < 3; i++) {
            // Elements 0, 4 and 8 are the diagonal, which leaves the object unturned. The flat
            // loop relies on this, as it adds points to the position without rotating them.
            b.u32(o + OBJECT.rotation()[4 * i].address(), 4096);
            b.u32(o + OBJECT.position()[i].address(), uint32_t(at[i]));
        }
        b.u32(o + OBJECT.contact_count().address(), 6);
        const int16_t pts[6][3] = {{-50, 100, -20}, {50, 100, -20}, {50, -100, -20},
                                   {-50, -100, -20}, {0, 100, -30}, {0, 100, 40}};
        for (uint32_t i = 0; i < 6; i++)
            for (uint32_t a = 0; a < 3; a++)
                b.u16(o + OBJECT.contact_point(int32_t(i)).xyz()[a].address(), uint16_t(pts[i][a]));
        b.ptr(o + OBJECT.model().address(), model);
        return o;
    }
    // Takes the buffer's pointer and size as they are now, so nothing may be added to the builder
    // while the view is in use.
    collide_view view() { return {b.bytes.data(), uint32_t(b.bytes.size()), LINK, 0, nullptr, nullptr}; }
};

void BM_car_collide_17_cars(benchmark::State& state)
{
    arena a;
    const collide_view v = a.view();
    collide_state s{};
    int contacts = 0;
    for (auto _ : state) {
        contacts = 0;
        for (uint32_t car : a.cars) {
            // Each car starts from a cleared state. The slots are shared, so a car's contacts are
            // counted before the next car is tested.
            s = {};
            s.world_root = LINK + a.world;
            const scene_object moving{LINK + car};
            car_collide(&v, &s, moving.address(), LINK + a.slots, 1, moving.rotation().address(),
                        moving.position().address());
            for (uint32_t i = 0; i < 6; i++)
                contacts += dc_read(a.b.bytes.data() + a.slots + hit_slot::stride * i, SLOT.state()) == 1;
        }
    }
    state.counters["contacts"] = contacts; // of the 102 points, a frame
}
BENCHMARK(BM_car_collide_17_cars);

// The same points against every plane of every volume, no tree.
void BM_baseline_flat_planes(benchmark::State& state)
{
    arena a;
    std::vector<int32_t> points;
    for (uint32_t car : a.cars)
        for (uint32_t i = 0; i < 6; i++)
            for (uint32_t k = 0; k < 3; k++)
                points.push_back(int32_t(dc_read(a.b.bytes.data() + car, OBJECT.position()[k]) +
                                         dc_read(a.b.bytes.data() + car, OBJECT.contact_point(int32_t(i)).xyz()[k])));
    int inside = 0;
    for (auto _ : state) {
        inside = 0;
        // Three values make a point, so a pass tests 102 points against 500 volumes, 51,000 tests
        // in all.
        for (size_t p = 0; p < points.size(); p += 3)
            for (uint32_t vol : a.volumes)
                inside += dc_volume_inside(a.b.bytes.data() + vol + 16, 6, &points[p]);
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = inside;
}
BENCHMARK(BM_baseline_flat_planes);

} // namespace
} // namespace collide_bench
