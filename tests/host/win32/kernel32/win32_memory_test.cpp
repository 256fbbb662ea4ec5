/*
 * Calls the guest-facing kernel functions from the host and checks what they return and leave in
 * guest memory: heap blocks, image resources, formatted text, strings, module data, libraries and
 * clocks. Arguments go in as 32-bit words, as from a guest program, so strings and buffers are
 * first placed in the scratch area and passed by guest address. Resource and import tests load an
 * image before they look anything up, because the lookups search that image. The last test binds
 * the kernel tables and calls through an import slot instead of calling the host function
 * directly.
 */
#include "host/win32/kernel32/win32_memory.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/kernel32/win32_file.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_kernel.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "kit/pe_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace win32_memory_test {
namespace {

constexpr uint32_t RSRC_VA = 0x4f0000;
constexpr uint16_t EN_US = 1033, DE_DE = 1031;

// Passes the word count along with the words, so a test can leave arguments out and see them read
// as 0. Results are 64 bits wide; tests cast them down where they go on as guest addresses.
uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

struct Win32Memory : kit::guest_process {
    // Above anything w32_alloc hands out in a test; a zero byte behind every block.
    kit::guest_scratch scratch{GUEST_HEAP_END - 0x100000, 1};
};

// The formatter fed from a list of argument words.
struct words_in {
    std::vector<uint32_t> w;
    size_t next = 0;
};
// Past the end it gives 0 without moving on, so a format with more conversions than words prints
// zeros or "(null)" instead of reading outside the vector.
uint32_t next_word(void* user)
{
    auto* in = static_cast<words_in*>(user);
    return in->next < in->w.size() ? in->w[in->next++] : 0;
}
// A double takes two argument words, the low half first: 1.5 becomes {0, 0x3ff80000}.
std::vector<uint32_t> dbl(double d)
{
    uint64_t bits;
    memcpy(&bits, &d, 8);
    return {uint32_t(bits), uint32_t(bits >> 32)};
}

TEST_F(Win32Memory, AllocationReusesFreedBlocksOfASimilarSize)
{
    // The words are flags and size. One byte is rounded up to a block of 16, which is then filled
    // with 0xab so that the zeroing on reuse can be seen.
    uint32_t a = uint32_t(call(w32_global_alloc, {0, 1}));
    ASSERT_NE(a, 0u);
    EXPECT_EQ(w32_alloc_size(a), 16u);
    g_fill(a, 0xab, 16);
    EXPECT_EQ(call(w32_global_lock, {a}), a);
    EXPECT_EQ(call(w32_global_unlock, {a}), 0u);
    EXPECT_EQ(call(w32_global_free, {a}), 0u);
    // 200 bytes cannot go into the freed block of 16, while 10 round up to 16 and get it back.
    EXPECT_NE(call(w32_global_alloc, {0, 200}), a);
    EXPECT_EQ(call(w32_global_alloc, {0, 10}), a);
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(g_rd8(a + i), 0) << i; // handed out zeroed again

    // A freed block is not spent on a request that is much smaller: of 1024 bytes, 700 are too few
    // to take it and 800 are enough.
    uint32_t k = w32_alloc(1024);
    w32_free(k);
    EXPECT_NE(w32_alloc(700), k);
    EXPECT_EQ(w32_alloc(800), k);

    // Only the release (0x8000) makes the block free for w32_alloc. Reserving, committing and
    // decommitting all keep the same address in use.
    uint32_t v = uint32_t(call(w32_virtual_alloc, {0, 4096, 0x2000, 4}));
    EXPECT_EQ(call(w32_virtual_alloc, {v, 4096, 0x1000, 4}), v); // committing what was reserved
    EXPECT_EQ(call(w32_virtual_free, {v, 0, 0x4000}), 1u);      // decommit: still in use
    EXPECT_NE(w32_alloc(4096), v);
    EXPECT_EQ(call(w32_virtual_free, {v, 0, 0x8000}), 1u);
    EXPECT_EQ(w32_alloc(4096), v);
    w32_free(0x12345); // not a block: ignored
}

TEST_F(Win32Memory, AnExhaustedHeapGivesZero)
{
    EXPECT_EQ(call(w32_global_alloc, {0, 0xffffffff}), 0u); // would wrap when rounded in 32 bits
    // Rounded up to a multiple of 16 this is 0x100000000, which 32 bits would hold as 0.
    EXPECT_EQ(call(w32_global_alloc, {0, 0xfffffff8}), 0u);
    // Leaves two megabytes of the heap. The four-megabyte request must then fail, and the 64 bytes
    // after it show that a failed request does not spoil what is left.
    EXPECT_NE(w32_alloc(GUEST_HEAP_END - GUEST_HEAP_BASE - 0x200000), 0u);
    EXPECT_EQ(call(w32_virtual_alloc, {0, 0x400000, 0x3000, 4}), 0u);
    EXPECT_NE(w32_alloc(64), 0u);
}

// Mixes numbered and named types and entries. Dialog 101 is added in English first, yet the lookup
// is expected to give the German one, whose language id is lower (1031 against 1033). The
// 1000-byte entry has a size that does not fit in one byte.
mkgame::pe_builder image_with_resources()
{
    mkgame::pe_builder pe = mkgame::game_image();
    kit::pe_resources res;
    res.add(5, 101, EN_US, "dialog 101 en");
    res.add(5, 101, DE_DE, "dialog 101 de");
    res.add(5, "OPTIONS", EN_US, "dialog options");
    res.add(6, 1, EN_US, "strings 0-15");
    res.add("PNG", "LOGO", 0, "logo bytes");
    res.add(10, 7, EN_US, std::string(1000, 'r'));
    res.add_to(pe, RSRC_VA);
    return pe;
}

TEST_F(Win32Memory, ResourcesFoundByNameAndById)
{
    load(image_with_resources());
    // The names differ in case from the stored "OPTIONS", "PNG" and "LOGO", as lookups ignore
    // case. "#101" is the text form of the number 101.
    uint32_t options = scratch.str("options"), num = scratch.str("#101"), png = scratch.str("png");
    uint32_t logo = scratch.str("Logo"), other = scratch.str("OTHER");
    // A word is either a small id or the guest address of a name. Rows give type before name;
    // w32_find_resource_a takes the name first.
    struct {
        uint32_t type, name;
        const char* data; // null: not found
    } cases[] = {
        {5, 101, "dialog 101 de"}, // the first language, whichever it is
        {5, num, "dialog 101 de"},
        {5, options, "dialog options"},
        {6, 1, "strings 0-15"},
        {png, logo, "logo bytes"},
        {5, 102, nullptr},
        {5, other, nullptr},
        {7, 1, nullptr},
        {png, 1, nullptr},
    };
    for (const auto& c : cases) {
        uint32_t entry = uint32_t(call(w32_find_resource_a, {W32_MODULE, c.name, c.type}));
        EXPECT_EQ(entry == 0, c.data == nullptr) << c.type << " " << c.name;
        // The resource handle is the address of its data entry, so loading gives the same value
        // back. A failed lookup's 0 goes through load and lock as well and must stay 0.
        EXPECT_EQ(call(w32_load_resource, {W32_MODULE, entry}), entry);
        uint32_t data = uint32_t(call(w32_lock_resource, {entry}));
        if (!c.data) {
            EXPECT_EQ(data, 0u);
            continue;
        }
        // The entry's second word is the size. The data has no terminator to rely on, so exactly
        // that many bytes are compared.
        EXPECT_EQ(g_rd32(entry + 4), strlen(c.data));
        EXPECT_EQ(kit::guest_bytes(data, strlen(c.data)), c.data);
    }
    EXPECT_EQ(call(w32_free_resource, {0}), 0u);
    // The host-side lookup takes the type first, then the name, and gives the data entry's guest
    // address.
    EXPECT_EQ(g_rd32(w32_find_resource(10, 7) + 4), 1000u);
}

TEST_F(Win32Memory, AnImageWithoutResourcesFindsNothing)
{
    load(mkgame::game_image());
    EXPECT_EQ(w32_find_resource(5, 101), 0u);
    // A directory without entries.
    uint32_t empty = scratch.bytes(std::string(16, '\0').data(), 16);
    // Sixteen zero bytes are a directory header whose two entry counts are 0, so the search has to
    // end without reading an entry behind it.
    EXPECT_EQ(rsrc_find(empty, empty, 1), W32_RSRC_NONE);
}

// A resource section made by the mingw resource compiler and linker, when
// they are installed.
TEST_F(Win32Memory, ResourcesOfARealLinkedImage)
{
    if (system("command -v i686-w64-mingw32-windres >/dev/null && command -v i686-w64-mingw32-ld >/dev/null") != 0)
        GTEST_SKIP() << "mingw binutils not installed";
    kit::temp_dir dir;
    dir.write("r.rc", "101 RCDATA { \"by id\" }\n"
                      "MYDATA RCDATA { \"by name\" }\n"
                      "STRINGTABLE { 1 \"one\" 17 \"seventeen\" }\n");
    // With cat as the preprocessor, windres needs no C compiler. The object holds resources and no
    // code, hence the entry point of 0.
    std::string cmd = "cd " + dir.path +
                      " && i686-w64-mingw32-windres --preprocessor=cat r.rc -o r.o"
                      " && i686-w64-mingw32-ld -m i386pe --image-base=0x400000 -e 0 -o r.exe r.o";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string exe = kit::read_file(dir.file("r.exe"));
    ASSERT_EQ(rt_load_image(reinterpret_cast<const uint8_t*>(exe.data()), exe.size(), "r.exe"), 0);

    uint32_t by_id = w32_find_resource(10, 101), by_name = w32_find_resource(10, scratch.str("mydata"));
    ASSERT_NE(by_id, 0u);
    ASSERT_NE(by_name, 0u);
    // The entry's first word is an offset from the image base, so W32_MODULE is added to reach the
    // bytes.
    EXPECT_EQ(kit::guest_bytes(W32_MODULE + g_rd32(by_id), g_rd32(by_id + 4)),
              "by id");
    EXPECT_EQ(kit::guest_bytes(W32_MODULE + g_rd32(by_name), g_rd32(by_name + 4)),
              "by name");
    // String 17 lives in block 17 / 16 + 1 = 2, as its second string: length 9, then UTF-16.
    uint32_t block = w32_find_resource(6, 2);
    ASSERT_NE(block, 0u);
    uint32_t s = W32_MODULE + g_rd32(block);
    // String 16, the block's first, is not defined: it takes up only its zero length word, and
    // string 17 follows two bytes on.
    EXPECT_EQ(g_rd16(s), 0);
    EXPECT_EQ(g_rd16(s + 2), 9);
    EXPECT_EQ(g_rd16(s + 4), 's');
}

TEST_F(Win32Memory, FormatterConversions)
{
    uint32_t hello = scratch.str("hello");
    // Joins word lists, so that doubles of two words can stand among arguments of one.
    auto dd = [](std::initializer_list<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Some rows turn on how words are used up. %c keeps the low byte, so 0x141 prints "A". A width
    // of -4 taken from the words means left-aligned in 4. %hd prints 70000 uncut. %Lf takes three
    // words: the two of 0.5 and the 99, which leaves 123 for %d. Unknown or unfinished conversions
    // come out as written.
    struct {
        const char* format;
        std::vector<uint32_t> words;
        std::string out;
    } cases[] = {
        {"%5.2f|%-4d|%s", dd({dbl(1.5), {7, 0}}), " 1.50|7   |(null)"},
        {"%d %i %u", {uint32_t(-5), 42, 0xffffffff}, "-5 42 4294967295"},
        {"%x %X %o %#x %08x %+d", {255, 255, 8, 255, 0xbeef, 3}, "ff FF 10 0xff 0000beef +3"},
        {"%c%c|%3c", {0x141, 'b', 'z'}, "Ab|  z"},
        {"%s|%.3s|%-7s|%7s", {hello, hello, hello, hello}, "hello|hel|hello  |  hello"},
        {"%*d|%-*d|%.*f", dd({{5, 42, uint32_t(-4), 7, 2}, dbl(3.14159)}), "   42|7   |3.14"},
        {"%p|%12p", {0x1234, 0xabcdef}, "00001234|00ABCDEF"},
        {"100%% %q %", {}, "100% %q %"},
        {"%ld %hd %lu %Lf|%d", dd({{0xffffffff, 70000, 3}, dbl(0.5), {99, 123}}), "-1 70000 3 0.500000|123"},
        {"%e %g %G %E", dd({dbl(1234.5), dbl(0.0001), dbl(1e20), dbl(-2)}), "1.234500e+03 0.0001 1E+20 -2.000000E+00"},
        {"%", {}, "%"},
        {"%5", {}, "%5"},
        {"%.-3d", {}, "%.-3d"},
    };
    for (const auto& c : cases) {
        words_in in{c.words};
        char out[256];
        size_t len = w32_format(out, sizeof out, c.format, next_word, &in);
        EXPECT_EQ(std::string(out), c.out) << c.format;
        EXPECT_EQ(len, c.out.size()) << c.format;
    }
}

TEST_F(Win32Memory, FormatterCutsAtItsCapacity)
{
    char out[16];
    memset(out, 'X', sizeof out);
    words_in none;
    // Capacity 8 holds seven characters and the terminator. The result is still the full length,
    // 10, so a caller can tell that the text was cut.
    EXPECT_EQ(w32_format(out, 8, "abcdefghij", next_word, &none), 10u);
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_EQ(out[8], 'X');
    EXPECT_EQ(w32_format(out, 0, "abc", next_word, &none), 3u);
    EXPECT_EQ(out[0], 'a'); // nothing written at all

    // One conversion gives at most 511 characters, whatever its width.
    std::vector<char> big(4096);
    for (const char* f : {"%999999999d", "%.999999999f", "%-2147483647s"}) {
        words_in w{{1, 0, 0}};
        EXPECT_EQ(w32_format(big.data(), big.size(), f, next_word, &w), 511u) << f;
    }
    // As a signed width this is -2147483648, which has no positive counterpart in 32 bits; it must
    // end at the same limit.
    words_in neg{{0x80000000u, 5}};
    EXPECT_EQ(w32_format(big.data(), big.size(), "%*d", next_word, &neg), 511u);
}

TEST_F(Win32Memory, FormatterStoresTheCountForN)
{
    uint32_t at = scratch.bytes("\xff\xff\xff\xff", 4);
    // %d takes 12, the first %n stores 6 for "ab12cd" at the given address, and the second gets
    // address 0 and stores nothing.
    words_in in{{12, at, 0}};
    char out[64];
    EXPECT_EQ(w32_format(out, sizeof out, "ab%dcd%nef%n", next_word, &in), 8u);
    EXPECT_EQ(g_rd32(at), 6u);
    EXPECT_STREQ(out, "ab12cdef");
}

TEST_F(Win32Memory, WsprintfWritesAtMost1024Characters)
{
    uint32_t out = scratch.alloc(2048);
    g_fill(out, 'X', 2048);
    EXPECT_EQ(call(w32_wsprintf, {out, scratch.str("<%s:%d>"), scratch.str("n"), 5}), 5u);
    EXPECT_EQ(scratch.text(out), "<n:5>");
    // Words past the end of the call read 0: %s gives "(null)".
    EXPECT_EQ(call(w32_wsprintf, {out, scratch.str("%d|%s")}), 8u);
    EXPECT_EQ(scratch.text(out), "0|(null)");

    std::string format;
    for (int i = 0; i < 4; i++)
        format += "%500d";
    g_fill(out, 'X', 2048);
    // The text would be 4 * 500 = 2000 characters. The 1024 that are kept are followed by a
    // terminator at offset 1024, and the X at 1025 shows that nothing is written beyond it.
    EXPECT_EQ(call(w32_wsprintf, {out, scratch.str(format), 1, 2, 3, 4}), 1024u);
    EXPECT_EQ(g_rd8(out + 1024), 0);
    EXPECT_EQ(g_rd8(out + 1025), 'X');

    // The wvsprintf form takes its arguments from an array of words in guest memory instead of
    // from the call itself.
    uint32_t args[] = {scratch.str("list"), 0xff};
    uint32_t at = scratch.bytes(args, sizeof args);
    EXPECT_EQ(call(w32_wvsprintf, {out, scratch.str("%s %x"), at}), 7u);
    EXPECT_EQ(scratch.text(out), "list ff");
}

TEST_F(Win32Memory, StringFunctions)
{
    uint32_t buf = scratch.alloc(64);
    EXPECT_EQ(call(w32_lstrlen, {scratch.str("four")}), 4u);
    EXPECT_EQ(call(w32_lstrlen, {0}), 0u);
    EXPECT_EQ(call(w32_lstrcpy, {buf, scratch.str("abc")}), buf);
    EXPECT_EQ(call(w32_lstrcat, {buf, scratch.str("def")}), buf);
    EXPECT_EQ(scratch.text(buf), "abcdef");
    // The target starts inside the source. A plain forward copy would overwrite the terminator
    // before reaching it, so the source has to be read or measured first.
    EXPECT_EQ(call(w32_lstrcpy, {buf + 2, buf}), buf + 2); // overlapping copy
    EXPECT_EQ(scratch.text(buf), "ababcdef");

    // Letters are compared without case first, which puts "abc" before "ABD". Only when that ties
    // does case decide, lower after upper. A null string counts as empty.
    struct {
        const char *a, *b;
        int r;
    } cases[] = {{"abc", "ABC", 1}, {"ABC", "abc", -1}, {"abc", "ABD", -1}, {"abd", "ABC", 1},
                 {"a", "ab", -1},   {"same", "same", 0}, {nullptr, "", 0},   {nullptr, "x", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(int32_t(call(w32_lstrcmp, {c.a ? scratch.str(c.a) : 0, scratch.str(c.b)})), c.r)
            << (c.a ? c.a : "null") << " " << c.b;

    // The last argument is the capacity with the terminator included, so 5 leaves four characters.
    // A capacity of 0, below, means no limit.
    EXPECT_EQ(w32_put_str(buf, "truncated", 5), 4u);
    EXPECT_EQ(scratch.text(buf), "trun");
    EXPECT_EQ(w32_put_str(buf, "whole", 0), 5u);
    EXPECT_EQ(scratch.text(buf), "whole");
    uint32_t kept = w32_static_str("kept");
    EXPECT_GE(kept, GUEST_FAKE_BASE);
    EXPECT_EQ(scratch.text(kept), "kept");
}

TEST_F(Win32Memory, ModuleCommandLineAndVersion)
{
    env.set("KX5_CMDLINE", "-x");
    EXPECT_EQ(call(w32_get_module_handle, {0}), W32_MODULE);
    // A call without words behaves like one with a null name.
    EXPECT_EQ(call(w32_get_module_handle, {}), W32_MODULE);
    EXPECT_EQ(call(w32_get_module_handle, {scratch.str("USER32.dll")}), 0u);
    uint32_t buf = scratch.str("......................");
    // A buffer of 5 gets four characters and a terminator, and the result counts only the
    // characters.
    EXPECT_EQ(call(w32_get_module_file_name, {0, buf, 5}), 4u);
    EXPECT_EQ(scratch.text(buf), "D:\\K");
    EXPECT_EQ(call(w32_get_module_file_name, {W32_MODULE, buf, 64}), 10u);
    EXPECT_EQ(scratch.text(buf), "D:\\KX5.EXE");

    uint32_t cmd = uint32_t(call(w32_get_command_line, {}));
    EXPECT_EQ(scratch.text(cmd), "D:\\KX5.EXE -x");
    env.set("KX5_CMDLINE", "-y");
    EXPECT_EQ(call(w32_get_command_line, {}), cmd); // made once
    uint32_t envs = uint32_t(call(w32_get_environment_strings, {}));
    // An empty environment: the block starts with its terminator.
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(g_rd8(envs + i), 0);
    EXPECT_EQ(call(w32_get_version, {}), 0xC0000004u);
    EXPECT_EQ(call(w32_co_initialize, {0}), 0u);
    EXPECT_EQ(call(w32_co_uninitialize, {}), 0u);
    EXPECT_EQ(call(w32_rtl_unwind, {1, 2, 3, 4}), 0u);
}

TEST_F(Win32Memory, LibrariesAndProcAddresses)
{
    mkgame::pe_builder pe = mkgame::game_image();
    // Each import has a slot of four bytes from 0xc90000 on, in the order listed, so GetTickCount
    // is at 0xc90004.
    pe.imports("KERNEL32.dll", 0xc90000, {{"Sleep"}, {"GetTickCount"}});
    load(pe);
    uint32_t lib = uint32_t(call(w32_load_library, {scratch.str("DSOUND.DLL")}));
    EXPECT_EQ(w32_handle_type(lib), W32_LIBRARY);
    // The address given out is the import's slot. The search covers what the image imports,
    // whichever library the handle names: this one is for DSOUND.DLL and the function comes from
    // KERNEL32.dll.
    EXPECT_EQ(call(w32_get_proc_address, {lib, scratch.str("GetTickCount")}), 0xc90004u);
    EXPECT_EQ(call(w32_get_proc_address, {lib, scratch.str("KERNEL32.dll!Sleep")}), 0xc90000u);
    // A small number is an ordinal, not a string address, and finds nothing.
    EXPECT_EQ(call(w32_get_proc_address, {lib, 17}), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(w32_get_proc_address, {lib, scratch.str("DirectSoundCreate")}), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: GetProcAddress(DirectSoundCreate) not available\n");
    EXPECT_EQ(call(w32_free_library, {lib}), 1u);
    // The first call gave the entry back, so the same handle is no longer a library.
    EXPECT_EQ(call(w32_free_library, {lib}), 0u);
    EXPECT_EQ(call(w32_free_library, {0x30010}), 0u);
}

TEST_F(Win32Memory, ClocksAreMonotonic)
{
    // Filled with ones, so a store of only the low 32 bits would show in the 64-bit read.
    uint32_t freq = scratch.bytes("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    uint32_t count = scratch.bytes(std::string(8, 0).data(), 8);
    EXPECT_EQ(call(w32_query_performance_frequency, {freq}), 1u);
    EXPECT_EQ(g_rd64(freq), 1000000u);
    uint64_t last_us = 0;
    uint32_t last_ms = w32_ms();
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(call(w32_query_performance_counter, {count}), 1u);
        uint64_t us = g_rd64(count);
        EXPECT_GE(us, last_us);
        EXPECT_GE(w32_ms(), last_ms);
        last_us = us;
        last_ms = w32_ms();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    call(w32_query_performance_counter, {count});
    uint64_t a = g_rd64(count);
    uint32_t ms_a = w32_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    call(w32_query_performance_counter, {count});
    uint64_t b = g_rd64(count);
    // At a million counts a second, 20 ms are at least 20000 counts. The upper bound is loose,
    // since a sleep may last longer than asked.
    EXPECT_GE(b - a, 20000u);
    EXPECT_LT(b - a, 2000000u);
    EXPECT_GE(w32_ms() - ms_a, 20u);
    // The millisecond clock is the microsecond one's: the microseconds read
    // around it, however long a loaded machine stops the test between them.
    const uint64_t before = w32_us();
    const uint32_t ms = w32_ms();
    const uint64_t after = w32_us();
    // Compared as doubles, because an unsigned before / 1000 - 1 would wrap at 0. The margin of
    // one millisecond on each side allows for rounding.
    EXPECT_GE(double(ms), double(before / 1000) - 1.0);
    EXPECT_LE(double(ms), double(after / 1000) + 1.0);
}

TEST_F(Win32Memory, TheKernelTablesBindTheseImports)
{
    mkgame::pe_builder pe = mkgame::game_image();
    pe.imports("KERNEL32.dll", 0xc90000, {{"wsprintfA"}, {"GlobalAlloc"}, {"CreateFileA"}});
    load(pe);
    testing::internal::CaptureStderr(); // every import the image lacks is reported
    // Two tables are needed: CreateFileA comes from the file table, the other two imports from the
    // memory table.
    bind({rt_bind_win32_memory, rt_bind_win32_file});
    testing::internal::GetCapturedStderr();
    uint32_t out = scratch.alloc(64);
    uint32_t words[] = {out, scratch.str("%s-%d"), scratch.str("slot"), 3};
    // Calls by slot address, as the guest would. The result, 6, is the length of "slot-3".
    EXPECT_EQ(rt_call(0xc90000, words, 4), 6u);
    EXPECT_EQ(scratch.text(out), "slot-3");
    EXPECT_STREQ(rt_name(0xc90004), "KERNEL32.dll!GlobalAlloc");
    EXPECT_STREQ(rt_name(0xc90008), "KERNEL32.dll!CreateFileA");
}

} // namespace
} // namespace win32_memory_test
