// The shape of the shell's adapters: each copies the built context (with four
// zeroed scratch words after it where the module's first parameter asks), unpacks the guest words, takes a guest frame where the row names one,
// calls the module and gives the frame back. A module that takes no context
// gets only its arguments.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstdint>
#include <tuple>
#include <type_traits>

namespace bind::shell {

// Where the guest frame goes: nowhere, as the module's argument right after
// the context, or into the frame word of the context copy.
enum class frame_at { none, argument, in_context };
// What the adapter returns: the module's 32-bit result, its low 8 bits, or 0.
enum class result { module, low8, zero };

struct form {
    uint32_t frame = 0; // bytes; 0 for none
    frame_at at = frame_at::none;
    result res = result::module;
    bool math_first = false; // the module uses the math library: load its tables before anything else
};

// Argument unpacking: guest word I (0 when the guest passed fewer), whole or
// narrowed to its low byte or half.
template <int I> struct w32 {
    static uint32_t get(const uint32_t* w, int n) { return rt_arg(w, n, I); }
};
template <int I> struct u8 {
    static uint8_t get(const uint32_t* w, int n) { return uint8_t(rt_arg(w, n, I)); }
};
template <int I> struct u16 {
    static uint16_t get(const uint32_t* w, int n) { return uint16_t(rt_arg(w, n, I)); }
};
template <int I> struct i16 {
    static int16_t get(const uint32_t* w, int n) { return int16_t(rt_arg(w, n, I)); }
};

template <class F> struct module;
template <class R, class... P> struct module<R (*)(P...)> {
    using ret = R;
    // The context the first parameter asks for: 1 the context, 2 the context
    // with its scratch words, 0 none.
    static constexpr int context = [] {
        if constexpr (sizeof...(P) == 0) {
            return 0;
        } else {
            using first = std::remove_cv_t<std::remove_pointer_t<std::tuple_element_t<0, std::tuple<P...>>>>;
            if constexpr (std::is_same_v<first, ShellContext>)
                return 1;
            else if constexpr (std::is_same_v<first, ShellContext52>)
                return 2;
            else
                return 0;
        }
    }();
};

template <auto F, form S, class... A>
uint64_t adapt([[maybe_unused]] const uint32_t* w, [[maybe_unused]] int n)
{
    using M = module<decltype(F)>;
    if constexpr (S.math_first)
        sh_math_tables_first();
    const auto run = [&](auto... lead) -> uint64_t {
        if constexpr (std::is_void_v<typename M::ret>) {
            F(lead..., A::get(w, n)...);
            return 0;
        } else {
            return uint32_t(F(lead..., A::get(w, n)...));
        }
    };
    uint64_t r;
    if constexpr (M::context == 0) {
        static_assert(S.frame == 0 && S.at == frame_at::none, "a module without a context takes no frame");
        r = run();
    } else {
        static_assert((S.frame == 0) == (S.at == frame_at::none));
        // The module works on a copy: nothing it writes into its context
        // outlives the call.
        std::conditional_t<M::context == 2, ShellContext52, ShellContext> local{};
        ShellContext& ctx = [&]() -> ShellContext& {
            if constexpr (M::context == 2)
                return local.base;
            else
                return local;
        }();
        ctx = *sh_context();
        const uint32_t frame = S.frame ? rt_frame_push(S.frame) : 0;
        if constexpr (S.at == frame_at::in_context)
            ctx.frame = frame;
        if constexpr (S.at == frame_at::argument)
            r = run(&local, frame);
        else
            r = run(&local);
        if constexpr (S.frame != 0)
            rt_frame_pop(S.frame);
    }
    if constexpr (S.res == result::low8)
        return r & 0xff;
    else if constexpr (S.res == result::zero)
        return 0;
    else
        return r;
}

// A shell module as a row of the one adapter form (bind::call): the scope
// copies the built context (CTX: ShellContext, or ShellContext52 with its four
// scratch words zeroed) and hands the copy to the module first; with FRAME, a
// guest frame of that many bytes goes into the copy's frame word and is given
// back when the module returns; with MATH, the math library's tables are
// loaded before anything else.
template <class CTX, uint32_t FRAME = 0, bool MATH = false>
struct context_scope {
    CTX local{};
    context_scope()
    {
        if constexpr (MATH)
            sh_math_tables_first();
        ShellContext& ctx = base();
        ctx = *sh_context();
        if constexpr (FRAME != 0)
            ctx.frame = rt_frame_push(FRAME);
    }
    context_scope(const context_scope&) = delete;
    context_scope& operator=(const context_scope&) = delete;
    CTX* context() { return &local; }
    void after()
        requires(FRAME != 0)
    {
        rt_frame_pop(FRAME);
    }

private:
    ShellContext& base()
    {
        if constexpr (std::is_same_v<CTX, ShellContext52>)
            return local.base;
        else
            return local;
    }
};

using context48 = context_scope<ShellContext>;
using context52 = context_scope<ShellContext52>;
using math_context48 = context_scope<ShellContext, 0, true>;
using screen_context48 = context_scope<ShellContext, 4096>;
using screen_context52 = context_scope<ShellContext52, 4096>;

} // namespace bind::shell
