#include "bind/adapter.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/engine.h"
#include "kit/env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

void rt_bind_gen_t();

namespace tables_test {
namespace {

std::string shadowed_list(int* count)
{
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    *count = rt_bind_shadowed(f);
    fclose(f);
    std::string s(text, len);
    free(text);
    return s;
}

// Every product table bound into a game image that imports what the engine
// uses: no address is bound twice, weakly or strongly, and nothing is weak.
TEST(BindTables, EachAddressIsBoundOnceAndStrongly)
{
    kit::test_env env;
    kit::temp_dir data;
    env.set("KX5_DATA", data.path.c_str());
    const std::string exe = data.file("KX5.EXE");
    ASSERT_TRUE(en_test::engine_image().write(exe));
    ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    rt_binds_clear();
    testing::internal::CaptureStderr(); // the imports the image lacks are named
    rt_bind_all();
    testing::internal::GetCapturedStderr();
    int shadowed = 0;
    const std::string list = shadowed_list(&shadowed);
    EXPECT_EQ(shadowed, 0) << list;
    EXPECT_TRUE(rt_is_bound(0xc90134)); // an import, ADVAPI32 RegCloseKey
    for (int i = 0; i < rt_bind_count(); i++)
        EXPECT_FALSE(rt_bindings()[i].weak) << std::hex << rt_bindings()[i].address << " " << rt_bindings()[i].name;
    rt_shutdown();
}

// A row's arity is its adapter's argument count; the rows listed here are the
// game's own exceptions.
TEST(BindTables, GeneratedRowsCarryTheArityOfTheirAdapters)
{
    const std::map<uint32_t, int> exceptions = {
        {0x4a4504, 4}, // button_key: the game passes four words, the function reads three
        {0x48bc38, 0}, // the no-ops record none
        {0x4937b8, 0},
        {0x4a1ee0, 0},
        {0x4a2054, 0},
        {0x4aabc4, 0},
        {0x4ac134, 2}, // run_net_thread: the game passes two words, the thread reads its record
        {0x4ba39c, 1}, // movie_notify_done: listed with one word; the engine passes four
    };
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_binds_clear();
    rt_bind_gen_t();
    uint32_t previous = 0;
    for (const bind::row& r : bind::gen_t_rows) {
        EXPECT_GT(r.address, previous) << "rows in address order";
        previous = r.address;
        const auto e = exceptions.find(r.address);
        if (e != exceptions.end()) {
            EXPECT_EQ(r.arity, e->second) << r.name;
        } else if (r.words >= 0) {
            EXPECT_EQ(r.arity, r.words) << r.name;
        }
        EXPECT_EQ(rt_fn(r.address), r.fn) << r.name;
        EXPECT_STREQ(rt_name(r.address), r.name);
    }
    // What the dispatcher checks calls against is the row's arity.
    ASSERT_EQ(rt_bind_count(), int(bind::gen_t_rows.size()));
    for (size_t i = 0; i < bind::gen_t_rows.size(); i++)
        EXPECT_EQ(rt_bindings()[i].arity, bind::gen_t_rows[i].arity) << bind::gen_t_rows[i].name;
    rt_mem_release();
}

// Nothing stands in where no row is (here the middle of a game function): the
// game's call stops the program.
TEST(BindTables, ACallOfAnUnbuiltGameFunctionStops)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_binds_clear();
    rt_bind_all();
    for (uint32_t unbuilt : {0x45f3b5u}) {
        char stop[64];
        snprintf(stop, sizeof stop, "kx5: stop: no binding for 0x%08x\n", unbuilt);
        EXPECT_EXIT(rt_call(unbuilt, nullptr, 0), testing::ExitedWithCode(4), stop);
    }
    rt_mem_release();
}

} // namespace
} // namespace tables_test
