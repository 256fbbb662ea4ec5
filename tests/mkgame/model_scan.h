// A model of the synthetic game as the game finds it: written into guest
// memory, relocated there, and walked by the game's own hierarchy scan, which
// hands every object to the world-object loader (here a stand-in that records
// the kind, the node and the position it is given).
#pragma once
#include "game/render/models.h"
#include "game/render/placement_scan.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <array>
#include <cstdint>
#include <vector>

void rt_bind_gen_t();
void rt_bind_core();

namespace mkgame_test {

struct scanned_object {
    uint16_t kind;
    uint32_t node;
    std::array<int32_t, 3> at;
};

struct model_scan : kit::guest_process {
    static constexpr uint32_t SCAN = 0x4a15d4, LOAD_OBJECT = 0x44f20c, BASE = 0x1000000;
    kit::guest_scratch scratch{0x1800000};
    // What the loader was handed, in the scan's order (one scan at a time).
    static inline std::vector<scanned_object> objects;

    model_scan()
    {
        objects.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_gen_t, rt_bind_core});
        rt_bind(LOAD_OBJECT, load_object, "test_worldLoadObject");
        rt_bind(gf::anim_register, nothing, "test_animRegister");
        rt_bind(gf::mesh_set_prim_quadrants, nothing, "test_meshSetPrimQuadrants");
        scan_stack = scratch.alloc(scan_entry::size * (HS_LAST + 1));
        scan_slots = scratch.alloc(HS_SLOT_SIZE * (HS_LAST + 1));
        for (uint32_t i = 0; i < 12; i++)
            scan_slot_zero[i] = i % 4 == 0 && i < 9 ? 4096 : 0;
    }

    // The model relocated to BASE (in place, and so into guest memory) and
    // every root scanned; the answer is the first root (a level's world), 0
    // when the file is not a model.
    uint32_t scan(std::vector<uint8_t>& file)
    {
        objects.clear();
        dpc_header head;
        if (dpc_read_header(file.data(), file.size(), &head) != 0 ||
            dpc_relocate(file.data(), file.size(), BASE, 0) < 1)
            return 0;
        g_write(BASE, file.data(), file.size());
        const uint32_t table = g_rd32(BASE + 20) - head.link_base + BASE, roots = g_rd32(table);
        for (uint32_t k = 0; k < roots; k++) {
            const uint32_t w[3] = {g_rd32(table + 4 + 4 * k), 0, LOAD_OBJECT};
            rt_call(SCAN, w, 3);
        }
        return g_rd32(table + 4);
    }

private:
    static uint64_t load_object(const uint32_t* w, int n)
    {
        const uint32_t at = rt_arg(w, n, 3);
        objects.push_back({uint16_t(rt_arg(w, n, 0)), rt_arg(w, n, 1),
                           {int32_t(g_rd32(at)), int32_t(g_rd32(at + 4)), int32_t(g_rd32(at + 8))}});
        return 0;
    }
    static uint64_t nothing(const uint32_t*, int)
    {
        return 0;
    }
};

} // namespace mkgame_test
