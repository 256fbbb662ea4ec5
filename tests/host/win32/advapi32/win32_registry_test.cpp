/*
 * Calls the registry functions with arrays of 32-bit words, the way a loaded game passes its
 * arguments, and checks what comes back in guest memory, in the handle table and in the text file
 * that KX5_REGISTRY names. The file is loaded by the first registry call of a run, so a test puts
 * the file and its settings in place before it opens a key. Changes are saved as they are made,
 * which lets a test read the file right after a set. reg_reset() drops what is in memory, so the
 * next call starts again from the file. The last test goes through a game image's import slots
 * instead of calling the functions directly.
 */
#include "host/win32/advapi32/win32_registry.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/kernel32/win32_file.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_threads.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win32_registry_test {
namespace {

// Complaints of the registry in what a test captured from standard error.
int complaints(const std::string& err)
{
    int n = 0;
    // The search goes on one character past the last hit; from the hit itself it would find the
    // same place forever.
    for (size_t at = err.find("registry:"); at != std::string::npos; at = err.find("registry:", at + 1))
        n++;
    return n;
}

constexpr uint32_t HKLM = W32_HKEY_LOCAL_MACHINE, HKCU = W32_HKEY_CURRENT_USER;
constexpr uint32_t REG_BINARY = 3;
const std::string GAME_KEY_BELOW_HKLM = "Software\\Quistmoor\\Vorrhal 2\\1.0.1";

// The number of words is passed along with them, and the functions act on it: a test leaves off
// trailing words to see how a short call is treated.
uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

struct Win32Registry : kit::guest_process {
    kit::temp_dir dir;
    std::string file;
    kit::guest_scratch scratch{GUEST_HEAP_BASE, 1}; // a zero byte behind every block

    // Only names the file and does not make it, so a test can start with no file, write its own
    // first, or point the setting elsewhere.
    void SetUp() override
    {
        file = dir.file("registry.txt");
        env.set("KX5_REGISTRY", file.c_str());
    }

    // Makes or opens a key and returns its handle. The out word starts at 0, so a call that fails
    // and writes nothing gives 0 here, and the test runs on after the failed expectation.
    uint32_t create(uint32_t root, const std::string& sub, uint32_t* disposition = nullptr)
    {
        uint32_t out = scratch.word(0), disp = scratch.word(0);
        EXPECT_EQ(call(w32_reg_create_key_ex, {root, scratch.str(sub), 0, 0, 0, 0xf003f, 0, out, disp}), 0u) << sub;
        if (disposition)
            *disposition = g_rd32(disp);
        return g_rd32(out);
    }
    // A null name is passed as address 0, not as an empty string. The size goes through as given,
    // so for a string the caller decides whether the terminator is counted.
    uint32_t set(uint32_t key, const char* name, uint32_t type, const void* data, uint32_t size)
    {
        uint32_t at_name = name ? scratch.str(name) : 0, at_data = scratch.bytes(data, size);
        return uint32_t(call(w32_reg_set_value_ex, {key, at_name, 0, type, at_data, size}));
    }
    // The data is filled in only when the result is 0; the size is whatever the size word holds
    // after the call.
    struct answer {
        uint32_t result, type, size;
        std::vector<uint8_t> data;
    };
    // The type word starts as 0xdead and the buffer as 0xee bytes, so a call that reports success
    // without writing them shows up as a wrong type or wrong data.
    answer query(uint32_t key, const char* name, uint32_t capacity = 256)
    {
        uint32_t type = scratch.word(0xdead), size = scratch.word(capacity);
        uint32_t data = scratch.bytes(std::string(capacity, '\xee').data(), capacity);
        answer a;
        a.result = uint32_t(call(w32_reg_query_value_ex, {key, name ? scratch.str(name) : 0, 0, type, data, size}));
        a.type = g_rd32(type);
        a.size = g_rd32(size);
        // After a failure the size may be the room that was needed, more than the buffer has, so
        // no bytes are read then.
        std::span<const uint8_t> got = g_span(data, a.result == 0 ? a.size : 0);
        a.data.assign(got.begin(), got.end());
        return a;
    }
    // Lowest byte first, as the guest stores it: 42 gives 2a 00 00 00.
    std::vector<uint8_t> dword(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
};

// The game key exists before there is any file. Opening it changes nothing, so nothing is written;
// the first set then saves the seeded values together with the new one.
TEST_F(Win32Registry, FirstRunSeedsTheGameKeyAndWritesAtTheFirstChange)
{
    uint32_t disposition = 0;
    uint32_t key = create(HKLM, GAME_KEY_BELOW_HKLM, &disposition);
    EXPECT_EQ(disposition, W32_REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(w32_handle_type(key), W32_REGKEY);
    EXPECT_FALSE(kit::file_exists(file));

    // A capacity of 4 is exactly what a DWORD needs, so this also checks that a buffer that just
    // fits is accepted.
    answer a = query(key, "InputDeviceStatus", 4);
    EXPECT_EQ(a.result, 0u);
    EXPECT_EQ(a.type, W32_REG_DWORD);
    EXPECT_EQ(a.size, 4u);
    EXPECT_EQ(a.data, dword(1));

    EXPECT_EQ(set(key, "NetPlayerName", W32_REG_SZ, "Ann", 4), 0u);
    // Keys come first, each parent before its child, then the values in the order they were added,
    // not sorted. The type is a number and the data two hex digits a byte: "Ann" with its
    // terminator, 4 bytes, is 416e6e00.
    EXPECT_EQ(kit::read_file(file), "K\tHKLM\n"
                                    "K\tHKLM\\Software\n"
                                    "K\tHKLM\\Software\\Quistmoor\n"
                                    "K\tHKLM\\Software\\Quistmoor\\Vorrhal 2\n"
                                    "K\tHKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1\n"
                                    "V\tHKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1\tInputDeviceStatus\t4\t01000000\n"
                                    "V\tHKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1\tInputKeyboardStatus\t4\t01000000\n"
                                    "V\tHKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1\tInputJoystickStatus\t4\t02000000\n"
                                    "V\tHKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1\tInputMouseStatus\t4\t02000000\n"
                                    "V\tHKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1\tNetPlayerName\t1\t416e6e00\n");
    // The save goes through this temporary file, which must be gone once the save has succeeded.
    EXPECT_FALSE(kit::file_exists(file + ".tmp"));
    EXPECT_EQ(call(w32_reg_close_key, {key}), 0u);
    EXPECT_EQ(w32_handle_type(key), 0);
}

TEST_F(Win32Registry, EveryValueTypeRoundTripsThroughTheFile)
{
    uint32_t key = create(HKCU, "Software\\Test");
    // A zero in front and bytes on both sides of 0x80 catch data treated as a string or as signed
    // characters on the way to hex and back.
    const uint8_t blob[] = {0, 1, 0x7f, 0x80, 0xff};
    const uint8_t qword[] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t four = 0x12345678;
    struct {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
    } cases[] = {
        {"Sz", W32_REG_SZ, {'h', 'i', 0}},
        {"Expand", W32_REG_EXPAND_SZ, {'%', 'x', '%', 0}},
        {"Dword", W32_REG_DWORD, dword(four)},
        {"Binary", REG_BINARY, {blob, blob + sizeof blob}},
        {"Qword", 11, {qword, qword + sizeof qword}},
        {"EmptyBinary", REG_BINARY, {}},
        {"", W32_REG_SZ, {'d', 'e', 'f', 0}}, // the key's default value
    };
    for (const auto& c : cases)
        ASSERT_EQ(set(key, c.name, c.type, c.data.data(), uint32_t(c.data.size())), 0u) << c.name;
    // Fewer than four words: a value of type 0 and no data.
    ASSERT_EQ(call(w32_reg_set_value_ex, {key, scratch.str("Bare"), 0}), 0u);

    // The first pass reads what is in memory, the second what was saved, with the same
    // expectations for both.
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) {
            // A new run: everything comes back from the file alone.
            reg_reset();
            // The handle from before the reset is not used again; the key is opened anew.
            key = create(HKCU, "Software\\Test");
        }
        for (const auto& c : cases) {
            answer a = query(key, c.name);
            EXPECT_EQ(a.result, 0u) << c.name << " pass " << pass;
            EXPECT_EQ(a.type, c.type) << c.name;
            EXPECT_EQ(a.data, c.data) << c.name;
        }
        // Written as "Bare" and asked for as "BARE": value names match without regard to case. The
        // type word began as 0xdead, so a 0 here was written by the call.
        answer bare = query(key, "BARE");
        EXPECT_EQ(bare.result, 0u);
        EXPECT_EQ(bare.type, 0u);
        EXPECT_EQ(bare.size, 0u);
        // Index 6 is the entry with the empty name; it has to follow when a case is added before
        // it.
        EXPECT_EQ(query(key, nullptr).data, cases[6].data); // a null name is ""
    }
}

TEST_F(Win32Registry, HandWrittenFileLoads)
{
    // The lines mix what a person may type: a hive in lower case, CRLF endings, upper-case hex, a
    // value whose key has no K line, a field too many, and a last line without a newline. The rest
    // are broken or unknown and must not keep the good lines from loading.
    dir.write("registry.txt", "K\thkcu\\Software\\Hand\r\n"
                              "V\tHKCU\\Software\\Hand\tName\t1\t4A6F00\r\n"
                              "V\tHKCU\\Other\tCount\t4\t2a000000\textra field\n"
                              "V\tHKCU\\Software\\Hand\tBad\t4\t2g000000\n"
                              "V\tHKCU\\Software\\Hand\tOdd\t3\t123\n"
                              "V\tHKCU\\Software\\Hand\tShort\t4\n"
                              "no tab here\n"
                              "X\tsomething\n"
                              "\n"
                              "V\tHKCU\\Software\\Hand\tName\t1\t5a00\n"
                              "V\tHKCU\\Software\\Hand\tEmpty\t3\t");
    // The capture surrounds the first registry call because that call loads the file and makes the
    // complaint.
    testing::internal::CaptureStderr();
    uint32_t hand = create(HKCU, "SOFTWARE\\hand");
    std::string err = testing::internal::GetCapturedStderr();
    // Two lines with broken data, one complaint.
    EXPECT_EQ(complaints(err), 1) << err;
    EXPECT_NE(err.find("not hexadecimal"), std::string::npos) << err;

    answer name = query(hand, "name");
    EXPECT_EQ(name.type, W32_REG_SZ);
    EXPECT_EQ(name.data, (std::vector<uint8_t>{'J', 'o', 0})); // the first of two lines wins
    // This line ends right after its last tab, so its data field is there but empty, which is a
    // value of no bytes. "Short" has no such tab and gives no value.
    EXPECT_EQ(query(hand, "Empty").size, 0u);
    for (const char* absent : {"Bad", "Odd", "Short"})
        EXPECT_EQ(query(hand, absent).result, W32_ERROR_FILE_NOT_FOUND) << absent;
    uint32_t other = create(HKCU, "Other");
    // 2a000000 is read lowest byte first, so it is 42; the extra field behind it is ignored.
    EXPECT_EQ(query(other, "Count").data, dword(42));
    // Keys of value lines exist; the seeded game key is there too.
    for (const char* k : {"hkcu\\Software\\Hand", "HKCU\\Other", REG_GAME_KEY}) {
        // The names are compared exactly here, so this also checks that a key keeps the spelling
        // of its first mention: "hkcu" from the K line stays, although later lines write "HKCU".
        bool found = false;
        for (const std::string& have : reg_keys())
            found |= have == k;
        EXPECT_TRUE(found) << k;
    }
}

TEST_F(Win32Registry, QuerySizesAndBufferTooSmall)
{
    uint32_t key = create(HKLM, GAME_KEY_BELOW_HKLM);
    uint32_t name = scratch.str("InputMouseStatus");
    // The buffer starts with a marker, so a partial copy would be seen.
    uint32_t type = scratch.word(0), size = scratch.word(0), buf = scratch.word(0xeeeeeeee);

    // No buffer: success with the type and size.
    g_wr32(size, 100);
    // The size word held 100 before the call; 4 afterwards shows that it was set to the value's
    // size and not left alone.
    EXPECT_EQ(call(w32_reg_query_value_ex, {key, name, 0, type, 0, size}), 0u);
    EXPECT_EQ(g_rd32(type), W32_REG_DWORD);
    EXPECT_EQ(g_rd32(size), 4u);
    // Too small: 234, the size reported, nothing copied.
    g_wr32(size, 2);
    // Room for 2 bytes of a 4-byte value: the call must not copy the half that would fit.
    EXPECT_EQ(call(w32_reg_query_value_ex, {key, name, 0, type, buf, size}), W32_ERROR_MORE_DATA);
    EXPECT_EQ(g_rd32(size), 4u);
    EXPECT_EQ(g_rd32(buf), 0xeeeeeeeeu);
    // A buffer without a size word has no room at all.
    EXPECT_EQ(call(w32_reg_query_value_ex, {key, name, 0, type, buf}), W32_ERROR_MORE_DATA);
    // Fewer than four words only asks whether the value exists.
    EXPECT_EQ(call(w32_reg_query_value_ex, {key, name}), 0u);
    EXPECT_EQ(call(w32_reg_query_value_ex, {key, scratch.str("Missing")}), W32_ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Registry, StringsAreStoredWithOneTerminator)
{
    uint32_t key = create(HKCU, "S");
    struct {
        const char* name;
        // "Ten" needs the explicit length of 10, since a plain literal would stop at its inner
        // zero. The cases show the rule: text ends at the first zero or at the size, and one zero
        // is added, so "abc" with size 2 is stored as "ab" and a zero. A size of 0 takes the whole
        // string up to its terminator.
        std::string data; // what the game passes
        uint32_t size;
        std::vector<uint8_t> stored;
    } cases[] = {
        {"Ten", std::string("abc\0zzzzzz", 10), 10, {'a', 'b', 'c', 0}},
        {"Two", "abc", 2, {'a', 'b', 0}},
        {"Zero", "abc", 0, {'a', 'b', 'c', 0}},
        {"NoZero", "xyz", 3, {'x', 'y', 'z', 0}},
    };
    for (const auto& c : cases) {
        // This first set only puts a value in place; the second one replaces it, and the query
        // below sees the second.
        EXPECT_EQ(set(key, c.name, W32_REG_SZ, c.data.data(), uint32_t(c.data.size())), 0u);
        // Set again with the size under test (the helper above passed the whole data).
        uint32_t data = scratch.str(c.data);
        EXPECT_EQ(call(w32_reg_set_value_ex, {key, scratch.str(c.name), 0, W32_REG_SZ, data, c.size}), 0u);
        EXPECT_EQ(query(key, c.name).data, c.stored) << c.name;
    }
}

TEST_F(Win32Registry, OpeningAndCreatingKeys)
{
    // The marker must survive the failed open, which is not allowed to write a handle.
    uint32_t out = scratch.word(0x5555);
    EXPECT_EQ(call(w32_reg_open_key_ex, {HKCU, scratch.str("X\\Y"), 0, 0xf003f, out}), W32_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(g_rd32(out), 0x5555u);

    uint32_t disposition = 0;
    // Creating the deepest key makes its parents too; the loop below opens X and X\Y, which
    // nothing else created.
    uint32_t z = create(HKCU, "X\\Y\\Z", &disposition);
    EXPECT_EQ(disposition, W32_REG_CREATED_NEW_KEY);
    // The empty path opens the root key itself, and the last path differs from the created one
    // only in case.
    for (const char* k : {"", "X", "X\\Y", "x\\y\\z"}) {
        EXPECT_EQ(call(w32_reg_open_key_ex, {HKCU, scratch.str(k), 0, 0, out}), 0u) << k;
        EXPECT_NE(g_rd32(out), z); // every open makes a new handle
    }
    // The path ends in two backslashes, which are ignored, so this is the same key as z.
    EXPECT_EQ(call(w32_reg_open_key, {HKCU, scratch.str("x\\y\\z\\\\"), out}), 0u);
    uint32_t same = g_rd32(out);
    set(same, "V", W32_REG_DWORD, "\x07\0\0\0", 4);
    // Set through one handle and read through another: the values belong to the key, not to the
    // handle.
    EXPECT_EQ(query(z, "v").data, dword(7));

    // A subkey below an open key.
    uint32_t x = create(HKCU, "X");
    EXPECT_EQ(call(w32_reg_open_key, {x, scratch.str("Y"), out}), 0u);
    EXPECT_NE(kit::read_file(file).find("K\tHKCU\\X\\Y\\Z\n"), std::string::npos);

    // A path longer than a key may be is cut, not overflowed.
    std::string deep;
    // The loop stops at 3000 characters, 500 levels of 6, well over the 1023 that a stored key
    // name may have with its hive in front.
    while (deep.size() < 3000)
        deep += "Level\\";
    uint32_t cut = create(HKCU, deep);
    // The handle of a cut key still works; the create does not fail because of the length.
    EXPECT_EQ(set(cut, "Deep", W32_REG_DWORD, "\x01\0\0\0", 4), 0u);
    for (const std::string& k : reg_keys())
        EXPECT_LE(k.size(), 1023u);
}

TEST_F(Win32Registry, KeysThatAreNoKeyGiveInvalidHandle)
{
    uint32_t closed = create(HKCU, "C");
    EXPECT_EQ(call(w32_reg_close_key, {closed}), 0u);
    uint32_t event = uint32_t(call(w32_create_event, {0, 0, 0, 0}));
    uint32_t out = scratch.word(0), name = scratch.str("N"), data = scratch.word(1), size = scratch.word(4);
    // A null key, a key already closed, a live handle of another kind and some bare numbers. The
    // other arguments are valid, so the key alone must cause the error.
    for (uint32_t k : {0u, 0x80000004u, 0x1000u, 0x1ffcu, closed, event, 0x30010u}) {
        EXPECT_EQ(call(w32_reg_open_key, {k, scratch.str("A"), out}), W32_ERROR_INVALID_HANDLE) << std::hex << k;
        EXPECT_EQ(call(w32_reg_create_key_ex, {k, scratch.str("A"), 0, 0, 0, 0, 0, out, 0}), W32_ERROR_INVALID_HANDLE);
        EXPECT_EQ(call(w32_reg_query_value_ex, {k, name, 0, 0, data, size}), W32_ERROR_INVALID_HANDLE);
        EXPECT_EQ(call(w32_reg_set_value_ex, {k, name, 0, W32_REG_DWORD, data, 4}), W32_ERROR_INVALID_HANDLE);
        // Closing is the exception: it answers success even for something that is no key.
        EXPECT_EQ(call(w32_reg_close_key, {k}), 0u);
    }
    EXPECT_EQ(w32_handle_type(event), W32_EVENT); // closing it as a key left it alone
    // Nothing reached the file.
    EXPECT_EQ(kit::read_file(file).find("\tN\t"), std::string::npos);
}

TEST_F(Win32Registry, SettingsOverrideTheNetworkNames)
{
    env.set("KX5_PLAYER_NAME", "Setting Name");
    env.set("KX5_NET_SESSION_NAME", "Host Game");
    // The stored data is "Old" with its terminator, which the setting has to replace.
    dir.write("registry.txt", std::string("V\t") + REG_GAME_KEY + "\tNetPlayerName\t1\t4f6c6400\n");
    uint32_t key = create(HKLM, GAME_KEY_BELOW_HKLM);
    std::string name = "Setting Name";
    // One more than the string's size takes in its terminator: 12 characters give 13 bytes.
    EXPECT_EQ(query(key, "NetPlayerName").data, std::vector<uint8_t>(name.c_str(), name.c_str() + name.size() + 1));
    // The file has no line for this name, so a setting also adds a value that was not there.
    EXPECT_EQ(query(key, "NetSessionName").type, W32_REG_SZ);
    // With neither a setting nor a line in the file the value stays absent; it is not made up as
    // an empty string.
    EXPECT_EQ(query(key, "NetPlayerCallsign").result, W32_ERROR_FILE_NOT_FOUND);
    set(key, "Other", W32_REG_DWORD, "\0\0\0\0", 4);
    std::string text = kit::read_file(file);
    // Saving an unrelated value writes the setting's name into the file, so the old name is lost
    // from it for later runs too.
    EXPECT_NE(text.find("\tNetPlayerName\t1\t53657474696e67204e616d6500\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("4f6c6400"), std::string::npos);
}

TEST_F(Win32Registry, AFailedSaveKeepsTheOldFileAndSaysSoOnce)
{
    dir.write("registry.txt", "K\tHKCU\\Kept\n");
    // The temporary file cannot be made: the save fails before touching the file.
    dir.mkdir("registry.txt.tmp");
    // The key is already in the file, so opening it changes nothing and starts no save before the
    // capture begins.
    uint32_t key = create(HKCU, "Kept");
    testing::internal::CaptureStderr();
    // The set reports success to the game although the save fails, because the value is held in
    // memory.
    EXPECT_EQ(set(key, "A", W32_REG_DWORD, "\x01\0\0\0", 4), 0u);
    EXPECT_EQ(set(key, "B", W32_REG_DWORD, "\x02\0\0\0", 4), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(complaints(err), 1) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_EQ(kit::read_file(file), "K\tHKCU\\Kept\n");
    // The run goes on with what it was given.
    EXPECT_EQ(query(key, "B").data, dword(2));
}

TEST_F(Win32Registry, AMissingFolderIsAFailedSaveNotACrash)
{
    file = dir.file("no/such/folder/registry.txt");
    env.set("KX5_REGISTRY", file.c_str());
    testing::internal::CaptureStderr();
    // No set is needed: making a new key is itself a change that is saved, so the failure is
    // reported here.
    uint32_t key = create(HKCU, "New");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot save"), std::string::npos) << err;
    EXPECT_NE(key, 0u);
    EXPECT_FALSE(kit::file_exists(file));
}

TEST_F(Win32Registry, NamesThatWouldBreakTheFileStayInMemoryOnly)
{
    uint32_t key = create(HKCU, "K");
    testing::internal::CaptureStderr();
    // Written as it is, the newline would end the line after "two" and leave "lines" to start one
    // of its own.
    EXPECT_EQ(set(key, "two\nlines", W32_REG_DWORD, "\x05\0\0\0", 4), 0u);
    EXPECT_EQ(set(key, "fine", W32_REG_DWORD, "\x06\0\0\0", 4), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    // The second set saves again while the bad name is still in memory, yet the complaint is not
    // repeated.
    EXPECT_EQ(complaints(err), 1) << err;
    EXPECT_EQ(query(key, "two\nlines").data, dword(5));
    reg_reset();
    key = create(HKCU, "K");
    EXPECT_EQ(query(key, "fine").data, dword(6));
    // Neither half of the split name may come back as a value.
    EXPECT_EQ(query(key, "lines").result, W32_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query(key, "two").result, W32_ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Registry, TheGameReachesItThroughItsImports)
{
    mkgame::pe_builder pe = mkgame::game_image();
    // The slots follow the order of this list, 4 bytes each: RegCreateKeyExA at 0xc90000,
    // RegQueryValueExA at 0xc90004, RegCloseKey at 0xc90008.
    pe.imports("ADVAPI32.dll", 0xc90000, {{"RegCreateKeyExA"}, {"RegQueryValueExA"}, {"RegCloseKey"}});
    // A fatal failure inside load() only returns from load(); this check stops the test as well,
    // before it calls through slots that were not set up.
    ASSERT_NO_FATAL_FAILURE(load(pe));
    bind({rt_bind_win32_reg});
    uint32_t out = scratch.word(0), type = scratch.word(0), data = scratch.word(0), size = scratch.word(4);
    uint32_t create_words[] = {HKLM, scratch.str(GAME_KEY_BELOW_HKLM), 0, 0, 0, 0, 0, out, 0};
    // An assertion, because the handle this call writes is read for the next one. The last word,
    // the address for the disposition, is 0 and must be accepted.
    ASSERT_EQ(rt_call(0xc90000, create_words, 9), 0u);
    uint32_t query_words[] = {g_rd32(out), scratch.str("InputKeyboardStatus"), 0, type, data, size};
    EXPECT_EQ(rt_call(0xc90004, query_words, 6), 0u);
    EXPECT_EQ(g_rd32(data), 1u);
    EXPECT_STREQ(rt_name(0xc90008), "ADVAPI32.dll!RegCloseKey");
}

} // namespace
} // namespace win32_registry_test
