// The printf-style formatter of wsprintfA, wvsprintfA and the game runtime's
// vformat over any format text and argument words, writing into the last
// bytes of guest memory: no call writes past the end, each answers a length
// that fits what it may write, and a host buffer of any capacity holds a
// prefix of the whole output, terminated.
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/kernel32/win32_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FORMAT = 0x200000;
constexpr uint32_t STRINGS = 0x300000; // a text longer than one conversion takes
constexpr uint32_t ARGS = 0x310000;
constexpr uint32_t AP = 0x320000;
constexpr int WORDS = 16;
constexpr size_t WSPRINTF_MAX = 1024;
constexpr size_t VFORMAT_MAX = 4095;

struct word_list {
    const uint32_t* w;
    int next;
};

uint32_t next_word(void* user)
{
    auto* l = static_cast<word_list*>(user);
    return l->next < WORDS ? l->w[l->next++] : 0;
}

} // namespace

// Input: a selector byte, two bytes of output room, 16 argument words, then
// the format text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        if (rt_mem_reserve() != 0)
            abort();
        std::string text(700, 'x');
        for (size_t i = 0; i < text.size(); i += 7)
            text[i] = char('a' + i % 26);
        g_strput(STRINGS, text.c_str(), text.size() + 1);
        return true;
    }();
    (void)ready;
    if (size < 3 + 4 * WORDS)
        return 0;
    const uint8_t select = data[0];
    const uint32_t room = 1 + (uint32_t(data[1]) | uint32_t(data[2]) << 8) % 5000;
    uint32_t words[WORDS];
    memcpy(words, data + 3, sizeof words);
    const char* text = reinterpret_cast<const char*>(data + 3 + sizeof words);
    const size_t text_len = size - 3 - sizeof words;

    // The format terminated at FORMAT, or unterminated in the last bytes of
    // guest memory with the output just before it.
    const bool format_at_end = select & 4;
    const uint32_t format = format_at_end ? GUEST_SIZE - uint32_t(text_len) : FORMAT;
    if (text_len >= GUEST_SIZE - FORMAT - room)
        return 0;
    g_write(format, text, text_len);
    if (!format_at_end)
        g_wr8(FORMAT + uint32_t(text_len), 0);
    const uint32_t out = format_at_end ? format - room : GUEST_SIZE - room;
    const uint32_t to_end = GUEST_SIZE - out;

    switch (select & 3) {
    case 0: {
        const int n = 2 + (select >> 3) % (WORDS + 1);
        uint32_t w[2 + WORDS] = {out, format};
        memcpy(w + 2, words, sizeof words);
        const uint64_t len = w32_wsprintf(w, n);
        if (len > WSPRINTF_MAX || len > to_end || (len < to_end && g_rd8(out + uint32_t(len)) != 0))
            abort();
        break;
    }
    case 1: {
        // The argument list at ARGS, or in the last words of guest memory
        // so that its reads run off the end.
        const uint32_t args = select & 8 ? GUEST_SIZE - 8 : ARGS;
        g_write(args, words, select & 8 ? 8 : sizeof words);
        const uint32_t w[3] = {out, format, args};
        const uint64_t len = w32_wvsprintf(w, 3);
        if (len > WSPRINTF_MAX || len > to_end || (len < to_end && g_rd8(out + uint32_t(len)) != 0))
            abort();
        break;
    }
    case 2: {
        g_write(ARGS, words, sizeof words);
        g_wr32(AP, ARGS);
        const uint32_t w[3] = {out, format, AP};
        const uint64_t len = c_vformat(w, 3);
        const uint32_t used = g_rd32(AP) - ARGS;
        if (len > VFORMAT_MAX || len > to_end || used % 4 != 0)
            abort();
        break;
    }
    default: {
        // Straight into host buffers: one of exactly the room's size and one
        // sized by a count made without a buffer.
        std::string fmt(text, strnlen(text, text_len));
        word_list a{words, 0}, b{words, 0}, c{words, 0};
        std::vector<char> small(room);
        const size_t len = w32_format(small.data(), small.size(), fmt.c_str(), next_word, &a);
        const size_t kept = len < room ? len : room - 1;
        if (small[kept] != 0)
            abort();
        // %n writes guest memory that a later %s may read: only then may
        // two runs differ.
        if (fmt.find('n') != std::string::npos)
            break;
        const size_t total = w32_format(nullptr, 0, fmt.c_str(), next_word, &b);
        std::vector<char> whole(total + 1);
        if (total != len || w32_format(whole.data(), whole.size(), fmt.c_str(), next_word, &c) != total ||
            whole[total] != 0 || memcmp(small.data(), whole.data(), kept) != 0)
            abort();
        break;
    }
    }
    return 0;
}
