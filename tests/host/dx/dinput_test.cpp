/*
 * Tests the host's DirectInput objects from the guest's side: calls go through an import slot or
 * by method offset, and records are read and written in guest memory. The DInput fixture loads a
 * small game image, binds the host functions and creates the DirectInput object. Its helpers then
 * make devices, lay out formats and properties, and read states and queued events. Keys are
 * pressed by writing SDL's key array, while joysticks come from a scripted pad or an SDL virtual
 * joystick. The enumeration callback stores records in file-wide variables, so tests clear those
 * before enumerating.
 */
#include "host/dx/dinput.h"

#include "host/runtime/bind.h"
#include "host/dx/dx_com.h"
#include "host/runtime/guest_mem.h"
#include "host/dx/input_joy.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/user32/win32_keys.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// These must stay at global scope: inside dinput_test they would declare different functions, and
// the link would fail.
void rt_bind_host_dx_com();
void rt_bind_host_input_dinput();

namespace dinput_test {
namespace {

// SetUp gives this guest address to the image as the import's slot and then calls through it, so
// both uses must agree.
constexpr uint32_t DI_CREATE_SLOT = 0xc90810;
constexpr uint32_t ENUM_CB = 0x500000; // a guest address the tests bind their callbacks to

// DirectInput's results, the properties the game sets and the records' fields
// the game reads, pinned whole.
TEST(DinputNumbers, ResultsPropertiesAndRecordFieldsWhole)
{
    // A failed comparison prints only the pair's position in this table, counted from 0.
    const std::pair<uint32_t, uint32_t> words[] = {
        {DI_E_NOTFOUND, 0x80070002}, {DI_E_NOTBUFFERED, 0x80070001}, {DI_E_NOTACQUIRED, 0x8007000c},
        {DI_E_ACQUIRED, 0x800700aa}, {DI_E_DEVICENOTREG, 0x80040154}, {DIPROP_BUFFERSIZE, 1}, {DIPROP_AXISMODE, 2},
        {DIPROP_RANGE, 4}, {DIPROP_DEADZONE, 5}, {DIDC_dwSize, 0}, {DIDC_dwFlags, 4}, {DIDC_dwDevType, 8},
        {DIDC_dwAxes, 12}, {DIDC_dwButtons, 16}, {DIDC_dwPOVs, 20}, {DIDC_MAX, 44}, {DIDI_tszInstanceName, 40},
        {DIDI_tszProductName, 300}, {DIDOI_dwSize, 0}, {DIDOI_guidType, 4}, {DIDOI_dwOfs, 20}, {DIDOI_dwType, 24},
        {DIDOI_dwFlags, 28}, {DIDOI_tszName, 32}, {DIDOI_wUsagePage, 304}, {DIDOI_wUsage, 306}, {DIPH_dwSize, 0},
        {DIPH_dwHeaderSize, 4}, {DIPH_dwObj, 8}, {DIPH_dwHow, 12}, {DIPD_dwData, 16}, {DIPR_lMin, 16},
        {DIPR_lMax, 20},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// Byte offsets into an object's method table, four bytes to a method. DirectInput and device
// objects have tables of their own, so 0x0c is CreateDevice on one and GetCapabilities on the
// other; an offset means nothing without the right kind of object.
enum : int {
    QI = 0x00, RELEASE = 0x08,
    DI_CREATE_DEVICE = 0x0c, DI_ENUM_DEVICES = 0x10,
    GET_CAPS = 0x0c, ENUM_OBJECTS = 0x10, GET_PROP = 0x14, SET_PROP = 0x18, ACQUIRE = 0x1c,
    UNACQUIRE = 0x20, GET_STATE = 0x24, GET_DATA = 0x28, SET_FORMAT = 0x2c, GET_OBJECT_INFO = 0x38,
    GET_DEVICE_INFO = 0x3c, POLL = 0x64,
};

// GUIDs are kept as they lie in memory, with the first word little-endian: 61 2B 1D 6F reads as
// 6f1d2b61. The keyboard and the mouse differ only in that first byte.
const uint8_t GUID_KEYBOARD[16] = {0x61, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                   0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
const uint8_t GUID_MOUSE[16] = {0x60, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

// Shared by all tests in the process and not reset by the fixture. A test that counts records
// clears the list first, and one that sets enum_answer to 0 must put it back to 1.
std::vector<std::vector<uint8_t>> enumerated;
uint32_t enum_answer = 1;
// Serves both device and object enumeration, since each record begins with its own size. The bytes
// are copied out so that tests can look at them after the callback has returned. A nonzero answer
// continues the enumeration and 0 ends it.
uint64_t record_instance(const uint32_t* w, int n)
{
    uint32_t at = rt_arg(w, n, 0);
    std::vector<uint8_t> bytes(g_rd32(at));
    g_read(at, bytes.data(), bytes.size());
    enumerated.push_back(bytes);
    return enum_answer;
}

// SDL's own key state, written the way its video back end does for a key.
void hold(SDL_Scancode key, bool down)
{
    // SDL hands out a pointer to its live array, so the next read sees the change, but no key
    // event is posted.
    const_cast<Uint8*>(SDL_GetKeyboardState(nullptr))[key] = down;
}

// One entry of a data format, written to guest memory by format().
struct Format {
    uint32_t pguid; // guest address of a type GUID, or 0
    uint32_t ofs;
    // The low byte is the kind (3 axis, 0x0C button, 0x10 POV), the middle 16 bits the instance,
    // with FFFF for any, and the top bit marks the entry optional. So 0x0000010C is button 1 and
    // 0x80FFFF10 is any POV, if there is one.
    uint32_t type;
};

struct DInput : kit::guest_process {
    kit::guest_scratch scratch{0x200000};
    uint32_t di = 0;

    // The order matters: the image must be loaded before its import can be bound, and the import
    // bound before the call through its slot can reach the host.
    void SetUp() override
    {
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("DINPUT.dll", DI_CREATE_SLOT, {{"DirectInputCreateA"}});
        ASSERT_NO_FATAL_FAILURE(load(pe));
        // Reading a setting here keeps that message out of the stderr that tests capture later and
        // compare whole.
        settings_int("debug.shot_frame", 0); // the first read writes the settings file, and says so
        bind({rt_bind_host_dx_com, rt_bind_host_input_dinput});
        rt_bind(ENUM_CB, record_instance, "test enum callback");
        uint32_t out = scratch.alloc(4);
        // The arguments of DirectInputCreateA: the instance handle, version 5.0, where to store
        // the object, and no outer object.
        const uint32_t words[4] = {0x400000, 0x500, out, 0};
        ASSERT_EQ(rt_call(DI_CREATE_SLOT, words, 4), DX_OK);
        di = g_rd32(out);
        ASSERT_NE(di, 0u);
    }
    // SDL's key array belongs to the process, not the test, so a key left held by a failed
    // assertion would show up in the next test's reads.
    void TearDown() override
    {
        for (int k = 0; k < SDL_NUM_SCANCODES; k++)
            hold(SDL_Scancode(k), false);
    }

    uint32_t call(uint32_t obj, int offset, std::initializer_list<uint32_t> args = {})
    {
        return kit::com_call(obj, offset, args);
    }
    // Returns the device address the call stored, and through result, if given, its answer.
    uint32_t create(const uint8_t guid[16], uint32_t* result = nullptr)
    {
        uint32_t out = scratch.alloc(4);
        // A marker, so that a refused create returns 0 here only if the host really stored 0.
        g_wr32(out, 0xdeadbeef);
        uint32_t r = call(di, DI_CREATE_DEVICE, {scratch.bytes(guid, 16), out, 0});
        if (result)
            *result = r;
        return g_rd32(out);
    }
    uint32_t keyboard() { return create(GUID_KEYBOARD); }
    // The first enumerated joystick's device.
    uint32_t joystick(int index = 0)
    {
        // Index counts from this enumeration, so records left by an earlier one must go first.
        enumerated.clear();
        EXPECT_EQ(call(di, DI_ENUM_DEVICES, {4, ENUM_CB, 0, 0}), DX_OK);
        EXPECT_GT(enumerated.size(), size_t(index));
        // The identity comes from the bytes the host itself reported, so this takes a game's
        // route: enumerate, then create by instance GUID.
        return create(enumerated[size_t(index)].data() + DIDI_guidInstance);
    }
    // A published axis type GUID {A36D02xx-C9F3-11CF-BFC7-444553540000}.
    uint32_t type_guid(uint8_t low)
    {
        // Only the low byte picks the type: 0xE0 is X, 0xE1 Y and 0xE2 Z.
        const uint8_t g[16] = {low, 0x02, 0x6D, 0xA3, 0xF3, 0xC9, 0xCF, 0x11,
                               0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
        return scratch.bytes(g, 16);
    }
    // Lays out a data format in guest memory, the entry array first and then the 24-byte header
    // pointing to it, and returns the header's address. Nothing is checked here, so tests can
    // build formats the device must refuse.
    uint32_t format(uint32_t data_size, const std::vector<Format>& objs)
    {
        // The spare 16 bytes give an empty entry list a real address too.
        uint32_t odf = scratch.alloc(uint32_t(objs.size()) * 16 + 16);
        for (size_t i = 0; i < objs.size(); i++) {
            uint32_t at = odf + uint32_t(i) * 16;
            g_wr32(at + DIODF_pguid, objs[i].pguid);
            g_wr32(at + DIODF_dwOfs, objs[i].ofs);
            g_wr32(at + DIODF_dwType, objs[i].type);
        }
        uint32_t f = scratch.alloc(24);
        g_wr32(f + DIDF_dwSize, 24);
        g_wr32(f + DIDF_dwObjSize, 16);
        g_wr32(f + DIDF_dwDataSize, data_size);
        g_wr32(f + DIDF_dwNumObjs, uint32_t(objs.size()));
        g_wr32(f + DIDF_rgodf, odf);
        return f;
    }
    // X at 0, Y at 4, the POV at 8 and buttons 0-3 at 12-15 (any instance).
    uint32_t small_format()
    {
        // The packet is 16 bytes: three 4-byte values, with the fourth word split among four
        // one-byte buttons. The axis entries accept any instance but are held to X or Y by their
        // type GUIDs; the button entries name instances 0 to 3.
        return format(16, {{type_guid(0xE0), 0, 0x00FFFF03},
                           {type_guid(0xE1), 4, 0x00FFFF03},
                           {0, 8, 0x80FFFF10},
                           {0, 12, 0x0000000C},
                           {0, 13, 0x0000010C},
                           {0, 14, 0x0000020C},
                           {0, 15, 0x0000030C}});
    }
    // Builds a property record: a 16-byte header and one value. How says what obj means: 0 the
    // whole device, 1 an offset in the data, 2 an object id. Header can be set wrong on purpose to
    // test the size check.
    uint32_t prop_dword(uint32_t how, uint32_t obj, uint32_t data, uint32_t header = 16)
    {
        uint32_t p = scratch.alloc(20);
        g_wr32(p + DIPH_dwSize, 20);
        g_wr32(p + DIPH_dwHeaderSize, header);
        g_wr32(p + DIPH_dwObj, obj);
        g_wr32(p + DIPH_dwHow, how);
        g_wr32(p + DIPD_dwData, data);
        return p;
    }
    uint32_t prop_range(uint32_t how, uint32_t obj, int32_t lo, int32_t hi)
    {
        uint32_t p = prop_dword(how, obj, 0);
        g_wr32(p + DIPH_dwSize, 24);
        g_wr32(p + DIPR_lMin, uint32_t(lo));
        g_wr32(p + DIPR_lMax, uint32_t(hi));
        return p;
    }
    // Returns the packet with 16 more bytes behind it. All are set to 0x55 beforehand, so a test
    // can tell a written zero from an untouched byte and see a write past size.
    std::vector<uint8_t> state(uint32_t dev, uint32_t size, uint32_t* result = nullptr)
    {
        uint32_t buf = scratch.alloc(size + 16);
        g_fill(buf, 0x55, size + 16);
        uint32_t r = call(dev, GET_STATE, {size, buf});
        if (result)
            *result = r;
        std::vector<uint8_t> out(size + 16);
        g_read(buf, out.data(), out.size());
        return out;
    }
    struct Data {
        uint32_t result;
        std::vector<di_event> events;
    };
    // The count word goes in as the number wanted and comes back as the number delivered; events
    // takes its length from it whatever the result is, so check the result first.
    Data data(uint32_t dev, uint32_t want, uint32_t flags = 0)
    {
        // Want may be 0xFFFFFFFF, meaning all, so the buffer stops at 64 events: 64 * 16 + 16 =
        // 1040 bytes. A test must not have more than that queued.
        uint32_t buf = scratch.alloc((want < 64 ? want : 64) * 16 + 16);
        uint32_t count = scratch.alloc(4);
        g_wr32(count, want);
        Data d;
        d.result = call(dev, GET_DATA, {16, buf, count, flags});
        d.events.resize(g_rd32(count));
        g_read(buf, d.events.data(), d.events.size() * 16);
        return d;
    }
};

// Copies the bytes, since the offset need not be aligned; at + 4 must not pass the end of b.
int32_t i32(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v;
    memcpy(&v, &b[at], 4);
    return v;
}

TEST_F(DInput, KeyboardStateShowsHeldKeysAtTheirCodes)
{
    uint32_t kbd = keyboard();
    ASSERT_NE(kbd, 0u);
    uint32_t r = 0;
    state(kbd, 256, &r);
    EXPECT_EQ(r, DI_E_NOTACQUIRED);
    ASSERT_EQ(call(kbd, ACQUIRE), DX_OK);
    hold(SDL_SCANCODE_ESCAPE, true);
    std::vector<uint8_t> s = state(kbd, 256, &r);
    EXPECT_EQ(r, DX_OK);
    // Checks all 256 bytes, so a key that also sets a wrong code fails. Escape has code 1.
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(s[size_t(i)], i == 1 ? 0x80 : 0) << i;
    EXPECT_EQ(s[256], 0x55);
    // A short buffer takes only its bytes.
    s = state(kbd, 4);
    EXPECT_EQ(s[1], 0x80);
    EXPECT_EQ(s[4], 0x55);
    hold(SDL_SCANCODE_ESCAPE, false);
    // Extended keys are their base code plus 128, so keypad Enter is 28 + 128 = 156. A code of -1
    // matches no index, so F13 must leave the whole array clear.
    struct {
        SDL_Scancode key;
        int code;
    } keys[] = {
        {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_UP, 200},   {SDL_SCANCODE_RGUI, 220},
        {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_APPLICATION, 221},
        {SDL_SCANCODE_PAUSE, 197},  {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_F13, -1},
    };
    for (auto& k : keys) {
        hold(k.key, true);
        s = state(kbd, 256);
        for (int i = 0; i < 256; i++)
            EXPECT_EQ(s[size_t(i)], i == k.code ? 0x80 : 0) << SDL_GetScancodeName(k.key) << " " << i;
        hold(k.key, false);
    }
}

TEST_F(DInput, KeyboardBufferedDataGivesPressAndReleaseInOrder)
{
    uint32_t kbd = keyboard();
    uint32_t count = scratch.alloc(4);
    // The device has no buffer yet either, so this fixes which error comes first; the missing
    // buffer is reported only once it is acquired.
    EXPECT_EQ(call(kbd, GET_DATA, {16, 0, count, 0}), DI_E_NOTACQUIRED);
    ASSERT_EQ(call(kbd, ACQUIRE), DX_OK);
    EXPECT_EQ(data(kbd, 8).result, DI_E_NOTBUFFERED);
    ASSERT_EQ(call(kbd, UNACQUIRE), DX_OK);
    EXPECT_EQ(call(kbd, UNACQUIRE), DI_NOEFFECT);
    ASSERT_EQ(call(kbd, SET_PROP, {DIPROP_BUFFERSIZE, prop_dword(0, 0, 16)}), DX_OK);
    // Filled with 0, so the 16 read below can only have come from the device.
    uint32_t p = prop_dword(0, 0, 0);
    ASSERT_EQ(call(kbd, GET_PROP, {DIPROP_BUFFERSIZE, p}), DX_OK);
    EXPECT_EQ(g_rd32(p + DIPD_dwData), 16u);
    EXPECT_EQ(call(kbd, GET_PROP, {DIPROP_RANGE, p}), DX_E_NOTIMPL);
    ASSERT_EQ(call(kbd, ACQUIRE), DX_OK);

    EXPECT_TRUE(data(kbd, 8).events.empty());
    uint32_t before = SDL_GetTicks();
    hold(SDL_SCANCODE_A, true);
    Data d = data(kbd, 8);
    ASSERT_EQ(d.result, DX_OK);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].ofs, 30u);
    EXPECT_EQ(d.events[0].data, 0x80u);
    EXPECT_GE(d.events[0].time, before);
    EXPECT_EQ(d.events[0].seq, 1u);
    hold(SDL_SCANCODE_A, false);
    d = data(kbd, 8);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].ofs, 30u);
    EXPECT_EQ(d.events[0].data, 0u);
    EXPECT_EQ(d.events[0].seq, 2u);
    // Sequence numbers keep rising across Acquire; changes come in code order.
    call(kbd, UNACQUIRE);
    call(kbd, ACQUIRE);
    // Up is held first, yet Escape must be reported first: one read finds both changes by
    // comparing key states, and so cannot know which came earlier.
    hold(SDL_SCANCODE_UP, true);
    hold(SDL_SCANCODE_ESCAPE, true);
    d = data(kbd, 8);
    ASSERT_EQ(d.events.size(), 2u);
    EXPECT_EQ(d.events[0].ofs, 1u);
    EXPECT_EQ(d.events[0].seq, 3u);
    EXPECT_EQ(d.events[1].ofs, 200u);
    EXPECT_EQ(d.events[1].seq, 4u);
    // A key pressed and released between two reads leaves no trace.
    hold(SDL_SCANCODE_B, true);
    hold(SDL_SCANCODE_B, false);
    EXPECT_TRUE(data(kbd, 8).events.empty());
}

TEST_F(DInput, KeyScriptKeysReachTheKeyboardDevice)
{
    uint32_t kbd = keyboard();
    call(kbd, SET_PROP, {DIPROP_BUFFERSIZE, prop_dword(0, 0, 8)});
    call(kbd, ACQUIRE);
    win32_keys_virtual(SDL_SCANCODE_W, 1);
    // This read sees the press before the buffered read does, and must not swallow it: the event
    // is still expected below.
    EXPECT_EQ(state(kbd, 256)[17], 0x80);
    Data d = data(kbd, 8);
    win32_keys_virtual(SDL_SCANCODE_W, 0);
    EXPECT_EQ(state(kbd, 256)[17], 0);
    Data up = data(kbd, 8);
    ASSERT_EQ(d.events.size(), 1u);
    ASSERT_EQ(up.events.size(), 1u);
    EXPECT_EQ(d.events[0].ofs, 17u);
    EXPECT_EQ(d.events[0].data, 0x80u);
    EXPECT_EQ(up.events[0].ofs, 17u);
    EXPECT_EQ(up.events[0].data, 0u);
    // Consecutive numbers show that the reads in between queued nothing extra.
    EXPECT_EQ(up.events[0].seq, d.events[0].seq + 1);
}

TEST_F(DInput, KeyboardBufferOverflowsAndPeeks)
{
    uint32_t kbd = keyboard();
    // There is room for two of the three presses below. In code order A and S fit and D is
    // dropped.
    call(kbd, SET_PROP, {DIPROP_BUFFERSIZE, prop_dword(0, 0, 2)});
    call(kbd, ACQUIRE);
    hold(SDL_SCANCODE_A, true);
    hold(SDL_SCANCODE_S, true);
    hold(SDL_SCANCODE_D, true);
    Data d = data(kbd, 8, 1); // a peek
    EXPECT_EQ(d.result, DI_BUFFEROVERFLOW);
    ASSERT_EQ(d.events.size(), 2u);
    // The peek removed nothing, so this read still starts with A, code 30. The overflow was
    // reported by the peek and is not reported again.
    d = data(kbd, 1);
    EXPECT_EQ(d.result, DX_OK);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].ofs, 30u);
    // Without a buffer the count says how many are taken.
    uint32_t count = scratch.alloc(4);
    g_wr32(count, 0xFFFFFFFF);
    // S is the one event left. A null buffer discards it and reports 1, and the read after this
    // finds nothing: the lost press of D does not turn up late.
    EXPECT_EQ(call(kbd, GET_DATA, {16, 0, count, 0}), DX_OK);
    EXPECT_EQ(g_rd32(count), 1u);
    EXPECT_TRUE(data(kbd, 0xFFFFFFFF).events.empty());
    hold(SDL_SCANCODE_A, false);
    hold(SDL_SCANCODE_S, false);
    // Only the releases of A and S are queued, as D is still held.
    d = data(kbd, 0xFFFFFFFF); // takes them all
    EXPECT_EQ(d.events.size(), 2u);
}

TEST_F(DInput, RefusesTheMouseAndUnknownDevicesOnce)
{
    env.set("KX5_DEBUG", "1"); // no news to a player: said only when debugging
    testing::internal::CaptureStderr();
    uint32_t r = 0;
    EXPECT_EQ(create(GUID_MOUSE, &r), 0u);
    EXPECT_EQ(r, DI_E_DEVICENOTREG);
    // The same refusal a second time. Comparing the whole log with a single line below proves that
    // it was not logged again.
    create(GUID_MOUSE, &r);
    EXPECT_EQ(r, DI_E_DEVICENOTREG);
    std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "kx5 host: DirectInput: device 6f1d2b60 refused (keyboard and joysticks only)\n";
    EXPECT_EQ(log, line);
    uint32_t out = scratch.alloc(4);
    EXPECT_EQ(call(di, DI_CREATE_DEVICE, {0, out, 0}), DX_E_INVALIDARG);
    // Passes one argument of three: a missing argument is refused just as a null GUID is.
    EXPECT_EQ(call(di, DI_CREATE_DEVICE, {scratch.bytes(GUID_KEYBOARD, 16)}), DX_E_INVALIDARG);
    const uint32_t few[2] = {0, 0};
    EXPECT_EQ(rt_call(DI_CREATE_SLOT, few, 2), DX_E_INVALIDARG);
}

TEST_F(DInput, KeyboardMethodsAnswerAsTheTableSays)
{
    uint32_t kbd = keyboard();
    uint32_t caps = scratch.alloc(48);
    g_fill(caps, 0x55, 48);
    // Asks for the short 24-byte record. The word at 24 must keep its 0x55 filling, which shows
    // that the device writes no more than the caller's size.
    g_wr32(caps, 24);
    ASSERT_EQ(call(kbd, GET_CAPS, {caps}), DX_OK);
    EXPECT_EQ(g_rd32(caps + DIDC_dwFlags), 1u);
    EXPECT_EQ(g_rd32(caps + DIDC_dwDevType), 0x403u);
    EXPECT_EQ(g_rd32(caps + DIDC_dwAxes), 0u);
    EXPECT_EQ(g_rd32(caps + DIDC_dwButtons), 128u);
    EXPECT_EQ(g_rd32(caps + DIDC_dwPOVs), 0u);
    EXPECT_EQ(g_rd32(caps + 24), 0x55555555u);
    EXPECT_EQ(call(kbd, POLL), DI_NOEFFECT);
    EXPECT_EQ(call(kbd, GET_OBJECT_INFO, {scratch.alloc(316), 0, 1}), DX_E_NOTIMPL);
    // The format here is never filled in: the keyboard accepts it regardless, and the other
    // keyboard tests acquire without setting one.
    EXPECT_EQ(call(kbd, SET_FORMAT, {scratch.alloc(24)}), DX_OK);
    // The same object answers every device identifier.
    uint32_t iid = scratch.alloc(16), out = scratch.alloc(4);
    g_wr32(iid, 0x5944E682);
    ASSERT_EQ(call(kbd, QI, {iid, out}), DX_OK);
    EXPECT_EQ(g_rd32(out), kbd);
    // The query added a reference to the one from creation, so the first Release leaves 1 and the
    // second destroys the device, after which the lookup finds nothing.
    EXPECT_EQ(call(kbd, RELEASE), 1u);
    EXPECT_EQ(call(kbd, RELEASE), 0u);
    EXPECT_EQ(di_device_at(kbd), nullptr);
}

TEST_F(DInput, EnumDevicesListsOnlyJoysticks)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    env.set("KX5_DEBUG", "1"); // the count is no news to a player: said only when debugging
    enumerated.clear();
    // Asking for type 3, or with flag 0x100, succeeds without calling back: having nothing to list
    // is not an error.
    EXPECT_EQ(call(di, DI_ENUM_DEVICES, {3, ENUM_CB, 0, 0}), DX_OK);
    EXPECT_EQ(call(di, DI_ENUM_DEVICES, {4, ENUM_CB, 0, 0x100}), DX_OK);
    EXPECT_TRUE(enumerated.empty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(di, DI_ENUM_DEVICES, {4, ENUM_CB, 0, 0}), DX_OK);
    // Only the low byte of the type counts, so 0x10004 lists the pad again.
    EXPECT_EQ(call(di, DI_ENUM_DEVICES, {0x10004, ENUM_CB, 0, 0}), DX_OK);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("kx5 host: DirectInput: EnumDevices type 4: 1 joysticks\n"), std::string::npos);
    // The first and last match being the same place means that two enumerations logged one line.
    EXPECT_EQ(log.find("EnumDevices type 4"), log.rfind("EnumDevices type 4"));
    ASSERT_EQ(enumerated.size(), 2u);
    const std::vector<uint8_t>& inst = enumerated[0];
    ASSERT_EQ(inst.size(), 580u);
    EXPECT_EQ(memcmp(&inst[DIDI_guidInstance], joy_info(0)->instance_guid, 16), 0);
    EXPECT_EQ(memcmp(&inst[DIDI_guidProduct], joy_info(0)->product_guid, 16), 0);
    // The low byte, 4, is the type that was passed to EnumDevices.
    EXPECT_EQ(i32(inst, DIDI_dwDevType), 0x10404);
    EXPECT_STREQ(reinterpret_cast<const char*>(&inst[DIDI_tszProductName]), joy_info(0)->name);
    EXPECT_EQ(inst[DIDI_wUsagePage], 1);
    EXPECT_EQ(inst[DIDI_wUsage], 5);
    EXPECT_EQ(enumerated[1], inst); // the same pad, the same identity
    EXPECT_EQ(call(di, DI_ENUM_DEVICES, {4, 0, 0, 0}), DX_E_INVALIDARG);
}

TEST_F(DInput, VirtualPadStatesFollowTheScriptAndProperties)
{
    // Script entries give the read, then the control. An axis keeps its value until the next entry
    // for it, so read 6 still sees 16384. A button's last number is how many reads it is held:
    // 3:a:2 covers reads 3 and 4.
    env.set("KX5_VIRTUAL_PAD", "1");
    // Read 1 is the Acquire; each GetDeviceState is the next read.
    env.set("KX5_PAD", "3:lx=32767,3:a:2,4:lx=-32768,5:lx=16384,4:up,7:lx=6553,8:lx=-20000");
    uint32_t pad = joystick();
    ASSERT_NE(pad, 0u);
    EXPECT_EQ(call(pad, ACQUIRE), DX_E_INVALIDARG); // no data format yet
    ASSERT_EQ(call(pad, SET_FORMAT, {small_format()}), DX_OK);
    ASSERT_EQ(call(pad, SET_PROP, {DIPROP_RANGE, prop_range(0, 0, -1000, 1000)}), DX_OK);
    // The range was set for the whole device, and is read back here through the object at offset
    // 0, X. The zeros in the record must be replaced.
    uint32_t p = prop_range(1, 0, 0, 0);
    ASSERT_EQ(call(pad, GET_PROP, {DIPROP_RANGE, p}), DX_OK);
    EXPECT_EQ(int32_t(g_rd32(p + DIPR_lMin)), -1000);
    EXPECT_EQ(int32_t(g_rd32(p + DIPR_lMax)), 1000);
    uint32_t r = 0;
    state(pad, 16, &r);
    EXPECT_EQ(r, DI_E_NOTACQUIRED);
    EXPECT_EQ(call(pad, POLL), DI_E_NOTACQUIRED);
    ASSERT_EQ(call(pad, ACQUIRE), DX_OK); // read 1
    // Poll does not use up a read of the script, nor do the refused calls around it; otherwise the
    // read numbers below would shift.
    EXPECT_EQ(call(pad, POLL), DX_OK);
    EXPECT_EQ(call(pad, SET_FORMAT, {small_format()}), DI_E_ACQUIRED);
    state(pad, 20, &r);
    EXPECT_EQ(r, DX_E_INVALIDARG);

    std::vector<uint8_t> s = state(pad, 16); // read 2
    EXPECT_EQ(i32(s, 0), 0);
    EXPECT_EQ(i32(s, 4), 0);
    // A centred POV is -1, because 0 already means up.
    EXPECT_EQ(i32(s, 8), -1);
    EXPECT_EQ(s[12], 0);
    s = state(pad, 16); // read 3
    EXPECT_EQ(i32(s, 0), 1000);
    EXPECT_EQ(s[12], 0x80);
    s = state(pad, 16); // read 4
    EXPECT_EQ(i32(s, 0), -1000);
    EXPECT_EQ(s[12], 0x80);
    EXPECT_EQ(i32(s, 8), 0); // d-pad up
    s = state(pad, 16); // read 5
    // 16384 of 32767 is half of full travel, so half of 1000.
    EXPECT_EQ(i32(s, 0), 500);
    EXPECT_EQ(s[12], 0);
    // Dead zones are in ten-thousandths, so 2000 is 20 percent of travel. It may be set while
    // acquired and applies from the next read.
    ASSERT_EQ(call(pad, SET_PROP, {DIPROP_DEADZONE, prop_dword(0, 0, 2000)}), DX_OK);
    s = state(pad, 16); // read 6
    // The axis still stands at 0.5; with the dead zone taken off and the rest stretched, (0.5 -
    // 0.2) / 0.8 = 0.375, or 375.
    EXPECT_EQ(i32(s, 0), 375);
    EXPECT_EQ(i32(s, 4), 0);
    s = state(pad, 16); // read 7: just inside the dead zone
    // 6553 / 32767 is just under 0.2, which counts as centre.
    EXPECT_EQ(i32(s, 0), 0);
    s = state(pad, 16); // read 8: scaled from the dead zone's edge
    // -20000 is about 0.61 of travel: (0.6104 - 0.2) / 0.8 = 0.513, with the sign kept.
    EXPECT_EQ(i32(s, 0), -513);
    EXPECT_EQ(s[16], 0x55);
    // Id 0x002 is axis 0, which must have received the dead zone set for the whole device.
    p = prop_dword(2, 0x002, 0);
    ASSERT_EQ(call(pad, GET_PROP, {DIPROP_DEADZONE, p}), DX_OK);
    EXPECT_EQ(g_rd32(p + DIPD_dwData), 2000u);
}

TEST_F(DInput, AxisValuesWithDefaultRange)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    env.set("KX5_PAD", "2:ly=-32768,3:ly=32767");
    uint32_t pad = joystick();
    ASSERT_EQ(call(pad, SET_FORMAT, {small_format()}), DX_OK);
    ASSERT_EQ(call(pad, ACQUIRE), DX_OK);
    // No range was set, so the axis runs from 0 to 65535. The script moves only Y, which leaves X
    // at its centre.
    std::vector<uint8_t> s = state(pad, 16);
    EXPECT_EQ(i32(s, 0), 32768); // centre: 32767.5 rounded away from zero
    EXPECT_EQ(i32(s, 4), 0);
    EXPECT_EQ(i32(state(pad, 16), 4), 65535);
}

TEST_F(DInput, PropertyErrors)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    uint32_t pad = joystick();
    // Header is the guest address of the whole property record. The object ids pair an instance
    // with a kind: 0x502 is axis 5, the last one, and 0x602 would be a seventh. The refusals sit
    // right at the limits: a range of 5 to 5 is empty, and 10001 is one over full travel.
    struct {
        uint32_t prop;
        uint32_t header;
        uint32_t expect;
    } cases[] = {
        {DIPROP_RANGE, prop_range(0, 0, 5, 5), DX_E_INVALIDARG},
        {DIPROP_RANGE, prop_range(0, 0, 6, 5), DX_E_INVALIDARG},
        {DIPROP_DEADZONE, prop_dword(0, 0, 10001), DX_E_INVALIDARG},
        {DIPROP_SATURATION, prop_dword(0, 0, 10000), DX_OK},
        {DIPROP_DEADZONE, prop_dword(0, 0, 100, 20), DX_E_INVALIDARG},
        {DIPROP_DEADZONE, prop_dword(2, 0x004, 100), DI_E_NOTFOUND}, // button 0
        {DIPROP_DEADZONE, prop_dword(2, 0x502, 100), DX_OK},         // the sixth axis
        {DIPROP_DEADZONE, prop_dword(2, 0x602, 100), DI_E_NOTFOUND},
        {DIPROP_DEADZONE, prop_dword(1, 8, 100), DX_OK},             // Z at its default offset
        {DIPROP_DEADZONE, prop_dword(3, 0, 100), DI_E_NOTFOUND},
        {DIPROP_GRANULARITY, prop_dword(0, 0, 1), DX_E_NOTIMPL},
        {DIPROP_AXISMODE, prop_dword(0, 0, 1), DX_OK},
    };
    for (auto& c : cases)
        EXPECT_EQ(call(pad, SET_PROP, {c.prop, c.header}), c.expect) << c.prop << " " << g_rd32(c.header + 8);
    // Granularity is answered for any object, even button 0, whereas a range exists only for axes.
    uint32_t p = prop_dword(2, 0x004, 0);
    EXPECT_EQ(call(pad, GET_PROP, {DIPROP_GRANULARITY, p}), DX_OK);
    EXPECT_EQ(g_rd32(p + DIPD_dwData), 1u);
    EXPECT_EQ(call(pad, GET_PROP, {DIPROP_RANGE, p}), DI_E_NOTFOUND);
    // Offset 999 matches no object, but the axis mode belongs to the device and is answered
    // anyway. It reads 0 although setting 1 was accepted above; the 7 shows that the value was
    // written.
    p = prop_dword(1, 999, 7);
    EXPECT_EQ(call(pad, GET_PROP, {DIPROP_AXISMODE, p}), DX_OK);
    EXPECT_EQ(g_rd32(p + DIPD_dwData), 0u);
    EXPECT_EQ(call(pad, GET_PROP, {DIPROP_SATURATION, p}), DI_E_NOTFOUND);
}

TEST_F(DInput, CapabilitiesObjectsAndInfoOfTheVirtualPad)
{
    env.set("KX5_VIRTUAL_PAD", "1");
    uint32_t pad = joystick();
    uint32_t caps = scratch.alloc(48);
    g_wr32(caps, 20);
    EXPECT_EQ(call(pad, GET_CAPS, {caps}), DX_E_INVALIDARG);
    g_fill(caps, 0x55, 48);
    g_wr32(caps, 44);
    ASSERT_EQ(call(pad, GET_CAPS, {caps}), DX_OK);
    EXPECT_EQ(g_rd32(caps + DIDC_dwDevType), 0x10404u);
    EXPECT_EQ(g_rd32(caps + DIDC_dwAxes), 6u);
    EXPECT_EQ(g_rd32(caps + DIDC_dwButtons), 17u);
    EXPECT_EQ(g_rd32(caps + DIDC_dwPOVs), 1u);
    EXPECT_EQ(g_rd32(caps + 40), 0u);
    EXPECT_EQ(g_rd32(caps + 44), 0x55555555u);

    enumerated.clear();
    ASSERT_EQ(call(pad, ENUM_OBJECTS, {ENUM_CB, 0, 0}), DX_OK);
    // 6 axes, 17 buttons and 1 POV, enumerated in that order.
    ASSERT_EQ(enumerated.size(), 24u);
    // At is the position in that order: axes 0 to 5, buttons 6 to 22, the hat 23. Axes take four
    // bytes each, so axis 3 is at 12; buttons take one byte each from 48, so button 16 is at 64.
    // Its type, 0x1004, is instance 16 of kind 4.
    struct {
        size_t at;
        uint8_t guid_low;
        uint32_t ofs, type, flags;
        const char* name;
        uint16_t page, usage;
    } rows[] = {
        {0, 0xE0, 0, 0x002, 0x100, "X Axis", 1, 0x30},
        {3, 0xF4, 12, 0x302, 0x100, "X Rotation", 1, 0x33},
        {5, 0xE3, 20, 0x502, 0x100, "Z Rotation", 1, 0x35},
        {6, 0xF0, 48, 0x004, 0, "Button 0", 9, 1},
        {22, 0xF0, 64, 0x1004, 0, "Button 16", 9, 17},
        {23, 0xF2, 32, 0x010, 0, "Hat Switch", 1, 0x39},
    };
    for (auto& row : rows) {
        const std::vector<uint8_t>& o = enumerated[row.at];
        EXPECT_EQ(o.size(), 316u);
        EXPECT_EQ(o[DIDOI_guidType], row.guid_low) << row.name;
        EXPECT_EQ(uint32_t(i32(o, DIDOI_dwOfs)), row.ofs) << row.name;
        EXPECT_EQ(uint32_t(i32(o, DIDOI_dwType)), row.type) << row.name;
        EXPECT_EQ(uint32_t(i32(o, DIDOI_dwFlags)), row.flags) << row.name;
        EXPECT_STREQ(reinterpret_cast<const char*>(&o[DIDOI_tszName]), row.name);
        EXPECT_EQ(o[DIDOI_wUsagePage], row.page) << row.name;
        EXPECT_EQ(o[DIDOI_wUsage], row.usage) << row.name;
    }
    enumerated.clear();
    call(pad, ENUM_OBJECTS, {ENUM_CB, 0, 0x10});
    EXPECT_EQ(enumerated.size(), 1u);
    enumerated.clear();
    enum_answer = 0; // the callback stops the enumeration
    // The filter matches 17 buttons, so a single record shows that the callback's 0 was obeyed.
    call(pad, ENUM_OBJECTS, {ENUM_CB, 0, 0x0C});
    enum_answer = 1;
    EXPECT_EQ(enumerated.size(), 1u);

    uint32_t inst = scratch.alloc(316);
    // 292 is the short form of the record. It ends before the usage field at 306, so that must
    // stay 0 below.
    g_wr32(inst, 292);
    ASSERT_EQ(call(pad, GET_OBJECT_INFO, {inst, 32, 1}), DX_OK);
    EXPECT_EQ(g_rd32(inst), 292u);
    EXPECT_EQ(g_rd32(inst + DIDOI_dwType), 0x10u);
    EXPECT_EQ(g_rd16(inst + DIDOI_wUsage), 0u);
    // Id 0x102 is axis 1, at offset 4. With how set to 0, the next call names no single object and
    // finds nothing.
    EXPECT_EQ(call(pad, GET_OBJECT_INFO, {inst, 0x102, 2}), DX_OK);
    EXPECT_EQ(g_rd32(inst + DIDOI_dwOfs), 4u);
    EXPECT_EQ(call(pad, GET_OBJECT_INFO, {inst, 0x102, 0}), DI_E_NOTFOUND);
    g_wr32(inst, 300);
    EXPECT_EQ(call(pad, GET_OBJECT_INFO, {inst, 0x102, 2}), DX_E_INVALIDARG);

    uint32_t dev = scratch.alloc(580);
    // The short form ends with the product name, so the usage page after it must stay untouched.
    g_wr32(dev, 560);
    ASSERT_EQ(call(pad, GET_DEVICE_INFO, {dev}), DX_OK);
    EXPECT_EQ(memcmp(g_span(dev + DIDI_guidInstance, 16).data(), joy_info(0)->instance_guid, 16), 0);
    EXPECT_EQ(g_rd16(dev + DIDI_wUsagePage), 0u);
    g_wr32(dev, 581);
    EXPECT_EQ(call(pad, GET_DEVICE_INFO, {dev}), DX_E_INVALIDARG);
}

// A raw joystick of two axes and four buttons, no hat, plugged in by the test.
struct DInputRaw : DInput {
    // SDL's device index, needed to unplug the joystick again; -1 until it is attached.
    int device = -1;
    SDL_Joystick* sdl = nullptr;
    void SetUp() override
    {
        DInput::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0);
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
        ASSERT_GE(device, 0);
        // Being the only joystick makes it number 0, the one that joystick() picks by default.
        ASSERT_EQ(joy_count(), 1);
        // SDL looks up only joysticks that are already open, so this comes after joy_count(). The
        // pointer is borrowed, and the test does not close it.
        sdl = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    }
};

TEST_F(DInputRaw, FormatEntriesMustMatchUnlessOptional)
{
    uint32_t joy = joystick();
    ASSERT_NE(joy, 0u);
    uint32_t z = type_guid(0xE2);
    // The joystick has no Z axis and the entry is not optional, so the whole format is refused.
    EXPECT_EQ(call(joy, SET_FORMAT, {format(16, {{z, 8, 0x00FFFF03}})}), DX_E_INVALIDARG);
    // An axis takes four bytes, so from offset 14 it would end at 18 in a 16-byte packet.
    EXPECT_EQ(call(joy, SET_FORMAT, {format(16, {{0, 14, 0x00FFFF03}})}), DX_E_INVALIDARG); // past the end
    EXPECT_EQ(call(joy, SET_FORMAT, {format(18, {})}), DX_E_INVALIDARG);
    EXPECT_EQ(call(joy, SET_FORMAT, {format(2048, {})}), DX_E_INVALIDARG);
    // The same Z entry is accepted once its top bit makes it optional. Any axis at 0 takes the
    // first one, and 0x80000103 asks for axis 1 by number.
    ASSERT_EQ(call(joy, SET_FORMAT, {format(16, {{z, 8, 0x80FFFF03}, {0, 0, 0x80FFFF03}, {0, 12, 0x80FFFF10},
                                                 {0, 4, 0x80000103}})}),
              DX_OK);
    SDL_JoystickSetVirtualAxis(sdl, 0, 32767);
    SDL_JoystickSetVirtualAxis(sdl, 1, -32768);
    ASSERT_EQ(call(joy, ACQUIRE), DX_OK);
    std::vector<uint8_t> s = state(joy, 16);
    EXPECT_EQ(i32(s, 0), 65535);
    EXPECT_EQ(i32(s, 4), 0);
    // An entry without an axis reads 0, not the centre value 32768.
    EXPECT_EQ(i32(s, 8), 0);   // Z stays unassigned
    EXPECT_EQ(i32(s, 12), -1); // the optional POV without a POV
    // A failed format leaves the earlier one in force.
    call(joy, UNACQUIRE);
    // The first entry is valid and only the second fails, so this also shows that nothing of a
    // refused format is kept.
    EXPECT_EQ(call(joy, SET_FORMAT, {format(16, {{0, 8, 0x0000000C}, {z, 0, 0x00FFFF03}})}), DX_E_INVALIDARG);
    call(joy, ACQUIRE);
    EXPECT_EQ(i32(state(joy, 16), 0), 65535);
}

TEST_F(DInputRaw, BufferedButtonChangesOverflowAndPeek)
{
    uint32_t joy = joystick();
    // Each entry accepts any button and takes the next one not yet used: buttons 0, 1 and 2 land
    // at 4, 5 and 6.
    ASSERT_EQ(call(joy, SET_FORMAT, {format(8, {{0, 4, 0x00FFFF0C}, {0, 5, 0x00FFFF0C}, {0, 6, 0x00FFFF0C}})}),
              DX_OK);
    ASSERT_EQ(call(joy, SET_PROP, {DIPROP_BUFFERSIZE, prop_dword(0, 0, 2)}), DX_OK);
    ASSERT_EQ(call(joy, ACQUIRE), DX_OK);
    SDL_JoystickSetVirtualButton(sdl, 0, 1);
    SDL_JoystickSetVirtualButton(sdl, 1, 1);
    SDL_JoystickSetVirtualButton(sdl, 2, 1);
    // Three presses meet a buffer of two, so the third is dropped and the overflow reported. The
    // peek leaves both events for the next read.
    Data d = data(joy, 8, 1);
    EXPECT_EQ(d.result, DI_BUFFEROVERFLOW);
    ASSERT_EQ(d.events.size(), 2u);
    EXPECT_EQ(d.events[0].ofs, 4u);
    EXPECT_EQ(d.events[0].data, 128u);
    EXPECT_EQ(d.events[0].seq, 1u);
    EXPECT_EQ(d.events[1].ofs, 5u);
    EXPECT_EQ(d.events[1].seq, 2u);
    d = data(joy, 8);
    EXPECT_EQ(d.result, DX_OK);
    EXPECT_EQ(d.events.size(), 2u);
    SDL_JoystickSetVirtualButton(sdl, 0, 0);
    state(joy, 8); // a state read of a buffered device queues its changes too
    d = data(joy, 8);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].data, 0u);
    // The dropped press used up no sequence number: the two kept were 1 and 2, so this release is
    // 3.
    EXPECT_EQ(d.events[0].seq, 3u);
}

TEST_F(DInputRaw, UnpluggedJoystickReadsCentredAndSaysSoOnce)
{
    uint32_t joy = joystick();
    ASSERT_EQ(call(joy, SET_FORMAT, {format(8, {{0, 0, 0x00FFFF03}, {0, 4, 0x00FFFF0C}})}), DX_OK);
    SDL_JoystickSetVirtualAxis(sdl, 0, 32767);
    SDL_JoystickSetVirtualButton(sdl, 0, 1);
    ASSERT_EQ(call(joy, ACQUIRE), DX_OK);
    EXPECT_EQ(i32(state(joy, 8), 0), 65535);
    SDL_JoystickDetachVirtual(device);
    testing::internal::CaptureStderr();
    // The axis was at full and the button down when unplugged, so centre and released must come
    // from the host and not from the last values.
    std::vector<uint8_t> s = state(joy, 8);
    // A second read with the joystick gone, whose result is not needed: the exact log below proves
    // that it added no line.
    state(joy, 8);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(i32(s, 0), 32768);
    EXPECT_EQ(s[4], 0);
    EXPECT_EQ(log, "kx5 host: DirectInput: joystick 0 unplugged: reads centred\n");
}

} // namespace
} // namespace dinput_test
