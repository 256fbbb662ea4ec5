#include "game/engine/calls.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

namespace engine_calls_test {
namespace {

constexpr uint32_t OBJECT = 0x2000000, TABLE = 0x2000100, METHOD = 0x4a4504, CALLER = 0x4a44d0;

uint64_t method(const uint32_t* w, int n) { return rt_arg(w, n, 3) + 7; }

// A caller that passes the object and one word where the method takes four.
uint64_t short_caller(const uint32_t*, int)
{
    const rt_callbacks cb = rt_callbacks_for(0);
    return en_method(&cb, OBJECT, 12, {1});
}

using ClassTableCall = kit::guest_process;

// A method read from a class table has no declaration to check its words: the
// test build holds the call against the arity bound at the method's address.
TEST_F(ClassTableCall, TooFewWordsStopNamingTheMethodAndItsCaller)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_bind(METHOD, method, "en4_button_key", 4);
    rt_bind(CALLER, short_caller, "en2_dialog_key", 4);
    g_wr32(OBJECT, TABLE);
    g_wr32(TABLE + 12, METHOD);
    const rt_callbacks cb = rt_callbacks_for(0);
    EXPECT_EQ(en_method(&cb, OBJECT, 12, {1, 2, 3}), 10u);
    const uint32_t words[4] = {};
    EXPECT_EXIT(rt_call(CALLER, words, 4), testing::ExitedWithCode(4),
                "en4_button_key takes 4 words, called with 2 from 0x004a44d0 en2_dialog_key");
    rt_mem_release();
}

using ImportCall = kit::guest_process;

// An import the game does not have yields 0, and the player is told once.
TEST_F(ImportCall, AMissingImportYieldsZeroAndIsToldOfOnce)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    const rt_callbacks cb = rt_callbacks_for(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(en_win(&cb, "NotImportedByTheGameA", {1, 2}), 0u);
    EXPECT_EQ(en_win(&cb, "NotImportedByTheGameA"), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5: the game does not import NotImportedByTheGameA; the engine's call yields 0\n");
    rt_mem_release();
}

} // namespace
} // namespace engine_calls_test
