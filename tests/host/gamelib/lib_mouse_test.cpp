/*
 * Tests the runtime's versions of the game's mouse object and Direct3D holder on guest memory. The
 * COM interfaces and engine functions they call are replaced by doubles that add each call to
 * `calls` and return a value chosen in `results`. LibMouse::load resets that record, binds the
 * doubles and constructs the mouse object, so it must run before anything else in a test. A test
 * then changes a result or a field, calls the function under test directly, and compares the order
 * of calls, their argument words and the object's fields.
 */
#include "host/gamelib/lib_mouse.h"

#include "host/runtime/bind.h"
#include "host/dx/dx_com.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

void rt_bind_host_dx_com();
void rt_bind_host_input_dinput();

namespace lib_mouse_test {
namespace {

constexpr uint32_t DI_CREATE_SLOT = 0xc90810;
constexpr uint32_t M = 0x300000;
constexpr uint32_t D = 0x301000;

// The mouse object, the Direct3D holder, the game's data and the game
// functions the runtime calls, pinned whole.
TEST(LibMouseLayout, TheObjectHolderAndWordsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {MOUSE_DI, 0}, {MOUSE_DEVICE, 4}, {MOUSE_CAPS, 588}, {MOUSE_CAPS_SIZE, 44}, {MOUSE_BUTTONS, 604},
        {MOUSE_ACQUIRED, 632}, {MOUSE_OPEN, 636}, {MOUSE_640, 640}, {MOUSE_STATE_BUTTONS, 644}, {MOUSE_X, 648},
        {MOUSE_Y, 652}, {MOUSE_Z, 656}, {MOUSE_660, 660}, {D3D_HOLDER_WORD, 0}, {D3D_HOLDER_A, 8},
        {D3D_HOLDER_B, 12}, {D3D_HOLDER_C, 16}, {MOUSE_GUID_AT, 0x4e53c4}, {MOUSE_FORMAT_AT, 0x4d1410},
        {D3D_IID_AT, 0x4e55d4}, {gf::app_instance, 0x4a8f40}, {gf::main_window_get, 0x4a8f34},
        {gf::dinput_report_error, 0x4937b8},
    };
    // The right-hand numbers are written out rather than computed, so changing a constant in the
    // header fails here. The index names the row.
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}
constexpr uint32_t INSTANCE = 0x400000;
constexpr uint32_t HWND = 0x30010;

// What the doubles of the game's COM interfaces and engine functions saw.
enum Fn {
    DI_CREATE, DI_CREATE_DEVICE, DI_RELEASE, DEV_RELEASE, DEV_GET_CAPS, DEV_SET_PROP, DEV_ACQUIRE,
    DEV_UNACQUIRE, DEV_GET_STATE, DEV_SET_FORMAT, DEV_SET_COOP, A_QI, A_RELEASE, B_108, B_RELEASE,
    C_RELEASE, OTHER_28, OTHER_RELEASE, REPORT, GET_INSTANCE, GET_WINDOW, FN_COUNT,
};

// One recorded call: which double ran and its argument words. For the COM methods word 0 is the
// object itself.
struct seen {
    Fn fn;
    std::vector<uint32_t> words;
};
std::vector<seen> calls;
// The value each double returns, 0 for success unless a test changes it. GET_INSTANCE and
// GET_WINDOW return fixed values and ignore it.
uint32_t results[FN_COUNT];
uint32_t fake_di, fake_dev, fake_other;
uint8_t state_bytes[16];

template <Fn F>
uint64_t fake(const uint32_t* w, int n)
{
    // Recorded before anything is written, so the words are what the caller passed. As a template
    // this gives a separate function for each Fn, which is needed because a bound function is told
    // only its argument words, not its address.
    calls.push_back({F, std::vector<uint32_t>(w, w + n)});
    switch (F) {
    case DI_CREATE:
        g_wr32(rt_arg(w, n, 2), fake_di);
        break;
    case DI_CREATE_DEVICE:
        // A failing call stores a null device, so the code under test can't go on with an old one.
        g_wr32(rt_arg(w, n, 2), results[F] ? 0 : fake_dev);
        break;
    case DEV_GET_CAPS:
        // Offset 16 in the capabilities record is the button count. The record starts at 588 in
        // the mouse object, so this lands on MOUSE_BUTTONS at 604.
        g_wr32(rt_arg(w, n, 1) + 16, 3);
        break;
    case DEV_GET_STATE:
        g_write(rt_arg(w, n, 2), state_bytes, 16);
        break;
    case A_QI:
        // The result stays 0 even when fake_other is 0, so a test can offer a successful query
        // that yields no interface.
        g_wr32(rt_arg(w, n, 2), fake_other);
        break;
    case GET_INSTANCE:
        return INSTANCE;
    case GET_WINDOW:
        return HWND;
    default:
        break;
    }
    return results[F];
}

// The next free guest address for a double's entry point. Each slot takes its own four bytes, so
// that two doubles never share a binding.
uint32_t next_stub = 0x600000;

// A guest COM object whose table slots (by byte offset) call the doubles.
uint32_t fake_object(uint32_t at, const std::vector<std::pair<uint32_t, rt_host_fn>>& slots)
{
    // The first word of a COM object points to its method table, placed here 0x40 bytes after it.
    // The largest offset used is 108, so an object and its table fit easily in the 0x1000 bytes
    // between objects. Slots that aren't listed are not written.
    uint32_t table = at + 0x40;
    g_wr32(at, table);
    for (auto& [offset, fn] : slots) {
        g_wr32(table + offset, next_stub);
        rt_bind(next_stub, fn, "test double");
        next_stub += 4;
    }
    return at;
}

std::vector<Fn> order()
{
    std::vector<Fn> out;
    for (const seen& s : calls)
        out.push_back(s.fn);
    return out;
}

// Calls the host function directly with one word, not through the dispatcher, and keeps the low 32
// bits of its answer.
uint32_t call1(rt_host_fn fn, uint32_t arg)
{
    const uint32_t w[1] = {arg};
    return uint32_t(fn(w, 1));
}

struct LibMouse : kit::guest_process {
    // The emulated DirectInput behind the import, or the doubles.
    void load(bool emulated)
    {
        calls.clear();
        std::fill(std::begin(results), std::end(results), 0);
        std::fill(std::begin(state_bytes), std::end(state_bytes), 0);
        next_stub = 0x600000;
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("DINPUT.dll", DI_CREATE_SLOT, {{"DirectInputCreateA"}});
        ASSERT_EQ(kit::load_image(pe), 0);
        settings_int("debug.shot_frame", 0); // the first read writes the settings file, and says so
        // Old bindings go first, because the ones made below are what the test relies on.
        rt_binds_clear();
        rt_bind_host_dx_com();
        if (emulated)
            rt_bind_host_input_dinput();
        else
            rt_bind(DI_CREATE_SLOT, fake<DI_CREATE>, "test DirectInputCreateA");
        rt_bind(gf::app_instance, fake<GET_INSTANCE>, "get_bdfb24");
        rt_bind(gf::main_window_get, fake<GET_WINDOW>, "en4_widget_mgr_begin");
        rt_bind(gf::dinput_report_error, fake<REPORT>, "en2_nop");
        // DirectInput's system mouse identifier, as the game holds it.
        const uint8_t mouse[16] = {0x60, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                   0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
        g_write(MOUSE_GUID_AT, mouse, 16);
        // The offsets are four times the method's place in the interface; Release is the third
        // method of any COM interface, hence 8. The objects are written after the image is loaded,
        // since they live in guest memory.
        fake_di = fake_object(0x310000, {{8, fake<DI_RELEASE>}, {12, fake<DI_CREATE_DEVICE>}});
        fake_dev = fake_object(0x311000, {{8, fake<DEV_RELEASE>},
                                          {12, fake<DEV_GET_CAPS>},
                                          {24, fake<DEV_SET_PROP>},
                                          {28, fake<DEV_ACQUIRE>},
                                          {32, fake<DEV_UNACQUIRE>},
                                          {36, fake<DEV_GET_STATE>},
                                          {44, fake<DEV_SET_FORMAT>},
                                          {52, fake<DEV_SET_COOP>}});
        // Comes last, when the memory and bindings are in place. A test that sets fields must do
        // it after load.
        call1(l_mouse_ctor, M);
    }
    uint32_t open() { return call1(l_mouse_open, M); }
};

TEST_F(LibMouse, AccessorsAnswerOnlyWhileOpen)
{
    load(false);
    g_wr32(M + MOUSE_X, 11);
    g_wr32(M + MOUSE_Y, 22);
    g_wr32(M + MOUSE_BUTTONS, 3);
    // One byte per button, lowest first: 0x81, 0x80 and 0xFF. Only the top bit counts, so all
    // three answer 0x80, and 0x7F below answers 0.
    g_wr32(M + MOUSE_STATE_BUTTONS, 0x00FF8081);
    rt_host_fn const fns[] = {l_mouse_x, l_mouse_y, l_mouse_z, l_mouse_b0, l_mouse_b1, l_mouse_b2};
    for (auto fn : fns)
        EXPECT_EQ(call1(fn, M), 0u);
    g_wr32(M + MOUSE_OPEN, 1);
    // The third accessor is expected to return the word at MOUSE_BUTTONS, hence the 3.
    const uint32_t want[] = {11, 22, 3, 0x80, 0x80, 0x80};
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(call1(fns[i], M), want[i]) << i;
    g_wr32(M + MOUSE_STATE_BUTTONS, 0x7F);
    EXPECT_EQ(call1(l_mouse_b0, M), 0u);
}

TEST_F(LibMouse, ClosedMouseIsLeftAlone)
{
    load(false);
    g_fill(M + 8, 0x5A, 580); // whatever lies between the fields
    // 664 bytes reach through the last word at 660, so a change to any field would be noticed.
    std::vector<uint8_t> before(664), after(664);
    g_read(M, before.data(), before.size());
    EXPECT_EQ(call1(l_mouse_poll, M), M);
    EXPECT_EQ(call1(l_mouse_close, M), M);
    g_read(M, after.data(), after.size());
    EXPECT_EQ(before, after);
    EXPECT_TRUE(calls.empty());
}

TEST_F(LibMouse, OpenEndsAtTheEmulationsRefusalOfTheMouse)
{
    load(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(open(), 0u);
    testing::internal::GetCapturedStderr();
    // DirectInputCreateA is the emulation's here and leaves no record. The report directly after
    // the window lookup carries the error from creating the device.
    ASSERT_EQ(order(), (std::vector<Fn>{GET_INSTANCE, GET_WINDOW, REPORT}));
    EXPECT_EQ(calls[2].words, std::vector<uint32_t>{0x80040154});
    uint32_t di = g_rd32(M + MOUSE_DI);
    EXPECT_NE(di, 0u);                          // the word is not cleared
    EXPECT_EQ(dx_obj_get(di, nullptr), nullptr); // but the object was released
    EXPECT_EQ(g_rd32(M + MOUSE_DEVICE), 0u);
    EXPECT_EQ(g_rd32(M + MOUSE_OPEN), 0u);
}

TEST_F(LibMouse, OpenSetsTheDeviceUpInOrder)
{
    load(false);
    // On success open returns the button count from the capabilities, which the double sets to 3;
    // on failure it returns 0.
    EXPECT_EQ(open(), 3u);
    EXPECT_EQ(g_rd32(M + MOUSE_OPEN), 1u);
    EXPECT_EQ(g_rd32(M + MOUSE_DI), fake_di);
    EXPECT_EQ(g_rd32(M + MOUSE_DEVICE), fake_dev);
    EXPECT_EQ(g_rd32(M + MOUSE_CAPS), 44u);
    ASSERT_EQ(order(), (std::vector<Fn>{GET_INSTANCE, GET_WINDOW, DI_CREATE, DI_CREATE_DEVICE, DEV_SET_FORMAT,
                                        DEV_SET_COOP, DEV_SET_PROP, DEV_ACQUIRE, DEV_GET_CAPS}));
    EXPECT_EQ(calls[2].words, (std::vector<uint32_t>{INSTANCE, 0x500, M, 0}));
    // The identifier is passed by address, and the check reads that address after open has
    // returned. Its first four bytes, 60 2B 1D 6F, read as 0x6F1D2B60.
    uint32_t guid = calls[3].words[1];
    EXPECT_EQ(g_rd32(guid), 0x6F1D2B60u);
    EXPECT_EQ(calls[3].words, (std::vector<uint32_t>{fake_di, guid, M + 4, 0}));
    EXPECT_EQ(calls[4].words, (std::vector<uint32_t>{fake_dev, MOUSE_FORMAT_AT}));
    EXPECT_EQ(calls[5].words, (std::vector<uint32_t>{fake_dev, HWND, 6}));
    // The property record lies in the same frame as the identifier, 20 bytes below it.
    uint32_t prop = calls[6].words[2];
    EXPECT_EQ(calls[6].words[1], 2u);
    EXPECT_EQ(prop + 20, guid);
    EXPECT_EQ(calls[8].words, (std::vector<uint32_t>{fake_dev, M + MOUSE_CAPS}));

    // A second open closes the first: the acquired flag is still clear.
    calls.clear();
    EXPECT_EQ(open(), 3u);
    // Entries 0 and 1 are the instance and window lookups, so the closing comes after them. There
    // is no DEV_UNACQUIRE, because open acquires the device without setting MOUSE_ACQUIRED.
    EXPECT_EQ(order()[2], DEV_RELEASE);
    EXPECT_EQ(order()[3], DI_RELEASE);
}

TEST_F(LibMouse, FailedCooperativeLevelReleasesBoth)
{
    load(false);
    results[DEV_SET_COOP] = 0x80070005;
    EXPECT_EQ(open(), 0u);
    std::vector<Fn> o = order();
    ASSERT_EQ(o.size(), 9u);
    EXPECT_EQ(o[5], DEV_SET_COOP);
    EXPECT_EQ(o[6], REPORT);
    EXPECT_EQ(calls[6].words, std::vector<uint32_t>{0x80070005});
    EXPECT_EQ(o[7], DEV_RELEASE);
    EXPECT_EQ(o[8], DI_RELEASE);
    EXPECT_EQ(g_rd32(M + MOUSE_OPEN), 0u);
    // Failure clears only the open flag; the released device's address stays in the object. So
    // MOUSE_OPEN, not the pointer, tells whether the device can be used.
    EXPECT_EQ(g_rd32(M + MOUSE_DEVICE), fake_dev);
}

TEST_F(LibMouse, PollCopiesTheStateAndReacquiresALostDevice)
{
    load(false);
    ASSERT_EQ(open(), 3u);
    const int32_t move[3] = {5, -7, 120};
    // The state is three 32-bit movements followed by one byte per button. Bytes 12 and 14 are
    // therefore the first and third buttons, and the second stays up.
    memcpy(state_bytes, move, 12);
    state_bytes[12] = 0x80;
    state_bytes[14] = 0x80;
    g_wr32(M + MOUSE_660, 9);
    EXPECT_EQ(call1(l_mouse_poll, M), 0u);
    EXPECT_EQ(int32_t(g_rd32(M + MOUSE_X)), 5);
    EXPECT_EQ(int32_t(g_rd32(M + MOUSE_Y)), -7);
    EXPECT_EQ(g_rd32(M + MOUSE_Z), 120u);
    EXPECT_EQ(g_rd32(M + MOUSE_660), 0u);
    EXPECT_EQ(call1(l_mouse_b0, M), 0x80u);
    EXPECT_EQ(call1(l_mouse_b1, M), 0u);
    EXPECT_EQ(call1(l_mouse_b2, M), 0x80u);

    // This code makes poll acquire the device again. Success sets MOUSE_ACQUIRED and returns 0,
    // but the state is not read a second time, so the old position remains.
    results[DEV_GET_STATE] = 0x8007001e;
    calls.clear();
    EXPECT_EQ(call1(l_mouse_poll, M), 0u);
    EXPECT_EQ(order(), (std::vector<Fn>{DEV_GET_STATE, DEV_ACQUIRE}));
    EXPECT_EQ(g_rd32(M + MOUSE_ACQUIRED), 1u);
    EXPECT_EQ(g_rd32(M + MOUSE_X), 5u);

    // When acquiring fails too, that second error is reported and returned, and the flag set by
    // the previous poll is cleared.
    results[DEV_ACQUIRE] = 0x80070015;
    calls.clear();
    EXPECT_EQ(call1(l_mouse_poll, M), 0x80070015u);
    EXPECT_EQ(order(), (std::vector<Fn>{DEV_GET_STATE, DEV_ACQUIRE, REPORT}));
    EXPECT_EQ(g_rd32(M + MOUSE_ACQUIRED), 0u);

    // Not every error leads to a new attempt: this one is returned as it is, with no acquire and
    // no report.
    results[DEV_GET_STATE] = 0x8007000C;
    calls.clear();
    EXPECT_EQ(call1(l_mouse_poll, M), 0x8007000Cu);
    EXPECT_EQ(order(), std::vector<Fn>{DEV_GET_STATE});
}

TEST_F(LibMouse, CloseUnacquiresOnlyWhenAcquired)
{
    load(false);
    ASSERT_EQ(open(), 3u);
    g_wr32(M + MOUSE_ACQUIRED, 1);
    calls.clear();
    EXPECT_EQ(call1(l_mouse_close, M), M);
    // The device is let go before the DirectInput object that created it. Unlike a failed open,
    // close also sets both pointers to 0.
    EXPECT_EQ(order(), (std::vector<Fn>{DEV_UNACQUIRE, DEV_RELEASE, DI_RELEASE}));
    EXPECT_EQ(g_rd32(M + MOUSE_DI), 0u);
    EXPECT_EQ(g_rd32(M + MOUSE_DEVICE), 0u);
    EXPECT_EQ(g_rd32(M + MOUSE_ACQUIRED), 0u);
}

TEST_F(LibMouse, Direct3dTeardown)
{
    load(false);
    g_wr32(D, 0x1234);
    // With no interfaces in the holder only the first word is cleared. l_d3d_close returns 0,
    // where l_d3d_release returns the holder's address.
    EXPECT_EQ(call1(l_d3d_close, D), 0u);
    EXPECT_EQ(g_rd32(D), 0u);
    EXPECT_TRUE(calls.empty());

    fake_other = fake_object(0x320000, {{8, fake<OTHER_RELEASE>}, {28, fake<OTHER_28>}});
    uint32_t a = fake_object(0x321000, {{0, fake<A_QI>}, {8, fake<A_RELEASE>}});
    uint32_t b = fake_object(0x322000, {{8, fake<B_RELEASE>}, {108, fake<B_108>}});
    uint32_t c = fake_object(0x323000, {{8, fake<C_RELEASE>}});
    g_wr32(D, 0x1234);
    g_wr32(D + D3D_HOLDER_A, a);
    g_wr32(D + D3D_HOLDER_B, b);
    g_wr32(D + D3D_HOLDER_C, c);
    EXPECT_EQ(call1(l_d3d_release, D), D);
    // The interface obtained from A is used and released before A itself, and B's method at 108
    // runs while everything is still alive.
    EXPECT_EQ(order(), (std::vector<Fn>{B_108, A_QI, OTHER_28, OTHER_RELEASE, A_RELEASE, B_RELEASE, C_RELEASE}));
    EXPECT_EQ(calls[0].words, std::vector<uint32_t>{b});
    EXPECT_EQ(calls[1].words[1], D3D_IID_AT);
    for (uint32_t at : {D3D_HOLDER_WORD, D3D_HOLDER_A, D3D_HOLDER_B, D3D_HOLDER_C})
        EXPECT_EQ(g_rd32(D + at), 0u) << at;

    // Without the queried interface only the holder's own are released.
    fake_other = 0;
    calls.clear();
    g_wr32(D + D3D_HOLDER_A, a);
    g_wr32(D + D3D_HOLDER_B, b);
    EXPECT_EQ(call1(l_d3d_close, D), 0u);
    EXPECT_EQ(order(), (std::vector<Fn>{B_108, A_QI, A_RELEASE, B_RELEASE}));
}

} // namespace
} // namespace lib_mouse_test
