// The car helpers' table; rows come with the functions they bind.
#include "bind/car_adapter.h"
#include "game/world/dpc_collide.h"
#include "host/gamelib/kx5math.h"

namespace {

constexpr uint32_t SPHERE_MARGIN = 0x9f7888;

// The view covers guest memory from address 0, so a guest address can serve directly as an offset
// into it. The margin is read anew for each view.
collide_view guest_view()
{
    return {g_span(0, GUEST_SIZE).data(), uint32_t(GUEST_SIZE), 0, int32_t(g_rd32(SPHERE_MARGIN)), nullptr, nullptr};
}

uint64_t b_group_sphere(const uint32_t* w, int n)
{
    kx5_vector centre{}, point{};
    g_get(rt_arg(w, n, 0), centre);
    g_get(rt_arg(w, n, 2), point);
    return uint32_t(dpc_group_sphere(centre.v, int32_t(rt_arg(w, n, 1)), point.v, int32_t(g_rd32(SPHERE_MARGIN))));
}

// The result record is read from the guest before the test and written back whole after it, so
// fields the test leaves alone keep the values the caller had there.
uint64_t b_volume_test(const uint32_t* w, int n)
{
    const collide_view v = guest_view();
    kx5_vector point{};
    g_get(rt_arg(w, n, 1), point);
    collide_result r{};
    const uint32_t out = rt_arg(w, n, 2);
    g_get(out, r);
    const int got = dpc_volume_test(&v, rt_arg(w, n, 0), point.v, &r, rt_arg(w, n, 3) != 0);
    g_put(out, r);
    return uint32_t(got);
}

} // namespace

RT_BIND_TABLE(helpers)
{
    rt_bind(0x48d010, b_group_sphere, "dpc_group_sphere");
    rt_bind(0x48dc3c, b_volume_test, "dpc_volume_test");
}
