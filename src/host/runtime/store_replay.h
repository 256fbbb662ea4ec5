// The store replay: follows a function of the game's image without running it
// and lists the stores it makes. It interprets stores only, over a small subset
// of x86 (register moves and arithmetic, the stack, conditional jumps and a
// switch's jump table); anything else stops it with a message naming the address.
#pragma once
#include "host/runtime/pe.h"

#include <cstdint>

struct replayed_store {
    uint32_t at;     // instruction address
    uint32_t target;
    uint8_t size;    // 1, 2 or 4
    uint8_t absolute; // the target was a 32-bit displacement without a base register
    int32_t value;
};
struct replayed_stores {
    int32_t count;
    replayed_store stores[1024];
};

// Follows the function at start and lists its stores in their order.
// regs: the eight registers EAX..EDI; known: bit i when register i starts
// known. 0 when it returned with an empty stack, else -1 with the message.
int replay_stores(const pe_image* pe, uint32_t start, const uint32_t regs[8], uint32_t known, replayed_stores* out,
                  char* msg, int size);

// The bits of an operand of size bytes (1, 2 or 4).
inline uint32_t operand_mask(int size) { return size == 4 ? 0xffffffffu : size == 2 ? 0xffffu : 0xffu; }

// The ModRM operand of an instruction: the position after it, or -1 when it
// runs past len.
struct modrm_operand {
    int mod, reg, rm;
    bool sib;
    int sib_base;
    int32_t disp;
};
int modrm(const uint8_t* bytes, int len, modrm_operand* out, int pos);

// A reader's failure: the message formatted into msg (size bytes); -1.
int exe_fail(char* msg, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
