#include "game/render/models.h"

#include "game/render/scene_registry.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <string>
#include <vector>

void rt_bind_formats_model();
void rt_bind_engine_scene();

std::vector<std::string> model_events;

namespace models_test {
namespace {

constexpr uint32_t BASE = 0x1200000; // where the loader put the file
constexpr uint16_t PAGE_WORD = 0x3000 | 0x0200 | 510; // blend 3, a kept bit, page 510

uint32_t rd32(const std::vector<uint8_t>& b, uint32_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

// A group over a range switch and a transform group; the switch's far entry
// and the transform share one mesh.
struct sample {
    mkgame::dpc_builder b{0x200000, 3};
    uint32_t shared, near_mesh, range, xform, root;
    sample()
    {
        shared = b.mesh(0, 0, 0, 50, 2, PAGE_WORD);
        near_mesh = b.mesh(0, 0, 0, 50);
        range = b.range(0, 0, 0, {{100, 0, near_mesh}, {1000, 100, shared}});
        const int32_t id[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        xform = b.transform(id, 1, 2, 3, {shared});
        root = b.group({range, xform});
        b.roots = {root};
    }
};

uint64_t scan(const uint32_t* w, int n)
{
    const uint32_t root = rt_arg(w, n, 0);
    model_events.push_back("scan " + std::to_string(root - BASE) + " mark " + std::to_string(g_rd8(root + 1)) +
                           " shift " + std::to_string(rt_arg(w, n, 1)) + " " + std::to_string(rt_arg(w, n, 2)));
    return 0;
}

uint64_t shutdown(const uint32_t* w, int n)
{
    model_events.push_back("shutdown " + std::to_string(int32_t(rt_arg(w, n, 0))) + " " +
                           std::to_string(rt_arg(w, n, 1)));
    return 0;
}

struct Model : kit::guest_process {
    Model()
    {
        model_events.clear();
        bind({rt_bind_formats_model, rt_bind_engine_scene});
        rt_bind(0x4a15d4, scan, "test_en5_dbscan_hierarchy");
        rt_bind(0x4a1ee1, shutdown, "test_en2_shutdown_dispatch");
    }
    void load(const std::vector<uint8_t>& file, uint32_t shift)
    {
        g_write(BASE, file.data(), file.size());
        g_wr32(DPC_MODEL_BASE, BASE); // the level loader's dpc_set_base
        const uint32_t w[2] = {BASE, shift};
        rt_call(0x4502b0, w, 2);
    }
};

TEST_F(Model, TheLoadRebasesEveryPointerOnceAndCallsItsHooksInOrder)
{
    sample s;
    const std::vector<uint8_t> file = s.b.file();
    load(file, 3);
    const uint32_t d = BASE - s.b.link;
    // The shared mesh was reached twice and rebased once.
    EXPECT_EQ(g_rd32(BASE + s.shared + DM_VERTS), rd32(file, s.shared + DM_VERTS) + d);
    EXPECT_EQ(g_rd32(BASE + s.shared + DM_POLYS), rd32(file, s.shared + DM_POLYS) + d);
    EXPECT_EQ(g_rd32(BASE + s.xform + DT_LIST), BASE + s.shared);
    EXPECT_EQ(g_rd32(BASE + s.root + DG_LIST), BASE + s.range);
    const uint32_t entry = g_rd32(BASE + s.range + DR_LIST + 4);
    EXPECT_EQ(g_rd32(entry + DRE_CHILD), BASE + s.shared);
    for (uint32_t node : {s.shared, s.near_mesh, s.range, s.xform, s.root})
        EXPECT_EQ(g_rd8(BASE + node + DN_MARK), DPC_MARK) << node;
    // Page 510 + 3 wraps to 1 inside nine bits; the bits above stay, in both polygons, once.
    const uint32_t polys = g_rd32(BASE + s.shared + DM_POLYS);
    EXPECT_EQ(g_rd16(polys + 28), 0x3201);
    EXPECT_EQ(g_rd16(polys + 32 + 28), 0x3201);
    for (uint32_t a : PS_SHIFTS)
        EXPECT_EQ(g_rd32(a), 3u); // scene_set_shift
    const std::vector<std::string> want = {"scan " + std::to_string(s.root) + " mark 254 shift 3 " +
                                           std::to_string(DPC_LOAD_OBJECT)};
    EXPECT_EQ(model_events, want);
    // A second relocation of the relocated tree changes nothing.
    const std::string before = kit::guest_bytes(BASE, file.size());
    const uint32_t w[3] = {BASE + s.root, s.b.link, 3};
    rt_call(0x49eee0, w, 3);
    EXPECT_EQ(kit::guest_bytes(BASE, file.size()), before);
}

// The bound page shift takes a mesh's guest address and moves the page of each
// of its polygons, keeping the word's upper bits: page 510 + 3 wraps to 1.
TEST_F(Model, TheBoundPageShiftMovesEveryPolygonsPageOfTheMeshItIsGiven)
{
    sample s;
    load(s.b.file(), 0);
    const uint32_t w[2] = {BASE + s.shared, 3};
    rt_call(0x49f440, w, 2);
    const uint32_t first = g_rd32(BASE + s.shared + DM_POLYS);
    const uint32_t second = first + 4 * g_rd8(first + DP_WORDS);
    for (uint32_t poly : {first, second})
        EXPECT_EQ(g_rd16(poly + 28), 0x3201) << poly - first;
}

TEST_F(Model, ABadMagicOrVersionCallsTheShutdownDispatchAndGoesNoFurther)
{
    for (uint32_t field : {0u, 4u}) {
        model_events.clear();
        sample s;
        std::vector<uint8_t> file = s.b.file();
        file[field] ^= 1;
        load(file, 0);
        EXPECT_EQ(model_events, std::vector<std::string>{"shutdown -1 " + std::to_string(BASE)}) << field;
        EXPECT_EQ(g_rd8(BASE + s.root + DN_MARK), 0);
    }
}

TEST_F(Model, ARootTablePastTheEndOfGuestMemoryIsRefused)
{
    sample s;
    std::vector<uint8_t> file = s.b.file();
    const uint32_t far = s.b.link + (GUEST_SIZE - BASE); // its count would lie past the end
    memcpy(file.data() + 20, &far, 4);
    load(file, 0);
    EXPECT_EQ(model_events.size(), 1u);
    EXPECT_EQ(model_events.at(0), "shutdown -1 " + std::to_string(BASE));
}

// The container's file as its load read it: one that does not hold the
// whole tree is told of once after the load, which goes on as the game's does.
TEST_F(Model, AFileThatDoesNotHoldItsTreeIsToldOfOnceAndTheLoadGoesOn)
{
    env.set("KX5_DATA", data.path.c_str());
    data_dir_reset();
    data_dir();
    sample s;
    const std::vector<uint8_t> whole = s.b.file();
    const uint32_t size = uint32_t(whole.size());
    const std::string told = "pellvane: CARSDB\\SC.DPC cannot be read whole (it is cut short or damaged); the game goes "
                             "on without it\n";
    const auto keep = [](std::vector<uint8_t>&, const sample&) {};
    const auto pointer = [](uint32_t node, uint32_t field, uint32_t value) {
        return [=](std::vector<uint8_t>& f, const sample& m) {
            const uint32_t v = value == 0 ? 0 : m.b.link + value;
            memcpy(f.data() + node + field, &v, 4);
        };
    };
    const struct {
        const char* what;
        uint32_t read; // the bytes its load read
        uint32_t at;   // where the load put them
        std::function<void(std::vector<uint8_t>&, const sample&)> change;
        std::string said;
    } rows[] = {
        {"whole", size, BASE, keep, ""},
        {"whole, with more behind it", size + 100, BASE, keep, ""},
        {"a byte short", size - 1, BASE, keep, told},
        {"cut in half", size / 2, BASE, keep, told},
        {"its header alone", 24, BASE, keep, told},
        {"empty: its load tells", 0, BASE, keep, ""},
        {"read to another place", size / 2, BASE + 4, keep, ""},
        {"polygons past its end", size, BASE, pointer(s.shared, DM_POLYS, size), told},
        {"vertices past its end", size, BASE, pointer(s.shared, DM_VERTS, size + 8), told},
        {"a flat mesh without vertices", size, BASE, pointer(s.shared, DM_VERTS, 0), ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> file = whole;
        r.change(file, s);
        rt_files_reset();
        model_events.clear();
        rt_file_loaded(r.at, r.read, "CARSDB\\SC.DPC", true);
        testing::internal::CaptureStderr();
        load(file, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.said);
        EXPECT_EQ(model_events.size(), 1u); // the scan: the load went on
    }
}

uint64_t stop(const uint32_t*, int)
{
    rt_stop("no binding for", 0);
}

// The game's shutdown dispatch after a bad header stops the program: the file
// the container came from is named first, and the exit code is a file's.
TEST_F(Model, AStopAfterABadHeaderNamesTheFileTheContainerCameFrom)
{
    env.set("KX5_DATA", data.path.c_str());
    data_dir_reset();
    data_dir();
    rt_replace(0x4a1ee1, stop);
    rt_file_loaded(BASE, 0, "CARSDB\\SC.DPC", false);
    EXPECT_EXIT(load(std::vector<uint8_t>(24, 0), 0), testing::ExitedWithCode(1),
                "^pellvane: [^\n]*/CARSDB/SC.DPC: it is missing, and the game cannot go on without it: copy "
                "CARSDB.SC.DPC from the game's CD again.\nkx5: stop: no binding for 0x00000000\n");
}

// The host reader over a buffer: results for damaged files, and nothing
// written outside the window (a guard tail after it stays whole).
TEST(ModelReader, DamagedContainersAreRefusedAsSpecified)
{
    struct bad_case {
        const char* what;
        void (*damage)(mkgame::dpc_builder&, sample&);
        int result;
    };
    const bad_case cases[] = {
        {"wrong version", [](mkgame::dpc_builder& b, sample&) { b.u32(4, 66); }, -1},
        {"root table past the end", [](mkgame::dpc_builder& b, sample&) { b.u32(20, b.link + 0x100000); }, -2},
        {"child past the end", [](mkgame::dpc_builder& b, sample& s) { b.ptr(s.xform + DT_LIST, 0x10000); }, -2},
        {"child count past its list",
         [](mkgame::dpc_builder& b, sample& s) { b.u8(s.root + DG_COUNT, 255); }, -2},
        {"range entries past the end",
         [](mkgame::dpc_builder& b, sample& s) { b.u32(s.range + DR_COUNT, 0x7fffffff); }, -2},
        {"kind outside 0..15 dropped", [](mkgame::dpc_builder& b, sample& s) { b.u8(s.xform, 16); }, 1},
    };
    for (const bad_case& c : cases) {
        sample s;
        s.b.roots = {s.root};
        std::vector<uint8_t> file;
        {
            mkgame::dpc_builder b = s.b;
            file = b.file();
            mkgame::dpc_builder d = b;
            d.bytes = file;
            c.damage(d, s);
            file = d.bytes;
        }
        const size_t length = file.size();
        file.resize(length + 64, 0xcc);
        EXPECT_EQ(dpc_relocate(file.data(), length, 0x1000000, 0), c.result) << c.what;
        for (size_t i = length; i < file.size(); i++)
            ASSERT_EQ(file[i], 0xcc) << c.what;
    }
}

TEST(ModelReader, EdgeCasesOfRelocation)
{
    mkgame::dpc_builder b;
    const uint32_t volume = b.record(8, 112);
    b.u16(volume + DN_ID, 500);
    const uint32_t root = b.group({volume});
    b.roots = {root};
    std::vector<uint8_t> file = b.file();
    EXPECT_EQ(dpc_relocate(file.data(), file.size(), 0x1000000, 0), 1);
    uint16_t id;
    memcpy(&id, file.data() + volume + DN_ID, 2);
    EXPECT_EQ(id, 0);
    // Still cleared when already marked.
    file[volume + DN_ID] = 500 & 0xff;
    file[volume + DN_ID + 1] = 500 >> 8;
    ASSERT_EQ(dpc_relocate_tree(file.data(), file.size(), 0x1000000, b.link, 0x1000000 + volume, 0), 0);
    memcpy(&id, file.data() + volume + DN_ID, 2);
    EXPECT_EQ(id, 0);

    mkgame::dpc_builder empty;
    std::vector<uint8_t> none = empty.file();
    const std::vector<uint8_t> copy = none;
    EXPECT_EQ(dpc_relocate(none.data(), none.size(), 0x1000000, 0), 0);
    EXPECT_EQ(none, copy);
    EXPECT_EQ(dpc_reloc(0x200123, 0x200000, 0x1000000), 0x1000120u);
}

TEST(ModelReader, APolygonRecordOfNoLengthIsRefusedByTheShift)
{
    mkgame::dpc_builder b;
    const uint32_t mesh = b.mesh(0, 0, 0, 10, 3, 5);
    const uint32_t polys = rd32(b.bytes, mesh + DM_POLYS) - b.link;
    b.u8(polys + DP_WORDS, 0);
    b.roots = {mesh};
    std::vector<uint8_t> file = b.file();
    EXPECT_EQ(dpc_relocate(file.data(), file.size(), b.link, 1), -2);
    uint16_t word;
    memcpy(&word, file.data() + polys + 28, 2);
    EXPECT_EQ(word, 6); // shifted once, not three times
}

TEST(ModelReader, PolygonsDecodeAndBadRecordsAreRefused)
{
    // An untextured triangle with two colour words: exactly 32 bytes.
    std::vector<uint8_t> p(32, 0);
    p[2] = 8;
    const uint32_t flags = (2u << 28) | (3u << 16) | 8192;
    memcpy(p.data() + 16, &flags, 4);
    p[20] = 0x7e; // every fog bit: no fog
    dpc_decoded_poly d;
    ASSERT_EQ(dpc_poly_decode(p.data(), p.size(), 0, &d), 0);
    EXPECT_EQ(d.corner_kind, 3);
    EXPECT_EQ(d.colour_count, 2);
    EXPECT_EQ(d.textured, 0);
    EXPECT_EQ(d.no_backface, 1);
    EXPECT_EQ(d.fog_factor, 63);
    EXPECT_EQ(dpc_poly_decode(p.data(), 31, 0, &d), -1);
    const uint32_t kind2 = (2u << 28) | (2u << 16);
    memcpy(p.data() + 16, &kind2, 4);
    EXPECT_EQ(dpc_poly_decode(p.data(), p.size(), 0, &d), -1);
}

TEST(ModelReader, MeshEnumerationVisitsASharedMeshOnce)
{
    sample s;
    const std::vector<uint8_t> file = s.b.file();
    std::vector<uint32_t> seen;
    const int n = dpc_for_each_mesh(
        file.data(), file.size(), s.b.link,
        [](void* user, const uint8_t*, const dpc_mesh_info* m) {
            static_cast<std::vector<uint32_t>*>(user)->push_back(m->offset);
        },
        &seen);
    EXPECT_EQ(n, 2);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<uint32_t>{s.shared, s.near_mesh}));
}

// A node may end the file: its fields are read up to the file's last byte
// and no further. The root table comes first here so that the node is last.
TEST(ModelReader, ANodeThatEndsTheFileIsReadToItsLastByte)
{
    struct end_case {
        const char* what;
        uint32_t (*last)(mkgame::dpc_builder&, uint32_t mesh);
        uint32_t size; // the last node's bytes
        int meshes;    // -1: refused
    };
    const end_case cases[] = {
        {"a range switch whose entry list ends the file",
         [](mkgame::dpc_builder& b, uint32_t m) { return b.range(0, 0, 0, {{100, 0, m}, {1000, 100, m}}); }, 28, 1},
        {"a group cut before its child count",
         [](mkgame::dpc_builder& b, uint32_t) { return b.record(DK_GROUP, 16); }, 16, -1},
        {"an offset group cut before its child count",
         [](mkgame::dpc_builder& b, uint32_t) { return b.record(DK_OFFSET, 16); }, 16, -1},
    };
    for (const end_case& c : cases) {
        mkgame::dpc_builder b;
        const uint32_t table = b.alloc(8);
        const uint32_t last = c.last(b, b.mesh(0, 0, 0, 10));
        ASSERT_EQ(b.bytes.size(), last + c.size) << c.what;
        b.u32(table, 1);
        b.ptr(table + 4, last);
        b.ptr(20, table);
        EXPECT_EQ(dpc_for_each_mesh(b.bytes.data(), b.bytes.size(), b.link,
                                    [](void*, const uint8_t*, const dpc_mesh_info*) {}, nullptr),
                  c.meshes)
            << c.what;
    }
}

// A region switch's region pointers are rebased in place beside its two
// children; the region records they name carry no pointers and stay as they were.
TEST(ModelReader, ARegionSwitchsRegionPointersAreRebased)
{
    mkgame::dpc_builder b;
    const uint32_t outside = b.mesh(0, 0, 0, 10), inside = b.mesh(0, 0, 0, 20);
    const uint32_t regions[2] = {b.record(4, 100), b.record(5, 100)};
    const uint32_t region = b.record(DK_REGION, DRG_LIST + 8);
    b.u8(region + DRG_COUNT, 2);
    b.ptr(region + DRG_OUTSIDE, outside);
    b.ptr(region + DRG_INSIDE, inside);
    b.ptr(region + DRG_LIST, regions[0]);
    b.ptr(region + DRG_LIST + 4, regions[1]);
    b.roots = {region};
    std::vector<uint8_t> file = b.file();
    const std::vector<uint8_t> before = file;
    constexpr uint32_t NEW_BASE = 0x1000000;
    ASSERT_EQ(dpc_relocate(file.data(), file.size(), NEW_BASE, 0), 1);
    EXPECT_EQ(rd32(file, region + DRG_OUTSIDE), NEW_BASE + outside);
    EXPECT_EQ(rd32(file, region + DRG_INSIDE), NEW_BASE + inside);
    EXPECT_EQ(rd32(file, region + DRG_LIST), NEW_BASE + regions[0]);
    EXPECT_EQ(rd32(file, region + DRG_LIST + 4), NEW_BASE + regions[1]);
    for (uint32_t r : regions)
        EXPECT_TRUE(std::equal(file.begin() + r, file.begin() + r + 100, before.begin() + r)) << r;
}

} // namespace
} // namespace models_test
