/*
 * Gives the game its C runtime: text search, number conversion, formatted output, the fatal error
 * box, and process start-up and exit. Text routines copy guest strings into host strings, work on
 * those, and answer with guest addresses. Start-up stores the thread data, module name, arguments
 * and system version in fixed guest words, and thread_data later hands one of them back. The
 * sprintf here is also registered as a hook by a static object, so that it is in place before the
 * program starts.
 */
#include "game/platform/runtime.h"

#include "game/engine/calls.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/game_functions.h"

#include <string>

namespace {

// An import the runtime reaches through its thunk only; its result goes to
// crt_environment.
constexpr uint32_t THUNK_ENVIRONMENT = 0x4d18d8;
constexpr uint32_t PATH_ROOM = 260;
constexpr uint32_t BLACK_BRUSH = 4, GCL_HBRBACKGROUND = uint32_t(-10);
constexpr uint8_t CLASS_BLANK = 2;
// The error box's frame: its two argument words, then the text, which the
// formatter ends within 1025 bytes, inside the frame and past the words.
constexpr uint32_t EB_ARGS = 0, EB_TEXT = 16;

// Copies a guest string without its terminator; the search for the end is bounded by GUEST_SIZE.
std::string text(uint32_t a)
{
    std::string s(g_strnlen(a, GUEST_SIZE), '\0');
    g_read(a, s.data(), s.size());
    return s;
}

// A thunk is a jump through an import slot ("jmp [slot]"); the import bound
// at the slot answers. Anything else is called as it is.
uint32_t thunk_call(const rt_callbacks* cb, uint32_t thunk)
{
    // The bytes 0xff 0x25 are followed by the slot's 4-byte address. That address itself is what
    // gets called, not the word stored in the slot.
    const bool jump = guest::ref<uint8_t>{thunk} == 0xff && guest::ref<uint8_t>{thunk + 1} == 0x25;
    return en_call_at(cb, jump ? guest::ref<uint32_t>{thunk + 2}.get() : thunk);
}

uint32_t unsigned_text(uint32_t v, uint32_t buffer, uint32_t radix)
{
    // Radix 0 would divide by zero and radix 1 never end.
    if (radix < 2 || radix > 36) {
        guest::ref<uint8_t>{buffer} = 0;
        return buffer;
    }
    // Radix 2 needs the most digits, 32 for a 32-bit value.
    char digits[33];
    int k = 0;
    uint32_t before;
    // Digits come out lowest first and are reversed afterwards: 120 in radix 10 gives 0, 2, 1, and
    // the loop ends when the value before the division, 1, is below the radix. Running the body at
    // least once gives zero its single digit.
    do {
        before = v;
        digits[k++] = char(pf_digits[v % radix].get());
        v /= radix;
    } while (before >= radix);
    std::string out(digits, size_t(k));
    out.assign(out.rbegin(), out.rend());
    g_write(buffer, out.c_str(), out.size() + 1);
    return buffer;
}

// The index wraps within a byte, so character 0xff reads entry 0 and a space (32) reads entry 33.
bool blank(uint8_t c) { return pf_char_class[uint8_t(c + 1)] & CLASS_BLANK; }

// The arguments of a command line: past the program's name and the blanks
// after it.
uint32_t skip_program_name(uint32_t c)
{
    // Every step is checked against the end, so a missing closing quote or a line with no
    // arguments gives the address of the terminator, an empty text. For "a b.exe" -x with its
    // quotes, the result points at -x.
    const uint32_t end = c + uint32_t(g_strnlen(c, GUEST_SIZE));
    uint32_t p = c;
    const auto at = [](uint32_t a) { return guest::ref<uint8_t>{a}.get(); };
    if (p < end && at(p) == '"') {
        for (p++; p < end && at(p) != '"'; p++) {
        }
        if (p < end)
            p++;
    } else {
        for (; p < end && !blank(at(p)); p++) {
        }
    }
    for (; p < end && blank(at(p)); p++) {
    }
    return p;
}

} // namespace

uint32_t game_strstr(const rt_callbacks*, uint32_t t, uint32_t p)
{
    const std::string pattern = text(p);
    // As in C, an empty pattern matches at the start of the text.
    if (pattern.empty())
        return t;
    const size_t at = text(t).find(pattern);
    return at == std::string::npos ? 0 : t + uint32_t(at);
}

uint32_t crt_utoa(const rt_callbacks*, uint32_t value, uint32_t buffer, uint32_t radix)
{
    return unsigned_text(value, buffer, radix);
}

uint32_t crt_itoa(const rt_callbacks*, uint32_t value, uint32_t buffer, uint32_t radix)
{
    // Only radix 10 is signed; in radix 16 the value -1 is written as eight digits. Negating as
    // unsigned keeps the lowest value right: 0x80000000 becomes 2147483648 after the '-'.
    if (radix == 10 && int32_t(value) < 0) {
        guest::ref<uint8_t>{buffer} = '-';
        unsigned_text(0u - value, buffer + 1, radix);
        return buffer;
    }
    return unsigned_text(value, buffer, radix);
}

uint32_t crt_memset(const rt_callbacks* cb, uint32_t dest, uint32_t value, uint32_t count)
{
    // The low byte is repeated through the word, so 0x12 becomes 0x12121212.
    en_call(cb, gf::crt_fill, dest, (value & 0xff) * 0x01010101u, count, count);
    return dest;
}

uint32_t crt_sprintf(const rt_callbacks* cb, uint32_t buffer, uint32_t format, uint32_t args)
{
    // The formatter takes the address of a word that holds the argument pointer, not the pointer
    // itself, so that word is kept in the frame.
    const uint32_t cursor = cb->frame;
    guest::ref<uint32_t>{cursor} = args;
    const uint32_t n = en_call(cb, gf::crt_vformat, buffer, format, cursor, PF_CHAR_SINK);
    guest::ref<uint8_t>{buffer + n} = 0;
    return n;
}

uint32_t output_put_char(const rt_callbacks*, uint32_t record, uint32_t ch)
{
    const output_record r{record};
    const uint32_t out = r.out();
    guest::ref<uint8_t>{out} = uint8_t(ch);
    r.out() = out + 1;
    r.count() += 1;
    return record;
}

uint32_t error_box(const rt_callbacks* cb, uint32_t index, uint32_t a1, uint32_t a2)
{
    // Only the low byte counts and it is signed: index 200 selects entry -56, which lies before
    // the table's address.
    const error_text e = guest::element<error_text>(PF_ERROR_TEXTS, int8_t(index));
    const uint32_t f = cb->frame;
    const guest::array<uint32_t, 2> args{f + EB_ARGS};
    args[0] = a1;
    args[1] = a2;
    en_win(cb, "wvsprintfA", {f + EB_TEXT, e.format(), args.address()});
    // ShowCursor keeps a count, so this raise must be matched by the lowering after the box
    // closes.
    en_win(cb, "ShowCursor", {1});
    const uint32_t window = en_call(cb, gf::main_window_get);
    const uint32_t brush = en_win(cb, "GetStockObject", {BLACK_BRUSH});
    // The window class paints its background black while the box is up; the old brush is kept so
    // it can be put back.
    const uint32_t old = en_win(cb, "SetClassLongA", {window, GCL_HBRBACKGROUND, brush});
    const uint32_t r = en_win(cb, "MessageBoxA", {window, f + EB_TEXT, e.caption(), e.box_type()});
    en_win(cb, "ShowCursor", {0});
    en_win(cb, "SetClassLongA", {window, GCL_HBRBACKGROUND, old});
    return r;
}

uint32_t run_crt_initialisers(const rt_callbacks* cb, uint32_t is_dll, uint32_t thread, uint32_t module)
{
    const uint32_t f = cb->frame;
    crt_is_dll = is_dll;
    const uint32_t data = en_call(cb, gf::thread_data_init, thread);
    crt_thread_data = data;
    // Without thread data a program ends at once with status 1, while a DLL reports failure to its
    // caller by returning 0.
    if (!data) {
        if (!is_dll)
            en_win(cb, "ExitProcess", {1});
        return 0;
    }
    en_call(cb, gf::crt_init2);
    crt_environment = thunk_call(cb, THUNK_ENVIRONMENT);
    en_win(cb, "GetModuleFileNameA", {0, f, PATH_ROOM});
    // The name is duplicated because the frame buffer is used again for the DLL's name below.
    crt_module_name = en_call(cb, gf::crt_strdup, f);
    const uint32_t line = en_call(cb, gf::crt_strdup, en_win(cb, "GetCommandLineA"));
    // This points into the duplicated command line, so that block must stay allocated as long as
    // the arguments are used.
    crt_arguments = skip_program_name(line);
    if (is_dll) {
        en_win(cb, "GetModuleFileNameA", {module, f, PATH_ROOM});
        crt_dll_name = en_call(cb, gf::crt_strdup, f);
    }
    // The low word is kept whole, and from the high word only the top byte and the lowest four
    // bits: 0x12345678 is stored as 0x5678, 0x12 and 4.
    const uint32_t v = en_win(cb, "GetVersion");
    crt_version_low = uint16_t(v);
    crt_version_build = uint8_t(v >> 24);
    crt_version_high = uint8_t((v >> 16) & 15);
    return 1;
}

uint32_t crt_startup(const rt_callbacks* cb, uint32_t w0, uint32_t w1)
{
    const uint32_t module = en_win(cb, "GetModuleHandleA", {0});
    en_call(cb, gf::crt_init_rtns, 0, w1, module);
    en_call(cb, gf::crt_setup, w0);
    en_call(cb, gf::crt_hook_start);
    guest::ref<uint32_t>{en_call(cb, gf::crt_hook_slot)} = guest::ref<uint32_t>{8}.get();
    en_call(cb, gf::crt_finish, 255);
    return 0;
}

uint32_t crt_exit(const rt_callbacks* cb, uint32_t code)
{
    en_call(cb, gf::crt_exit_unhook_flush);
    en_call(cb, gf::crt_exit_finalizers, 0, 255);
    en_call(cb, gf::crt_hook_exit);
    // ExitProcess ends the process, so the flushing and the finalizers have to come before it.
    en_win(cb, "ExitProcess", {code});
    return 0;
}

uint32_t thread_data(const rt_callbacks*) { return crt_thread_data; }
uint32_t hook_nop(const rt_callbacks*, uint32_t word) { return word; }

uint32_t fd_add_thunk(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return en_call(cb, gf::fd_add, a, b, c, d);
}

uint32_t fd_clear_thunk(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return en_call(cb, gf::fd_clear, a, b, c, d);
}

namespace {

// The runtime's sprintf adapter reaches this library through its hook, set
// before the program starts.
struct sprintf_registration {
    sprintf_registration() { core_rt_set_sprintf(crt_sprintf); }
} sprintf_registration_instance;

} // namespace
