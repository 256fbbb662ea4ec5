// What the gameplay adapters share: the memory and call callbacks of their
// records, the marshalling of host pointers into guest calls, and the call
// bridge that runs a game function by a row of its registers and buffers.
#pragma once
#include "game/guest/bridge_calls.h"
#include "host/runtime/game_fn.h"

#include <cstdint>
#include <span>
#include <type_traits>

// Host memory of the width bytes at a guest address; an access that does not
// lie whole in guest memory stops the program with its address. res_cb is the
// same for the world-object loader.
void* mem_cb(void* user, uint32_t address, uint32_t width);
void* res_cb(void* user, uint32_t address, uint32_t width);
// A game function with the three words {a, b, c}.
uint64_t call3_cb(void* user, uint32_t function, uint32_t a, uint32_t b, uint32_t c);

// One call of a game function from a callback: words in order; a host pointer
// whose bytes lie in guest memory passes as its guest address, any other goes
// through a guest frame of its size, copied back after the call when the callee
// writes through it. Frames are given back last in first out.
class gp_call
{
  public:
    explicit gp_call(uint32_t function) : function_(function) {}
    gp_call(const gp_call&) = delete;
    gp_call& operator=(const gp_call&) = delete;
    gp_call& word(uint32_t w);
    gp_call& in(const void* p, uint32_t size);
    gp_call& out(void* p, uint32_t size);
    uint64_t run();

  private:
    static constexpr int WORDS = 16, FRAMES = 4;
    struct frame {
        void* host;
        uint32_t guest;
        uint32_t size;
        bool back;
    };
    gp_call& pointer(const void* p, uint32_t size, bool back);
    uint32_t function_;
    uint32_t words_[WORDS] = {};
    int count_ = 0;
    frame frames_[FRAMES] = {};
    int nframes_ = 0;
};

// A host buffer of one word of a gp_run call: passed through a guest frame as
// gp_call's in and out do.
struct gp_in {
    const void* p;
    uint32_t size;
};
struct gp_out {
    void* p;
    uint32_t size;
};

inline void gp_put(gp_call& c, gp_in b) { c.in(b.p, b.size); }
inline void gp_put(gp_call& c, gp_out b) { c.out(b.p, b.size); }
template <class W>
    requires std::is_integral_v<W>
void gp_put(gp_call& c, W w)
{
    c.word(uint32_t(w));
}

// A declared game function with exactly its words, each a plain word, a gp_in
// or a gp_out.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint64_t gp_run(game_fn<A, C...>, W... words)
{
    (void)game_fn<A, C...>::noted;
    gp_call c(A);
    (gp_put(c, words), ...);
    return c.run();
}

// One game function a call bridge may run: the guest register of each leading
// argument ('a', 'd', 'b' or 'c'), the stack arguments after them, and which
// argument carries an in- or out-buffer of how many bytes (index 255: none).
struct guest_callee {
    uint32_t function;
    const char* registers;
    uint8_t stack;
    uint8_t in_index;
    uint8_t out_index;
    uint8_t in_size;
    uint8_t out_size;
};

constexpr uint8_t NO_BUFFER = 255;

// The row of a declared game function; a row whose registers and stack words
// are not a word count of its declaration does not compile.
template <uint32_t A, int... C>
consteval guest_callee bridge_row(game_fn<A, C...>, const char* registers, uint8_t stack, uint8_t in_index,
                                  uint8_t out_index, uint8_t in_size, uint8_t out_size)
{
    int words = stack;
    for (const char* r = registers; *r; r++)
        words++;
    if (!((words == C) || ...))
        throw "a bridge row's words differ from its declaration";
    return {A, registers, stack, in_index, out_index, in_size, out_size};
}

constexpr uint32_t BRIDGE_SCRATCH = 64; // in-buffer at +0, out-buffer at +32

// The call bridges; each has a scratch block of its own.
enum call_bridge { HUD_BRIDGE, BOSS_BRIDGE, BRIDGES };

// Runs function with count words by its row of rows (passing at most 16 words
// unchanged when it has none); the buffers go through the bridge's scratch
// block, taken from the guest heap on first need.
uint64_t bridge_call(call_bridge bridge, std::span<const guest_callee> rows, uint32_t function, int count,
                     const uint32_t* words, void* in, void* out);

// The HUD's bridge and the weapon handler's are bridge_fn: a declared game
// function goes through them as bridge_run(hud_call, user, gf::name, buffers,
// words...), its words checked against its declaration.
extern const guest_callee hud_callees[26];
uint64_t hud_call(void* user, uint32_t function, int count, const uint32_t* words, void* in, void* out);
// The weapon handler's bridge (its rows are in the computer drivers' table).
extern const guest_callee boss_callees[28];
uint64_t boss_call(void* user, uint32_t function, int count, const uint32_t* words, void* in, void* out);
// Forgets the scratch blocks, for a fresh guest block.
void bridge_reset();

namespace bind {

// The scope of a row whose module takes its record first: Make fills the
// record afresh before each call and gives it (or, for a record it keeps
// itself, where it lies).
template <auto Make>
struct fresh {
    using record = decltype(Make());
    const record made = Make();
    auto context() const
    {
        if constexpr (std::is_pointer_v<record>)
            return made;
        else
            return &made;
    }
};

} // namespace bind
