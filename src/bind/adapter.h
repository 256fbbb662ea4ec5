// The one adapter form: a binding row names its host function (and, where the
// call needs one, the scope around it), and one template decodes the guest
// words into the function's parameters. The engine's adapters are this form
// with the guest frame and its callbacks record as the scope.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

namespace bind {

constexpr uint32_t FRAME = 2048;

// Guest word as the parameter type the host function declares: an integer
// narrowed to its width (a signed one takes the sign of its low bits), a bool
// true for any word but 0.
template <class P>
constexpr P word_as(uint32_t w)
{
    static_assert(std::is_integral_v<P> || std::is_enum_v<P>, "a guest word decodes only to an integer");
    if constexpr (std::is_same_v<P, bool>)
        return w != 0;
    else
        return static_cast<P>(w);
}

// What runs around a call: nothing, by default. A scope's constructor runs
// before the host function; its after(), if it has one, when the function
// returns (not when the game leaves it through the quit point or a thread's
// end, which take back the guest frames themselves). A scope with context()
// hands its result to the function as the first argument, ahead of the words,
// or, when it is a tuple, its elements as the first arguments.
struct no_scope {
};

template <class S>
concept with_context = requires(S& s) { s.context(); };
template <class S>
concept with_after = requires(S& s) { s.after(); };

// The engine's scope: the 2048-byte guest frame (SIZE for a function whose
// records reach past it) and the callbacks record over it.
template <uint32_t SIZE = FRAME>
struct engine_frame {
    const uint32_t frame = rt_frame_push(SIZE);
    const rt_callbacks cb = rt_callbacks_for(frame);
    void after() const { rt_frame_pop(SIZE); }
    const rt_callbacks* context() const { return &cb; }
};

// What the adapter returns: the function's result as a 32-bit word (0 for a
// void one), or guest word 0 (0 without one) for setters that answer with
// their argument.
enum class answer { result, first_word };

template <class F>
struct host_fn;
template <class R, class... P>
struct host_fn<R (*)(P...)> {
    using ret = R;
    using params = std::tuple<P...>;
    static constexpr size_t count = sizeof...(P);
};

template <class T>
struct is_tuple : std::false_type {
};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {
};

// The scope's context as the leading arguments: none, one, or the elements
// of a tuple (a record and the callbacks it works with, for one). A context
// given by reference reaches the function as that reference, not a copy.
template <class S>
auto leading(S& scope)
{
    if constexpr (!with_context<S>)
        return std::tuple<>{};
    else if constexpr (is_tuple<std::remove_cvref_t<decltype(scope.context())>>::value)
        return scope.context();
    else
        return std::tuple<decltype(scope.context())>(scope.context()); // a reference stays one
}

template <class S>
constexpr size_t lead_count()
{
    return std::tuple_size_v<decltype(leading(std::declval<S&>()))>;
}

// The guest words a host function takes under a scope.
template <auto F, class S = no_scope>
constexpr size_t words_of()
{
    return host_fn<decltype(F)>::count - lead_count<S>();
}

template <auto F, class S, answer A, size_t... I>
uint64_t call_with([[maybe_unused]] const uint32_t* w, [[maybe_unused]] int n, std::index_sequence<I...>)
{
    using H = host_fn<decltype(F)>;
    constexpr size_t LEAD = lead_count<S>();
    S scope;
    const auto go = [&](auto&&... lead) {
        return F(lead..., word_as<std::tuple_element_t<I + LEAD, typename H::params>>(rt_arg(w, n, int(I)))...);
    };
    uint64_t r = 0;
    if constexpr (std::is_void_v<typename H::ret>)
        std::apply(go, leading(scope));
    else
        r = uint32_t(std::apply(go, leading(scope)));
    if constexpr (with_after<S>)
        scope.after();
    if constexpr (A == answer::first_word)
        return rt_arg(w, n, 0);
    else
        return r;
}

// The one adapter: guest word i becomes argument i of the host function F
// (after the scope's context, if it has one), decoded by the parameter's type;
// a missing word reads as 0.
template <auto F, class S = no_scope, answer A = answer::result>
uint64_t call(const uint32_t* w, int n)
{
    return call_with<F, S, A>(w, n, std::make_index_sequence<words_of<F, S>()>{});
}

// The engine's functions take the callbacks record first.
template <typename R, typename... A>
constexpr size_t engine_arity(R (*)(const rt_callbacks*, A...))
{
    return sizeof...(A);
}

// The engine function's result; SIZE is the frame's, for a function whose
// records reach past the usual 2048 bytes.
template <auto F, uint32_t SIZE = FRAME>
uint64_t gen(const uint32_t* w, int n)
{
    return call<F, engine_frame<SIZE>>(w, n);
}

// Setters and no-ops: the result is the first argument word (0 without one).
template <auto F>
uint64_t gen_first(const uint32_t* w, int n)
{
    return call<F, engine_frame<>, answer::first_word>(w, n);
}

// One row of an engine table: address, adapter, the game function's name, its
// arity (the words the game passes) and the words the adapter hands on (-1: by hand).
struct row {
    uint32_t address;
    rt_host_fn fn;
    const char* name;
    int arity;
    int words;
};

// A generated row: its arity is the engine function's argument count unless
// the row gives the game's own count.
template <auto F, uint32_t SIZE = FRAME>
constexpr row gen_row(uint32_t address, const char* name, int arity = int(engine_arity(F)))
{
    return {address, gen<F, SIZE>, name, arity, int(engine_arity(F))};
}

template <auto F>
constexpr row first_row(uint32_t address, const char* name, int arity = int(engine_arity(F)))
{
    return {address, gen_first<F>, name, arity, int(engine_arity(F))};
}

constexpr row own_row(uint32_t address, rt_host_fn fn, const char* name, int arity)
{
    return {address, fn, name, arity, -1};
}

inline void bind_rows(std::span<const row> rows)
{
    for (const row& r : rows)
        rt_bind(r.address, r.fn, r.name, r.arity);
}

// The rows of the generated table gen_t.
extern const std::span<const row> gen_t_rows;

} // namespace bind
