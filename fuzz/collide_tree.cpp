// Model trees of any bytes against the point test, the trigger and the car
// collision: every read stays inside the window, the walks end, and the hit
// slots written are the moving object's own. The first five words name the
// root node, the moving object, the world's object, the car list and a node
// to trigger; a byte gives the boundary kind. The rest is the window, also
// put into guest memory for the ground-triangle grid's look-up.
#include "game/terrain/car_contacts.h"
#include "game/terrain/triangle_grid.h"
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t BASE = 0x100000, SIZE = 0x10000, SLOTS = BASE + SIZE - 0x200;
volatile int32_t sink;

uint32_t step(void*, uint32_t node, uint32_t kind, uint32_t)
{
    return node ^ kind;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t HEAD = 21;
    if (size < HEAD)
        return 0;
    uint32_t w[5];
    memcpy(w, data, sizeof w);
    std::vector<uint8_t> window(SIZE, 0);
    memcpy(window.data(), data + HEAD, size - HEAD < SIZE ? size - HEAD : SIZE);
    const collide_view v = {window.data(), SIZE, BASE, int32_t(w[4]), step, nullptr};

    collide_result r{};
    const int32_t point[3] = {int32_t(w[1]), int32_t(w[2] >> 8), int32_t(w[3] >> 16)};
    dpc_collide(&v, w[0], point, data[20] & 31, &r);
    sink = r.code + dpc_trigger(&v, w[4], data[20] >> 6);

    static collide_state s;
    s = {};
    s.world_root = w[2];
    s.car_list = w[3];
    s.boundary_kind = data[20] & 3;
    s.sphere_radius2 = int32_t(w[4]);
    s.shift = data[20] >> 5;
    s.bounding_mode = data[20] & 4;
    static const uint32_t bits[4] = {0xffffffff, 0, 0xffffffff, 0};
    s.grid = {{0, 0, 0}, {50000, 50000, 50000}, 100, 10, 100, reinterpret_cast<const uint8_t*>(bits), 4};
    s.has_grid = data[20] & 8;
    car_collide(&v, &s, w[1], SLOTS, 1, w[1] + 176, w[1] + 232);
    sink = s.open_points + s.touched_count;
    if (s.touched_count > CC_TOUCHED || s.depth > 1 + CC_TRANSFORMS * 1000)
        __builtin_trap();
    int32_t n[3];
    collide_normalize(point, n);
    sink = n[0] + n[1] + n[2];

    static const bool guest = rt_mem_reserve() == 0;
    if (guest) {
        g_write(BASE, window.data(), SIZE);
        g_wr32(BASE + SIZE, BASE + (w[0] & 0xfff0));
        g_write(BASE + SIZE + 4, point, 8);
        sink = int32_t(grid_cell_triangle(nullptr, BASE + SIZE - 4, BASE + SIZE + 4, data[20] & 7, BASE + SIZE + 16,
                                              BASE + SIZE + 24));
    }
    return 0;
}
