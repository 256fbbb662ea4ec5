// Guest memory for what a test hands to bound code (arguments, records,
// out-values), calls of guest COM methods, and the game's main window as the
// game opens it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// Blocks handed out upward from a fixed address in 16-byte steps and never
// given back, so every address a test took stays its own.
struct guest_scratch {
    // gap: bytes always left free behind each block before rounding up; 1 keeps
    // a zero byte behind data that carries no terminator of its own.
    explicit guest_scratch(uint32_t start, uint32_t gap = 0) : next(start), gap(gap) {}
    uint32_t next;
    uint32_t gap;

    uint32_t alloc(size_t n); // n zero bytes
    uint32_t bytes(const void* p, size_t n);
    uint32_t str(const std::string& s); // with its terminator
    uint32_t word(uint32_t v);
    uint32_t words(std::initializer_list<uint32_t> v);
    // The text at a (up to 4096 characters).
    std::string text(uint32_t a) const;
};

// Calls the method at byte offset `offset` of a guest COM object's method
// table, as the game does: the object's address is word 0, then args.
uint32_t com_call(uint32_t object, int offset, std::initializer_list<uint32_t> args = {});

// The n bytes at a, fewer where the block ends.
std::string guest_bytes(uint32_t a, size_t n);

// A watch on guest writes for code given damaged input: it keeps the guest
// bytes below the thread slices (the frames are the red zones' to watch) as
// they are when made, and names what changed since outside the ranges a test
// allows, the records the code may write.
struct write_watch {
    struct range {
        uint32_t from, to; // [from, to)
    };
    write_watch();
    ~write_watch();
    write_watch(const write_watch&) = delete;
    write_watch& operator=(const write_watch&) = delete;
    // "" when every changed byte lies in one of the ranges, else the first
    // few changed addresses outside them.
    std::string outside(std::initializer_list<range> allowed) const;
    // The copy is taken from a pool kept for the process: a fresh 48 MB block
    // for every watch costs more in page faults than the code it watches.
    std::unique_ptr<std::vector<uint8_t>> before;
};

// The handle the first top-level window gets.
constexpr uint32_t GAME_HWND = 0x30010;

// Registers class "KX5" with proc (bound to fn) and creates the game's main
// window from it, 640 x 480 and not yet shown; fails the test unless it is
// GAME_HWND and has an SDL window. Uses guest memory just below the heap's end.
void open_game_window(uint32_t proc, uint64_t (*fn)(const uint32_t*, int));

} // namespace kit
