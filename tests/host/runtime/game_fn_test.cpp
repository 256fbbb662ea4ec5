#include "host/runtime/game_fn.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace game_fn_test {
namespace {

constexpr game_fn<0x4a5290, 8> panel_creator{};
constexpr game_fn<0x413f7c, 5, 6> fire_with_or_without_target{};

template <class F, class... W>
constexpr bool compiles = requires(F f, W... w) { game_args(f, w...); };
using P = decltype(panel_creator);
using F = decltype(fire_with_or_without_target);

// A call with a word too many or too few for its declaration does not compile.
static_assert(compiles<P, int, int, int, int, int, int, int, int>);
static_assert(!compiles<P, int, int, int, int, int, int, int, int, int>);
static_assert(!compiles<P, int, int, int, int, int, int, int>);
static_assert(compiles<F, int, int, int, int, int>);
static_assert(compiles<F, int, int, int, int, int, int>);
static_assert(!compiles<F, int, int, int, int>);

TEST(GameFn, WordsGoInTheOrderWritten)
{
    const auto w = game_args(panel_creator, 10, 20, 30, -1, 50, 60, 70, 80);
    EXPECT_EQ(w.count, 8);
    EXPECT_EQ(w.w[0], 10u);
    EXPECT_EQ(w.w[3], 0xffffffffu);
    EXPECT_EQ(w.w[7], 80u);
    EXPECT_EQ(uint32_t(panel_creator), 0x4a5290u);
}

using GameFnArity = kit::guest_process;

// Every declaration that host code calls agrees with the word count of the row
// that binds its address: one count is the row's arity, variants include it.
TEST_F(GameFnArity, EveryCalledDeclarationAgreesWithItsBoundRow)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    rt_bind_all();
    int n = 0;
    const game_fn_record* r = game_fn_records(&n);
    const rt_binding* rows = rt_bindings();
    const int rows_n = rt_bind_count();
    EXPECT_GT(n, 500);
    std::string wrong;
    int checked = 0;
    for (int i = 0; i < n; i++) {
        const rt_binding* b = nullptr;
        for (int k = 0; k < rows_n && !b; k++)
            if (rows[k].address == r[i].address)
                b = &rows[k];
        if (!b || b->arity < 0)
            continue;
        checked++;
        bool ok = false;
        std::string counts;
        for (int c = 0; c < r[i].count_n; c++) {
            ok |= r[i].counts[c] == b->arity;
            counts += (c ? "," : "") + std::to_string(r[i].counts[c]);
        }
        if (!ok) {
            char line[160];
            snprintf(line, sizeof line, "0x%08x %s: bound with %d words, declared with %s\n", r[i].address,
                     b->name ? b->name : "", b->arity, counts.c_str());
            wrong += line;
        }
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(wrong, "");
    rt_mem_release();
}

} // namespace
} // namespace game_fn_test
