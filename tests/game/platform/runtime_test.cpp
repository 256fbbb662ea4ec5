// The platform library's runtime routines: the game's sprintf through the
// runtime's formatter, strstr, itoa and utoa, memset, the character sink, the
// error box and the runtime's start-up and exit.
#include "game/platform/runtime.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runtime_test {
namespace {

using pf_test::call;

constexpr uint32_t SPRINTF = 0x4b27e6, STRSTR = 0x4bc710, ITOA = 0x4b27b8, UTOA = 0x4b276e, MEMSET = 0x4bf830,
                   ERROR_BOX = 0x4bc660, INIT_RTNS = 0x4bc7ea, CRT_EXIT = 0x4bc957;

// The runtime's guest words and the message table's entry, pinned whole.
TEST(RuntimeLayout, TheWordsAndMessageEntryWhole)
{
    // Globals are compared by their guest addresses. The two records are viewed at address 0, so
    // their fields give plain offsets.
    const std::pair<uint32_t, uint32_t> words[] = {
        {pf_digits.address(), 0x4b2749}, {PF_ERROR_TEXTS, 0x4e8840}, {error_text{0}.box_type().address(), 0},
        {error_text{0}.caption().address(), 4}, {error_text{0}.format().address(), 8}, {error_text::size, 12},
        {PF_CHAR_SINK, 0x4b27d3}, {output_record{0}.count().address(), 16}, {crt_is_dll.address(), 0xc85bbc},
        {crt_thread_data.address(), 0xc85bc0}, {crt_environment.address(), 0x4e8e79},
        {crt_module_name.address(), 0x4e8e4c}, {crt_arguments.address(), 0x4e8e48}, {crt_dll_name.address(), 0x4e8e50},
        {crt_version_low.address(), 0x4e8e81}, {crt_version_build.address(), 0x4e8e7f},
        {crt_version_high.address(), 0x4e8e80}, {pf_char_class.address(), 0x4e633c},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}
constexpr uint32_t THREAD_DATA_INIT = 0x4caf36, CRT_INIT2 = 0x4cad92;

struct Crt : pf_test::Platform {
    void SetUp() override { start(); }
    std::string text(uint32_t a) { return scratch.text(a); }
    // Gives a guest buffer filled with 0x55, so a missing terminator or a write outside the
    // expected range shows up.
    uint32_t buffer(size_t n = 64)
    {
        const uint32_t b = scratch.alloc(n);
        g_fill(b, 0x55, n);
        return b;
    }
};

// A word of a call: a text (passed as its guest address) or a number.
struct arg {
    const char* text;
    uint32_t number;
};

TEST_F(Crt, SprintfFormatsThroughTheRuntimesFormatter)
{
    const struct {
        const char* format;
        std::vector<arg> args;
        const char* want;
    } cases[] = {
        {"%d x %d x %d", {{nullptr, 640}, {nullptr, 480}, {nullptr, 16}}, "640 x 480 x 16"},
        {"%s%s", {{"C:\\KX5\\", 0}, {"CARSDB\\CARS.DPC", 0}}, "C:\\KX5\\CARSDB\\CARS.DPC"},
        {"Player %d: %s", {{nullptr, 2}, {"Rook", 0}}, "Player 2: Rook"},
        {"%08x|%-4s|%5d", {{nullptr, 0xbeef}, {"ab", 0}, {nullptr, uint32_t(-42)}}, "0000beef|ab  |  -42"},
        {"100%%", {}, "100%"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        // The call's words are laid out as the game would push them: the output buffer, the
        // format, then one word for each argument.
        std::vector<uint32_t> words = {buffer(), scratch.str(c.format)};
        for (const arg& a : c.args)
            words.push_back(a.text ? scratch.str(a.text) : a.number);
        // The returned count leaves out the terminator, so the byte at that offset must be 0. As
        // the buffer was filled with 0x55, a 0 there was written by the call.
        const uint32_t n = uint32_t(rt_call(SPRINTF, words.data(), int(words.size())));
        EXPECT_EQ(text(words[0]), c.want) << c.format;
        EXPECT_EQ(n, std::string(c.want).size()) << c.format;
        EXPECT_EQ(g_rd8(words[0] + n), 0u) << "a terminator at the count";
    }
}

TEST_F(Crt, StrstrFindsTheFirstOccurrence)
{
    // An empty pattern is found at the start, even in an empty text. "aab" in "aaab" needs the
    // search to step back after a partial match: it fails at 0 on the third letter and must try
    // again from 1.
    const struct {
        const char* text;
        const char* pattern;
        int at; // -1: not found
    } cases[] = {
        {"xxabc", "abc", 2}, {"xxabc", "", 0},     {"ab", "abc", -1},  {"", "a", -1},       {"", "", 0},
        {"hello", "l", 2},   {"hello", "z", -1},   {"aaab", "aab", 1}, {"abcabc", "cab", 2}, {"abc", "abc", 0},
    };
    for (const auto& c : cases) {
        const uint32_t t = scratch.str(c.text);
        EXPECT_EQ(call(STRSTR, {t, scratch.str(c.pattern)}), c.at < 0 ? 0u : t + uint32_t(c.at))
            << c.text << " / " << c.pattern;
    }
}

TEST_F(Crt, ItoaAndUtoaWriteTheDigitsOfTheirRadix)
{
    // The sign counts in radix 10 only: -45 gives "-45" there, but "ffffffd3" in radix 16. The
    // value 0x80000000 is an edge case because its positive counterpart does not fit in a signed
    // 32-bit word.
    const struct {
        uint32_t fn, value, radix;
        const char* want;
    } cases[] = {
        {ITOA, uint32_t(-45), 10, "-45"}, {ITOA, uint32_t(-1), 16, "ffffffff"}, {ITOA, 0x80000000u, 10, "-2147483648"},
        {ITOA, 1234, 10, "1234"},         {UTOA, 0, 10, "0"},                   {UTOA, uint32_t(-45), 10, "4294967251"},
        {UTOA, 255, 2, "11111111"},       {UTOA, 35, 36, "z"},                  {ITOA, uint32_t(-45), 16, "ffffffd3"},
        // Radixes without digits write nothing: 0 would divide by zero, 1 never end.
        {UTOA, 77, 0, ""},                {UTOA, 77, 1, ""},                    {ITOA, 77, 37, ""},
        {ITOA, uint32_t(-5), 1, ""},
    };
    for (const auto& c : cases) {
        const uint32_t b = buffer();
        // The buffer's address comes back for a bad radix too, and the text must then be empty,
        // which takes a terminator written over the 0x55 fill.
        EXPECT_EQ(call(c.fn, {c.value, b, c.radix}), b);
        EXPECT_EQ(text(b), c.want) << c.value << " radix " << c.radix;
    }
}

TEST_F(Crt, MemsetFillsWithTheLowByte)
{
    const uint32_t b = buffer(16);
    // Five bytes from offset 2 are 2 to 6, so the bytes at 1 and 7 must keep 0x55. Of the value
    // 0x1234ab only ab is used.
    EXPECT_EQ(call(MEMSET, {b + 2, 0x1234ab, 5}), b + 2);
    EXPECT_EQ(g_rd8(b + 1), 0x55u);
    for (uint32_t i = 2; i < 7; i++)
        EXPECT_EQ(g_rd8(b + i), 0xabu);
    EXPECT_EQ(g_rd8(b + 7), 0x55u);
}

TEST_F(Crt, TheCharacterSinkStoresAndCounts)
{
    // The record's first word is the place to write to and its fifth, at offset 16, the count. The
    // count starts at 3 so that the expected 4 shows an addition and not a fixed value.
    const uint32_t out = buffer(8), record = scratch.words({out, 0, 0, 0, 3});
    EXPECT_EQ(call(PF_CHAR_SINK, {record, 'Q'}), record);
    EXPECT_EQ(g_rd8(out), uint8_t('Q'));
    EXPECT_EQ(g_rd32(record), out + 1);
    EXPECT_EQ(g_rd32(record + 16), 4u);
}

// A text longer than the frame's first 256 bytes: the number after the file
// name still comes out, since the text lies clear of the argument words.
TEST_F(Crt, TheErrorBoxShowsItsTextWhateverItsLength)
{
    env.set("KX5_MSGBOX", "2");
    // Entries are 12 bytes long, so message 21 starts 252 bytes into the table, with the box type,
    // the caption and the format in that order.
    const uint32_t entry = PF_ERROR_TEXTS + 12 * 21;
    g_wr32(entry, 0x30);
    g_wr32(entry + 4, scratch.str("Vorrhal 2"));
    g_wr32(entry + 8, scratch.str("Cannot open %s (error %d)"));
    const std::string name(400, 'n');
    const uint32_t show_cursor = rt_import_slot("ShowCursor");
    // ShowCursor returns its display count after the change. With a count of c, showing gives c +
    // 1 and hiding brings it back to c; if the box leaves the count balanced, the same call at the
    // end gives c + 1 again.
    const uint32_t before = call(show_cursor, {1});
    call(show_cursor, {0});
    // The box paints the window's class background black for its time and
    // gives the old background back.
    kit::call_log classes;
    classes.stand_in_over(rt_import_slot("SetClassLongA"), "SetClassLongA");
    // SetClassLongA returns the value it replaces. Setting the black brush therefore yields 0x77,
    // and the error box must hand that same value back in its second call.
    classes.answer = [](const std::string&, const std::vector<uint32_t>& w) { return w[2] == 0x77 ? 0u : 0x77u; };
    // Stock object 4 is the black brush, and the index -10 in the expected lines selects the
    // class's background brush.
    const uint32_t window = call(0x4a8f34), black = call(rt_import_slot("GetStockObject"), {4});
    ASSERT_NE(window, 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(ERROR_BOX, {21, scratch.str(name), 7}), 2u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kx5: MessageBox [Vorrhal 2] Cannot open " + name + " (error 7)\n"), std::string::npos)
        << err.substr(0, 200);
    EXPECT_EQ(call(show_cursor, {1}), before) << "the cursor is hidden again";
    EXPECT_EQ(classes.lines, (std::vector<std::string>{kit::call_line("SetClassLongA", {window, uint32_t(-10), black}),
                                                       kit::call_line("SetClassLongA", {window, uint32_t(-10), 0x77})}));
}

uint32_t thread_data;
uint64_t thread_data_init(const uint32_t*, int) { return thread_data; }
uint64_t nothing(const uint32_t*, int) { return 0; }

TEST_F(Crt, RuntimeInitialisationSplitsTheCommandLineAndTheVersion)
{
    // The blanks before the first argument are dropped, while the two between the arguments are
    // kept.
    env.set("KX5_CMDLINE", "  -window  fast");
    rt_bind(THREAD_DATA_INIT, thread_data_init, "test_thread_data_init");
    rt_bind(CRT_INIT2, nothing, "test_crt_init2");
    thread_data = 0x2900000;
    EXPECT_EQ(call(INIT_RTNS, {0, 0, 0}), 1u);
    EXPECT_EQ(g_rd32(0xc85bc0), thread_data);
    EXPECT_EQ(text(g_rd32(0x4e8e48)), "-window  fast");
    // The first character is cut off because the drive letter is not fixed by the test.
    EXPECT_EQ(text(g_rd32(0x4e8e4c)).substr(1), ":\\KX5.EXE");
    EXPECT_NE(g_rd32(0x4e8e79), 0u) << "from the import behind the runtime's thunk";
    const uint32_t version = call(rt_import_slot("GetVersion"));
    // The version word is split in three: the low 16 bits, the top byte, and the low four bits of
    // the byte between them. A word of 0x12345678 would give 5678, 12 and 4.
    EXPECT_EQ(g_rd16(0x4e8e81), version & 0xffff);
    EXPECT_EQ(g_rd8(0x4e8e7f), version >> 24);
    EXPECT_EQ(g_rd8(0x4e8e80), (version >> 16) & 15);
    EXPECT_EQ(g_rd32(0x4e8e50), 0u);

    // Without thread data a DLL's start fails; a program's ends with code 1.
    thread_data = 0;
    // The first argument tells a DLL, 1, from a program, 0. The failing program start ends its
    // process, so it runs as a death test in a child process.
    EXPECT_EQ(call(INIT_RTNS, {1, 0, 0}), 0u);
    EXPECT_EXIT(call(INIT_RTNS, {0, 0, 0}), testing::ExitedWithCode(1), "");
}

// The arguments start past the program's name: a quoted name ends at its
// closing quote, blanks and all, or at the line's end without one.
TEST_F(Crt, TheArgumentsStartPastAQuotedOrPlainProgramName)
{
    rt_bind(THREAD_DATA_INIT, thread_data_init, "test_thread_data_init");
    rt_bind(CRT_INIT2, nothing, "test_crt_init2");
    thread_data = 0x2900000;
    kit::call_log log;
    uint32_t line = 0, copy = 0;
    log.stand_in_over(rt_import_slot("GetCommandLineA"), "GetCommandLineA");
    // The string copy is replaced as well, in order to learn its address: the argument pointer
    // must lead into the copy and not into the original line.
    log.stand_in_over(gf::crt_strdup, "strdup");
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "GetCommandLineA")
            return line;
        copy = scratch.str(text(w[0]));
        return copy;
    };
    // The second number is the offset of the arguments in the line. In the first case the quoted
    // name takes 17 characters and two blanks follow, which gives 19. In the second no quote
    // closes the name, so the offset is the line's whole length, also 19, and the arguments are
    // empty.
    const struct {
        const char* line;
        uint32_t arguments;
    } cases[] = {
        {"\"D:\\KX 5\\KX5.EXE\"  -window", 19}, {"\"D:\\KX5.EXE -window", 19}, {"\"D:\\KX5.EXE\"", 12},
        {"D:\\KX5.EXE   fast", 13},                {"D:\\KX5.EXE", 10},
    };
    for (const auto& c : cases) {
        line = scratch.str(c.line);
        EXPECT_EQ(call(INIT_RTNS, {0, 0, 0}), 1u);
        EXPECT_EQ(g_rd32(0x4e8e48), copy + c.arguments) << c.line;
    }
}

TEST_F(Crt, TheRuntimesExitEndsTheProcessWithItsCode)
{
    g_wr32(0x4e8a00, pf_test::HOOK_NOP);
    // The call ends the process and does not return, so it runs in a child process, whose exit
    // code must be the 3 passed in.
    EXPECT_EXIT(call(CRT_EXIT, {3}), testing::ExitedWithCode(3), "");
}

} // namespace
} // namespace runtime_test
