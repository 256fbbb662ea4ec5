#include "game/engine/data_paths.h"
#include "game/engine/files.h"
#include "game/engine/registry.h"
#include "game/engine/sound.h"
#include "game/render/scene_objects.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace small_services_test {
namespace {

constexpr uint32_t SCRATCH = 0x2000000; // guest heap, free for tests

uint32_t call(uint32_t address, std::vector<uint32_t> words)
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

std::string text(uint32_t a)
{
    char s[1100];
    g_strget(a, s, sizeof s);
    return s;
}

uint32_t put(uint32_t at, const std::string& s)
{
    g_strput(at, s.c_str(), s.size() + 1);
    return at;
}

// The scene-object pool and record, the views' and lights' words the engine
// sets and the light sets, pinned whole.
TEST(SceneObjectLayout, ThePoolRecordViewAndLightWordsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {EN_DRAW_HEAD, 0x9f7e34}, {EN_ROOT, 0x9f7e38}, {EN_ROOT_CLEARED, 0x9f7e3c}, {EN_POOL, 0x9f7e44},
        {EN_OBJ_SIZE, 368}, {EN_POOL_COUNT, 128}, {EN_POOL_USED, 0xa03644}, {EN_VIEWS, 0xa03b70},
        {EN_VIEW_SIZE, 148}, {EN_VIEW_CURRENT, 0xa04138}, {EN_VIEW_INDEX, 0xa03ae4}, {EN_LIGHT_SETS, 0xa041c0},
        {EN_LIGHT_SET_SIZE, 108}, {EN_TABLE_FILE, 0xa04678}, {EN_VIEW_XFORM, 0x4e83bc},
        {EN_VIEW_XFORM_COPY, 0xa03a98}, {EN_VIEW_XFORM_BYTES, 48}, {XF_SCALE_X, 0}, {XF_SCALE_Y, 20},
        {XF_DEPTH, 28}, {VR_CENTRE_X, 8}, {VR_CENTRE_Y, 12}, {VR_SCREEN_W, 16}, {VR_SCREEN_H, 20},
        {VR_SCALE_X, 56}, {VR_DEPTH_SCALE, 60}, {VR_SCALE_Y, 64}, {EN_AMBIENT, 0xa0416c},
        {EN_LIGHT_ANGLES, 0xa04178}, {EN_LIGHT_COLOURS, 0xa0419c}, {EN_LIGHT_STRIDE, 12}, {LA_FIRST, 0},
        {LA_UNREAD, 4}, {LA_SECOND, 8}, {RGB_R, 0}, {RGB_G, 4}, {RGB_B, 8}, {LS_AMBIENT, 0}, {LS_COLOURS, 12},
        {LS_DIRECTIONS, 60}, {scene_object{0}.depth().address(), 0}, {scene_object{0}.light_env().address(), 4},
        {scene_object{0}.draw().address(), 8}, {scene_object{0}.solid().address(), 12},
        {scene_object{0}.parent().address(), 16}, {scene_object{0}.translation().address(), 20},
        {scene_object{0}.transform().address(), 32}, {scene_object{0}.transform_vector().address(), 68},
        {scene_object{0}.planes_a().address(), 80}, {scene_object{0}.planes_a_vector().address(), 116},
        {scene_object{0}.planes_b().address(), 128}, {scene_object{0}.planes_b_vector().address(), 164},
        {scene_object{0}.rotation().address(), 176}, {scene_object{0}.rotation_vector().address(), 212},
        {scene_object{0}.angles().address(), 224}, {scene_object{0}.position().address(), 232},
        {scene_object{0}.kind().address(), 344}, {scene_object{0}.model().address(), 348},
        {scene_object{0}.next().address(), 352}, {scene_object{0}.fog_divisor().address(), 356},
        {scene_object{0}.contact_count().address(), 244}, {scene_object{0}.contact_point(0).address(), 248},
        {scene_object{0}.contact_point(2).xyz()[1].address(), 266}, {scene_object{0}.visible().address(), 358},
        {scene_object{0}.depth_axis_mask().address(), 364},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct Engine : kit::guest_process {
    void start(mkgame::pe_builder pe = en_test::engine_image())
    {
        ASSERT_NO_FATAL_FAILURE(start_program(pe));
        bind_all();
        g_wr32(0x4e8528, 1); // the registry path is not set yet
        g_wr32(0x4e8428, 1); // no load in progress
    }
    // Writes registry values through the game's own functions.
    void reg_ints(std::vector<std::pair<std::string, uint32_t>> values)
    {
        const uint32_t key = SCRATCH;
        call(0x4ac4e8, {0x4e31dc});
        ASSERT_EQ(call(0x4ac550, {key, 0x80000002, 0}), 0u);
        for (auto& [name, v] : values)
            call(0x4ac614, {key, put(SCRATCH + 16, name), v});
        call(0x4ac590, {key});
    }
    void reg_string(const std::string& name, const std::string& value)
    {
        const uint32_t key = SCRATCH;
        call(0x4ac4e8, {0x4e31dc});
        call(0x4ac550, {key, 0x80000002, 0});
        call(0x4ac638, {key, put(SCRATCH + 16, name), put(SCRATCH + 64, value)});
        call(0x4ac590, {key});
    }
    std::string folder(int k) { return text(EN_FOLDERS + 300 * uint32_t(k)); }
};

TEST_F(Engine, FoldersWithoutTheKeyAreTheFallBacks)
{
    start();
    put(0x4e35b4, "Software\\Nowhere"); // the default path names a key that is not there
    EXPECT_EQ(call(0x498ddc, {0x4e321f}), 1u);
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(folder(k), std::string(1, char('a' + k)));
    EXPECT_EQ(folder(6), "");
    EXPECT_EQ(text(EN_MARKER_NAME), "KX5.EXE");
}

TEST_F(Engine, FoldersFollowTheRegistryFlags)
{
    start();
    reg_string("InstallDir", "C:\\KX5\\");
    // Flag 2 is not 1: kind 3 keeps the base folder. A string where a number
    // belongs is not read as a flag.
    reg_ints({{"Kind0", 1}, {"Kind2", 1}, {"Kind3", 2}, {"Kind4", 1}, {"Kind6", 1}});
    reg_string("Kind1", "1");
    EXPECT_EQ(call(0x498ddc, {0x4e321f}), 1u);
    EXPECT_EQ(folder(0), "C:\\KX5\\");
    EXPECT_EQ(folder(1), ".");
    EXPECT_EQ(folder(2), "C:\\KX5\\");
    EXPECT_EQ(folder(4), "C:\\KX5\\");
    EXPECT_EQ(folder(3), ".");
    EXPECT_EQ(folder(5), ".");
    EXPECT_EQ(folder(6), "C:\\KX5\\");
}

TEST_F(Engine, TheCustomKind6FolderAndTooLongFolders)
{
    start();
    reg_ints({{"Kind6", 99}});
    call(0x498ddc, {0x4e321f});
    EXPECT_EQ(folder(6), ""); // custom folder missing: the game's text for that
    const std::string custom = "D:\\Games\\KX5";
    reg_string("Custom6", custom);
    call(0x498ddc, {0x4e321f});
    EXPECT_EQ(folder(6), custom);
    // Too long for the 300-byte buffer: the read fails and the base folder stands in.
    reg_string("InstallDir", std::string(400, 'q'));
    reg_ints({{"Kind2", 1}});
    g_fill(EN_FOLDERS + 300 * 3, 0x55, 300); // the next entry must stay untouched by entry 2
    call(0x498ddc, {0x4e321f});
    EXPECT_EQ(folder(2), ".");
    EXPECT_EQ(folder(3), ".");
}

TEST_F(Engine, Kind6IsLookedUpAndOtherKindsByTheirLowByte)
{
    start();
    put(0x4e35b4, "Software\\Nowhere");
    call(0x498ddc, {0x4e321f});
    const uint32_t buf = SCRATCH + 0x100, name = put(SCRATCH + 0x800, "PIC.PCX");
    EXPECT_EQ(call(0x499408, {buf, name, 0x100}), buf);
    EXPECT_EQ(text(buf), "aPIC.PCX");
    // The emulated disc drive D: holds the marker file (the data folder's KX5.EXE).
    call(0x499408, {buf, name, 0x106});
    EXPECT_EQ(text(buf), "D:PIC.PCX");
    EXPECT_EQ(g_rd32(EN_DISC_LETTER), uint32_t('D'));
    EXPECT_EQ(folder(6), "D:");
    // No drive holds it: the no-disc text and -1.
    put(EN_MARKER_NAME, "NOMARKER.TXT");
    call(0x499408, {buf, name, 0x106});
    EXPECT_EQ(text(buf), "PIC.PCX");
    EXPECT_EQ(g_rd32(EN_DISC_LETTER), 0xffffffffu);
    call(0x499408, {buf, name, 0x107});
    EXPECT_EQ(text(buf), "PIC.PCX");
    put(buf, "NAME.DAT");
    EXPECT_EQ(call(0x499564, {buf, 1}), buf);
    EXPECT_EQ(text(buf), "bNAME.DAT");
}

TEST_F(Engine, FilesLoadWholeAndShortFilesReportWhatWasRead)
{
    start();
    data.write("T.BIN", std::string("0123456789"));
    const uint32_t path = put(SCRATCH, "T.BIN");
    const uint32_t buf = SCRATCH + 0x1000;
    g_fill(buf, 0xee, 32);
    EXPECT_EQ(call(0x498d18, {buf, path}), 10u);
    EXPECT_EQ(text(buf).substr(0, 10), "0123456789");
    EXPECT_EQ(g_rd8(buf + 10), 0xee);
    // A counted read beyond the end gets what there is.
    const uint32_t size = SCRATCH + 0x800;
    const uint32_t h = call(0x498b38, {path, size});
    ASSERT_NE(h, 0xffffffffu);
    EXPECT_EQ(g_rd32(size), 10u);
    EXPECT_EQ(call(0x498bb8, {h, buf, 100}), 10u);
    call(0x498cb0, {h});
    // A missing file: -1 with size 0, and a load of 0 that leaves the buffer.
    const uint32_t none = put(SCRATCH + 0x400, "NONE.BIN");
    EXPECT_EQ(call(0x498b38, {none, size}), 0xffffffffu);
    EXPECT_EQ(g_rd32(size), 0u);
    EXPECT_EQ(call(0x498d18, {buf, none}), 0u);
}

uint32_t prepared_with[4];
uint64_t prepare(const uint32_t* w, int n)
{
    for (int i = 0; i < 4; i++)
        prepared_with[i] = rt_arg(w, n, i);
    return 0;
}
uint32_t completed;
uint64_t complete(const uint32_t* w, int n)
{
    completed = rt_arg(w, n, 1);
    return 0;
}

TEST_F(Engine, TheAsyncLoaderRunsOnAGameThreadToItsDoneFlag)
{
    start();
    rt_bind(0x41f000, prepare, "test_prepare");
    rt_bind(0x41f004, complete, "test_complete");
    data.write("P.PCX", std::string(5000, 'p'));
    const uint32_t object = SCRATCH, record = SCRATCH + 0x100, path = put(SCRATCH + 0x200, "P.PCX");
    g_wr32(object + 48, record);
    g_wr32(record + 0, 0x41f004);
    g_wr32(record + 12, 0x41f000);
    EXPECT_EQ(call(0x4a2f60, {object, path, 0}), 0u);
    EXPECT_EQ(prepared_with[3], EN_LOAD_DEFAULT_BUFFER);
    // A second start while one runs leaves it alone and gives the handle back.
    EXPECT_EQ(call(0x498bd8, {0x1234, SCRATCH + 0x4000, 1}), 0x1234u);
    int polls = 0;
    while (call(0x4a2fa4, {object}) == 0 && polls++ < 2000)
        call(rt_import_slot("Sleep"), {1}); // gives the guest lock to the loader, as the game's frame loop does
    EXPECT_EQ(g_rd32(EN_LOAD_DONE), 1u);
    EXPECT_EQ(g_rd32(EN_LOAD_THREAD), 0u);
    EXPECT_EQ(completed, EN_LOAD_DEFAULT_BUFFER);
    EXPECT_EQ(g_rd8(EN_LOAD_DEFAULT_BUFFER + 4999), 'p');
    // A file that cannot be opened: 1 after the object's preparation.
    EXPECT_EQ(call(0x4a2f60, {object, put(SCRATCH + 0x200, "NO.PCX"), 0}), 1u);
}

TEST_F(Engine, TheScenePoolHandsOutItsObjectsThenZero)
{
    start();
    call(0x492df4, {});
    EXPECT_EQ(call(0x492c44, {}), EN_POOL);
    EXPECT_EQ(g_rd32(EN_POOL + 344), 9u);
    uint32_t last = 0;
    for (int i = 1; i < 128; i++) {
        last = call(0x492d90, {});
        ASSERT_EQ(last, EN_POOL + EN_OBJ_SIZE * uint32_t(i));
        EXPECT_EQ(g_rd32(last + 16), EN_POOL);
        EXPECT_EQ(g_rd32(last + 4), EN_LIGHT_SETS); // lightGetEnv (0)
    }
    EXPECT_EQ(last + EN_OBJ_SIZE - 1, 0xa03643u); // the pool's last byte
    EXPECT_EQ(call(0x492d90, {}), 0u);
    EXPECT_EQ(g_rd32(EN_POOL_USED), 128u);
    const uint32_t a = EN_POOL + EN_OBJ_SIZE, b = a + EN_OBJ_SIZE;
    call(0x492c4c, {a});
    EXPECT_EQ(call(0x492c4c, {b}), b);
    EXPECT_EQ(g_rd32(EN_DRAW_HEAD), b);
    EXPECT_EQ(g_rd32(b + 352), a);
}

// The light defaults, stored whole: the ambient colour, each light's first
// angle, unread word and second angle, then each light's colour.
TEST_F(Engine, TheLightDefaultsWhole)
{
    start();
    g_fill(0xa0416c, 0x55, 21 * 4);
    EXPECT_EQ(call(0x495328, {}), 0u);
    const int32_t want[21] = {32, 32, 32, 30, 0, 170, 15, 0, -60, 20, 0, 60, 200, 200, 200, 128, 75, 75, 60, 128, 60};
    for (uint32_t i = 0; i < 21; i++)
        EXPECT_EQ(int32_t(g_rd32(0xa0416c + 4 * i)), want[i]) << i;
}

// A view's selection sets the viewport's origin at half its screen width and
// height, each halved toward zero.
TEST_F(Engine, SelectingAViewPutsTheOriginAtHalfItsScreen)
{
    start();
    const struct {
        int32_t w, h;
        uint32_t x, y;
    } cases[] = {
        {640, 481, 320, 240},
        {-3, 200, 0xffffffff, 100},
    };
    g_fill(0xa03b70, 0x7f, 148); // view 0, before view 1
    for (const auto& k : cases) {
        g_wr32(0xa03b70 + 148 + 16, uint32_t(k.w));
        g_wr32(0xa03b70 + 148 + 20, uint32_t(k.h));
        kit::call_log log;
        const rt_callbacks cb = log.callbacks(0x3800000);
        view_select(&cb, 1);
        EXPECT_EQ(log.starting("48bb10"), std::vector<std::string>{kit::call_line("48bb10", {k.x, k.y})}) << k.w;
    }
}

// Sets 0..4 take an ambient colour, each value its low 16 bits signed; a
// higher set number changes nothing.
TEST_F(Engine, AmbientColoursGoToSetsZeroToFour)
{
    start();
    g_fill(0xa041c0, 0x55, 6 * 108);
    const uint32_t w4[4] = {4, 0x10005, 0xffff, 7};
    EXPECT_EQ(rt_call(0x4952f4, w4, 4), 0u);
    EXPECT_EQ(int32_t(g_rd32(0xa041c0 + 4 * 108)), 5);
    EXPECT_EQ(int32_t(g_rd32(0xa041c0 + 4 * 108 + 4)), -1);
    EXPECT_EQ(int32_t(g_rd32(0xa041c0 + 4 * 108 + 8)), 7);
    const uint32_t w5[4] = {5, 1, 2, 3};
    EXPECT_EQ(rt_call(0x4952f4, w5, 4), 0u);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(g_rd32(0xa041c0 + 5 * 108 + 4 * i), 0x55555555u) << i;
}

void put_double(uint32_t at, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, 8);
    g_wr64(at, bits);
}

TEST_F(Engine, TheVolumeScaleGivesHundredthsOfADecibel)
{
    start();
    // 2000 x log10(v / 10000) as ln(v x 1e-4) x 868.59, above -10000.
    put_double(0x4e3710, 1e-4);
    put_double(0x4e3718, 2000.0 / std::log(10.0));
    put_double(0x4e3720, -10000.0);
    // Truncated toward zero: ln(0.1) x 868.59 is -1999.99..., which gives -1999.
    const struct {
        uint32_t v;
        int32_t mb;
    } cases[] = {{10000, 0}, {5000, -602}, {1000, -1999}, {1, -7999}, {0, -10000}, {0x80000000, -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(int32_t(dsound_volume_mb(c.v, 0x4e3710, 0x4e3718, 0x4e3720)), c.mb) << c.v;
    put_double(0x4e3720, -1000.0); // not above the third constant: silent
    EXPECT_EQ(int32_t(dsound_volume_mb(1, 0x4e3710, 0x4e3718, 0x4e3720)), -10000);
}

TEST_F(Engine, AClosedSoundDeviceClosesToNothing)
{
    start();
    const uint32_t dev = SCRATCH;
    EXPECT_EQ(call(0x4b9674, {dev}), 0u);
    EXPECT_EQ(call(0x4b93cc, {dev}), dev);
    g_wr32(dev + 24, 1); // open without DirectSound or buffer
    EXPECT_EQ(call(0x4b9674, {dev}), EN_E_FAIL);
    EXPECT_EQ(g_rd32(dev + 24), 0u);
}

// An open device: the buffer's last volume on the scale of its own caller,
// then the buffer stopped and released, then DirectSound released; the device
// is left closed with neither object.
TEST_F(Engine, AnOpenDeviceSetsTheBuffersVolumeThenReleasesTheBufferAndDirectSound)
{
    start();
    put_double(0x4e3710, 1e-4); // the destructor's scale: 1000 x log10(v / 10000)
    put_double(0x4e3718, 1000.0 / std::log(10.0));
    put_double(0x4e3720, -10000.0);
    put_double(0x4e3728, 1e-4); // the close's scale: 2000 x log10(v / 10000)
    put_double(0x4e3730, 2000.0 / std::log(10.0));
    put_double(0x4e3738, -10000.0);
    constexpr uint32_t DEV = SCRATCH + 0x100, DS = SCRATCH + 0x200, BUF = SCRATCH + 0x300;
    constexpr uint32_t DS_TABLE = SCRATCH + 0x400, BUF_TABLE = SCRATCH + 0x500;
    for (uint32_t at = 0; at < 76; at += 4) {
        g_wr32(DS_TABLE + at, 0x41d000 + at);
        g_wr32(BUF_TABLE + at, 0x41e000 + at);
    }
    g_wr32(DS, DS_TABLE);
    g_wr32(BUF, BUF_TABLE);
    kit::call_log log;
    const rt_callbacks cb = log.callbacks(SCRATCH + 0x1000);
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "41e03c" ? 0x8878000a : name == "41d008" ? 3 : 0;
    };
    const struct {
        const char* what;
        uint32_t (*run)(const rt_callbacks*, uint32_t);
        uint32_t result;
        std::vector<std::string> calls;
    } cases[] = {
        {"close", dsound_close, 3,
         {kit::call_line("41e03c", {BUF, 0xfffff831}), kit::call_line("4b94c4", {DEV, 0x8878000a}),
          kit::call_line("41e048", {BUF}), kit::call_line("41e008", {BUF}), kit::call_line("41d008", {DS})}},
        {"destructor", dsound_device_dtor, DEV,
         {kit::call_line("4b99b4", {DEV, BUF, 0xfffffc19}), kit::call_line("41e048", {BUF}),
          kit::call_line("41e008", {BUF}), kit::call_line("41d008", {DS})}},
    };
    for (const auto& c : cases) {
        g_wr32(DEV - 4, 0); // the word before the device is no part of it
        g_wr32(DEV + 0, DS);
        g_wr32(DEV + 4, BUF);
        g_wr32(DEV + 16, 1000);
        g_wr32(DEV + 24, 1);
        log.lines.clear();
        EXPECT_EQ(c.run(&cb, DEV), c.result) << c.what;
        EXPECT_EQ(log.lines, c.calls) << c.what;
        EXPECT_EQ(g_rd32(DEV + 4), 0u) << c.what;
        EXPECT_EQ(g_rd32(DEV + 0), 0u) << c.what;
        EXPECT_EQ(g_rd32(DEV + 24), 0u) << c.what;
    }
}

// The any-input test: the low bytes of the mouse button, the session mode
// and the first key, ORed.
TEST_F(Engine, AnyInputIsTheLowBytesOfItsThreeSourcesOred)
{
    start();
    kit::call_log log;
    uint32_t answers[3] = {};
    log.stand_in_over(gf::carsys_input_mouse_button, "mouse");
    log.stand_in_over(gf::carsys_session_mode, "mode");
    log.stand_in_over(gf::first_key, "key");
    log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return answers[name == "mouse" ? 0 : name == "mode" ? 1 : 2];
    };
    const struct {
        uint32_t mouse, mode, key, any;
    } rows[] = {{1, 0, 0, 1}, {0, 2, 0, 2}, {0, 0, 1, 1}, {0x100, 0x200, 0x300, 0}, {0x181, 0x40, 2, 0xc3}};
    for (const auto& r : rows) {
        answers[0] = r.mouse;
        answers[1] = r.mode;
        answers[2] = r.key;
        EXPECT_EQ(call(0x493694, {}), r.any) << r.mouse << " " << r.mode << " " << r.key;
    }
    EXPECT_EQ(log.lines.size(), 15u);
}

// Each reader weighs the counter's high word by its own double; the mark is
// also kept.
TEST_F(Engine, TheClockAndItsMarkWeighTheCountersHighWordEachByItsOwnDouble)
{
    start();
    const auto put_double = [](uint32_t at, double v) {
        uint64_t bits;
        memcpy(&bits, &v, 8);
        g_wr64(at, bits);
    };
    put_double(0x4e2e58, 1000.0);
    put_double(0x4e2e68, 2000.0);
    put_double(0xa03660, 0.5);
    g_wr32(0xa03668, 1);
    kit::call_log log;
    log.stand_in_over(rt_import_slot("QueryPerformanceCounter"), "counter");
    log.answer = [](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
        g_wr32(w[0], 16);
        g_wr32(w[0] + 4, 1);
        return 1;
    };
    EXPECT_EQ(call(0x493038, {}), 508u);
    EXPECT_EQ(call(0x4931fc, {}), 1008u);
    EXPECT_EQ(g_rd32(0xa03654), 1008u);
}

TEST_F(Engine, ThePixelFormatCodeFollowsTheMasks)
{
    start();
    kit::call_log log;
    uint32_t masks[3] = {};
    log.stand_in_over(gf::ddraw_get_pixel_masks, "masks");
    log.answer = [&](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
        for (uint32_t i = 0; i < 3; i++)
            g_wr32(w[1 + i], masks[i]);
        return 0xabcdef77;
    };
    const struct {
        uint32_t red, green, blue, code;
    } rows[] = {{0x7c00, 0x3e0, 0x1f, 0}, {0xf800, 0x7e0, 0x1f, 1}, {0x7c00, 0x3e0, 0x3f, 2}, {0xff0000, 0xff00, 0xff, 2}};
    for (const auto& r : rows) {
        masks[0] = r.red;
        masks[1] = r.green;
        masks[2] = r.blue;
        EXPECT_EQ(call(0x49628c, {}), 0xabcdef00 | r.code) << std::hex << r.red << " " << r.green << " " << r.blue;
        EXPECT_EQ(g_rd8(0xa2dba5), r.code);
    }
}

// The texture page table is cleared to its end and its two header words; a
// six-word record gets 0, 0, 0, 0, 0, 1; closing with no textures in use
// answers 0.
TEST_F(Engine, TheResourceTablesAndASixWordRecordAreReset)
{
    start();
    g_fill(0xa30c44, 0x55, 0x6000 + 20);
    EXPECT_EQ(call(0x496fb4, {}), 0u);
    EXPECT_EQ(g_rd32(0xa30c44), 0x55555555u);
    for (uint32_t at : {0xa30c48u, 0xa33c48u, 0xa36c44u})
        EXPECT_EQ(g_rd32(at), 0u) << std::hex << at;
    EXPECT_EQ(g_rd32(0xa36c48), 0u);
    EXPECT_EQ(g_rd32(0xa36c4c), 0x55555555u);
    EXPECT_EQ(g_rd32(0xa36c54), 0u);

    const uint32_t r = SCRATCH + 0x100;
    g_fill(r - 4, 0x55, 32);
    EXPECT_EQ(call(0x4979fc, {r}), r);
    const uint32_t want[8] = {0x55555555, 0, 0, 0, 0, 0, 1, 0x55555555};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(g_rd32(r - 4 + 4 * i), want[i]) << i;

    EXPECT_EQ(call(0x497828, {}), 0u);
}

// The engine's registry functions: each Win32 call they make, word for word,
// with its result handed back unchanged, and the path set once by default.
constexpr uint32_t FRAME = 0x3800000, KEY = 0x2000000, NAME = 0x2000100, DATA = 0x2000200, SIZE = 0x2000300,
                   SUB = 0x2000400;
constexpr uint32_t HANDLE = 0x5151, RESULT = 0x57;

struct RegistryCalls : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(en_test::engine_image()));
        cb = log.callbacks(FRAME);
        log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "lstrlenA")
                return 7;
            return name.rfind("Reg", 0) == 0 ? RESULT : 0;
        };
        g_wr32(KEY, HANDLE);
        g_fill(FRAME, 0xcc, 16);
    }
};

TEST_F(RegistryCalls, EachFunctionMakesItsOneCallWithItsWords)
{
    const struct {
        const char* what;
        std::function<uint32_t(const rt_callbacks*)> run;
        std::string want;
        uint32_t frame_word; // the word left in the frame, 0xcccccccc when none is put there
    } cases[] = {
        {"open", [](auto cb) { return reg_open(cb, KEY, 0x80000002, 0); },
         kit::call_line("RegOpenKeyExA", {0x80000002, 0xbdfb38, 0, 0xf003f, KEY}), 0xcccccccc},
        {"open a sub-key", [](auto cb) { return reg_open(cb, KEY, 0x80000001, SUB); },
         kit::call_line("RegOpenKeyExA", {0x80000001, SUB, 0, 0xf003f, KEY}), 0xcccccccc},
        {"create", [](auto cb) { return reg_create(cb, KEY, 0x80000002, 0); },
         kit::call_line("RegCreateKeyExA", {0x80000002, 0xbdfb38, 0, 0, 0, 0xf003f, 0, KEY, FRAME}), 0xcccccccc},
        {"flush", [](auto cb) { return reg_flush(cb, KEY); }, kit::call_line("RegCloseKey", {HANDLE}), 0xcccccccc},
        {"read a word", [](auto cb) { return reg_read_int(cb, KEY, NAME, DATA); },
         kit::call_line("RegQueryValueExA", {HANDLE, NAME, 0, 0, DATA, FRAME}), 4},
        {"read data", [](auto cb) { return reg_read_data(cb, KEY, NAME, DATA, SIZE); },
         kit::call_line("RegQueryValueExA", {HANDLE, NAME, 0, 0, DATA, SIZE}), 0xcccccccc},
        {"write a word", [](auto cb) { return reg_write_int(cb, KEY, NAME, 0x1234); },
         kit::call_line("RegSetValueExA", {HANDLE, NAME, 0, 4, FRAME, 4}), 0x1234},
        {"write a text", [](auto cb) { return reg_write_string(cb, KEY, NAME, DATA); },
         kit::call_line("RegSetValueExA", {HANDLE, NAME, 0, 1, DATA, 7}), 0xcccccccc},
        {"write data", [](auto cb) { return reg_write_data(cb, KEY, NAME, DATA, 60); },
         kit::call_line("RegSetValueExA", {HANDLE, NAME, 0, 3, DATA, 60}), 0xcccccccc},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        g_fill(FRAME, 0xcc, 16);
        EXPECT_EQ(c.run(&cb), RESULT) << c.what;
        EXPECT_EQ(log.starting("Reg"), std::vector<std::string>{c.want}) << c.what;
        EXPECT_EQ(g_rd32(FRAME), c.frame_word) << c.what;
    }
}

// Only the first request for the default path copies it; a path of the
// caller's own is copied every time. The default request answers 1.
TEST_F(RegistryCalls, TheDefaultPathIsCopiedOnceAndAnExplicitOneAlways)
{
    g_wr32(0x4e8528, 1);
    EXPECT_EQ(reg_default_path(&cb, 0), 1u);
    EXPECT_EQ(reg_default_path(&cb, 0), 1u);
    EXPECT_EQ(reg_default_path(&cb, DATA), 0u);
    EXPECT_EQ(reg_set_path(&cb, KEY, DATA), KEY);
    EXPECT_EQ(reg_set_path(&cb, KEY, 0), KEY);
    EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("lstrcpyA", {0xbdfb38, 0x4e35b4}),
                                                   kit::call_line("lstrcpyA", {0xbdfb38, DATA}),
                                                   kit::call_line("lstrcpyA", {0xbdfb38, DATA})}));
    EXPECT_EQ(g_rd32(0x4e8528), 0u);
}

} // namespace
} // namespace small_services_test
