// A game function that host code calls, declared once with the number of
// words it takes: game_fn<address, words> (several counts where the game
// itself calls one function with more than one). A call with another number
// of words does not compile. Where the address is needed as a number
// (binding it, comparing it), the declaration converts to it.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>
#include <initializer_list>
#include <tuple>

// Every declaration that is called anywhere notes itself here before main,
// so a test can hold each one against the arity of the row that binds it.
struct game_fn_record {
    uint32_t address;
    int counts[4];
    int count_n;
};
int game_fn_note(uint32_t address, std::initializer_list<int> counts);
// The declarations noted so far, n of them.
const game_fn_record* game_fn_records(int* n);

// Before a call by an address read at run time (a class-table method, a stored
// handler), which no declaration checks: in the test build, fewer words than
// the bound function takes stop the program with both functions' names;
// nothing in other builds.
void rt_check_words(uint32_t address, int count);

template <uint32_t Address, int... Words>
struct game_fn {
    static_assert(sizeof...(Words) >= 1 && sizeof...(Words) <= 4);
    static constexpr uint32_t address = Address;
    template <int N>
    static constexpr bool takes = ((N == Words) || ...);
    static inline const int noted = game_fn_note(Address, {Words...});
    constexpr operator uint32_t() const { return Address; }
};

// The words of one call, in the order the game pushes them.
template <int N>
struct game_words {
    uint32_t w[N ? N : 1];
    static constexpr int count = N;
    const uint32_t* data() const { return N ? w : nullptr; }
};

template <class F, int N>
concept game_fn_taking = F::template takes<N>;

// Packs a call's words after checking their number against the declaration.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
game_words<int(sizeof...(W))> game_args(game_fn<A, C...>, W... words)
{
    (void)game_fn<A, C...>::noted;
    return {{uint32_t(words)...}};
}

// A declared game function called straight through the dispatcher; the low 32
// bits of its result.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t game_call(game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return uint32_t(rt_call(A, w.data(), w.count));
}

// The same for an address known only at run time (an import slot, a handler).
inline uint32_t game_call_at(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return uint32_t(rt_call(address, words.size() ? words.begin() : nullptr, int(words.size())));
}

// A module's callees, in the order of its callback slots: slot K is called
// with exactly the words of declaration K, which game_fn_table_args checks.
// Where a module's record is filled from guest addresses, `addresses` gives
// them in slot order.
template <auto... F>
struct game_fn_table {
    static constexpr int size = int(sizeof...(F));
    static constexpr uint32_t addresses[sizeof...(F)] = {uint32_t(F)...};
    template <int K>
    using type = std::remove_cv_t<std::tuple_element_t<K, std::tuple<decltype(F)...>>>;
};

// The words of a call of slot K of a table, checked against its declaration.
template <class Table, int K, class... W>
    requires game_fn_taking<typename Table::template type<K>, int(sizeof...(W))>
game_words<int(sizeof...(W))> game_fn_table_args(W... words)
{
    return game_args(typename Table::template type<K>{}, words...);
}
