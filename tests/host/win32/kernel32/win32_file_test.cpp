/*
 * Runs the Win32 file, path and console functions against a temporary data folder that stands for
 * the game's drives. Each opening goes through the path translation: a game path is split into
 * parts, matched to names on disk and kept below the data folder. Opening then yields a handle
 * that the read, write, seek and size calls take until it is closed. Failures show in the return
 * value and often in w32_last_error, which tests set to a known value where they must prove that a
 * call changed it.
 */
#include "host/win32/kernel32/win32_file.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_threads.h"
#include "kit/env.h"
#include "kit/host.h"
#include "kit/guest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win32_file_test {
namespace {

// Access bits, creation dispositions and seek origins with the values of the Win32 API, since the
// functions receive them as plain guest words.
constexpr uint32_t GENERIC_READ = 0x80000000;
constexpr uint32_t GENERIC_WRITE = 0x40000000;
constexpr uint32_t CREATE_NEW = 1, CREATE_ALWAYS = 2, OPEN_EXISTING = 3, OPEN_ALWAYS = 4;
constexpr uint32_t FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2;

// The invalid handle and the error codes the file functions set, pinned whole.
TEST(FileNumbers, TheInvalidHandleAndErrorsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {W32_INVALID_HANDLE, 0xffffffff}, {W32_ERROR_FILE_NOT_FOUND, 2}, {W32_ERROR_ACCESS_DENIED, 5},
        {W32_ERROR_INVALID_HANDLE, 6}, {W32_ERROR_NEGATIVE_SEEK, 131},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// Guest scratch: names at NAME, data at BUF, out-values at OUT.
constexpr uint32_t NAME = GUEST_HEAP_BASE;
constexpr uint32_t BUF = GUEST_HEAP_BASE + 0x10000;
constexpr uint32_t OUT = GUEST_HEAP_BASE + 0x20000;

// The count passed on is the number of words given, which lets tests leave arguments out.
uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

// The name always goes to the same address, so it is valid until the next call of this function.
uint32_t name(const std::string& text)
{
    g_strput(NAME, text.c_str(), text.size() + 1);
    return NAME;
}

struct Win32File : kit::guest_process {
    void SetUp() override { env.set("KX5_DATA", data.path.c_str()); }

    std::string host(const char* game_path)
    {
        // The result is copied into the returned string before this buffer goes away.
        char out[1024];
        return w32_host_path(game_path, out, sizeof out);
    }
    uint32_t open(const std::string& path, uint32_t access, uint32_t disposition)
    {
        // The words follow CreateFileA: name, access, sharing, security, disposition, flags and
        // template. Those that these tests do not vary are 0.
        return uint32_t(call(w32_create_file, {name(path), access, 0, 0, disposition, 0, 0}));
    }
    void close(uint32_t h) { EXPECT_EQ(call(w32_close_handle, {h}), 1u); }
};

TEST_F(Win32File, HostPathsMatchCaseAndDashes)
{
    data.write("data/intro.pcx", "");
    data.write("levels/level-1/map.dat", "");
    // These two folders differ in case and in '-' against '_', so the lookup has to choose between
    // them.
    data.mkdir("Ab-Cd");
    data.mkdir("ab_cd");
    // Drive letters, doubled separators and "." parts drop out. "Level_1" finds level-1 on disk,
    // but "level1" matches nothing and keeps its spelling. A ".." is allowed as long as it stays
    // inside the data folder.
    struct {
        const char* game;
        const char* host; // below the data folder
    } cases[] = {
        {"D:\\DATA\\Intro.PCX", "/data/intro.pcx"},
        {"C:\\\\Data\\\\INTRO.pcx", "/data/intro.pcx"},
        {"./data/./intro.pcx", "/data/intro.pcx"},
        {"\\LEVELS\\Level_1\\MAP.DAT", "/levels/level-1/map.dat"},
        {"levels\\level1\\map.dat", "/levels/level1/map.dat"},
        {"AB_CD", "/ab_cd"}, // a match ignoring case wins over one with '-' for '_'
        {"AB-cd", "/Ab-Cd"},
        {"NoSuch\\Dir\\F.Txt", "/NoSuch/Dir/F.Txt"},
        {"data\\..\\Levels", "/levels"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host(c.game), data.path + c.host) << c.game;
    EXPECT_EQ(host(nullptr), data.path);
}

TEST_F(Win32File, HostPathRefusesClimbingOutOfTheDataFolder)
{
    // The last path goes two folders down and three up, which ends one above the data folder. Any
    // such path gives an empty string.
    for (const char* game : {"..", "..\\x", "D:\\..\\etc\\passwd", "data\\..\\..\\x", "a/b/../../../x"})
        EXPECT_EQ(host(game), "") << game;
}

TEST_F(Win32File, HostPathNeverPassesItsBuffer)
{
    std::string long_part(300, 'a');
    char out[64];
    memset(out, 'X', sizeof out);
    w32_host_path((long_part + "\\b").c_str(), out, 40);
    EXPECT_LT(strlen(out), 40u);
    // The function is told of 40 bytes out of 64, so the last byte must keep its mark.
    EXPECT_EQ(out[63], 'X');
    // A component that does not fit is left out, the ones after it still tried.
    char big[1024];
    // Four bytes more than the folder's length hold "/b" and the terminator but not the 300-letter
    // part before it.
    w32_host_path((long_part + "\\b").c_str(), big, data.path.size() + 4);
    EXPECT_EQ(std::string(big), data.path + "/b");
}

// A cut data folder path would name a folder above the data folder.
TEST_F(Win32File, HostPathInABufferTooSmallForTheDataFolderIsEmpty)
{
    const std::string folder = w32_data_root();
    // The largest size equals the folder's length and so lacks the one byte for the terminator.
    for (size_t size : {size_t(1), size_t(5), folder.size()}) {
        std::vector<char> out(size, 'X');
        EXPECT_EQ(std::string(w32_host_path("KX5.EXE", out.data(), size)), "") << size;
    }
    std::vector<char> fits(folder.size() + 1);
    // Now the folder just fits, the file name does not, and the folder alone comes back.
    EXPECT_EQ(std::string(w32_host_path("KX5.EXE", fits.data(), fits.size())), folder);
}

TEST_F(Win32File, CreateReadWriteSeekFindAndDelete)
{
    data.mkdir("Save");
    // The existing folder is matched whatever its case, while the new file gets the spelling it is
    // created with.
    uint32_t h = open("D:\\SAVE\\Slot-1.DAT", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, W32_INVALID_HANDLE);
    EXPECT_EQ(w32_last_error, 0u);
    g_write(BUF, "0123456789", 10);
    EXPECT_EQ(call(w32_write_file, {h, BUF, 10, OUT, 0}), 1u);
    EXPECT_EQ(g_rd32(OUT), 10u);
    close(h);
    EXPECT_EQ(kit::read_file(data.file("Save/Slot-1.DAT")), "0123456789");

    // Found again under another spelling.
    h = open("save\\SLOT_1.dat", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, W32_INVALID_HANDLE);
    // The old value shows that the call really writes the high half of the size.
    g_wr32(OUT + 4, 0xdead);
    EXPECT_EQ(call(w32_get_file_size, {h, OUT + 4}), 10u);
    EXPECT_EQ(g_rd32(OUT + 4), 0u);
    // From the start 4, then 2 further to 6, then 3 back from the end of the 10 bytes to 7. Three
    // bytes are left for the read that follows.
    EXPECT_EQ(call(w32_set_file_pointer, {h, 4, 0, FILE_BEGIN}), 4u);
    EXPECT_EQ(call(w32_set_file_pointer, {h, 2, 0, FILE_CURRENT}), 6u);
    EXPECT_EQ(call(w32_set_file_pointer, {h, uint32_t(-3), OUT + 8, FILE_END}), 7u);
    EXPECT_EQ(g_rd32(OUT + 8), 0u);
    EXPECT_EQ(call(w32_read_file, {h, BUF, 100, OUT, 0}), 1u);
    EXPECT_EQ(g_rd32(OUT), 3u);
    EXPECT_EQ(kit::guest_bytes(BUF, 3), "789");
    // Reading at the end of the file succeeds with a count of 0; it is not an error.
    EXPECT_EQ(call(w32_read_file, {h, BUF, 100, OUT, 0}), 1u);
    EXPECT_EQ(g_rd32(OUT), 0u);
    EXPECT_EQ(call(w32_get_file_type, {h}), 1u);
    close(h);

    EXPECT_EQ(call(w32_delete_file, {name("SAVE\\slot_1.DAT")}), 1u);
    EXPECT_FALSE(kit::file_exists(data.file("Save/Slot-1.DAT")));
    EXPECT_EQ(call(w32_delete_file, {name("SAVE\\slot_1.DAT")}), 0u);
    EXPECT_EQ(open("save\\slot-1.dat", GENERIC_READ, OPEN_EXISTING), W32_INVALID_HANDLE);
    EXPECT_EQ(w32_last_error, W32_ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32File, DispositionsAndOpenFailures)
{
    data.write("old.txt", "old");
    data.mkdir("dir");
    // The rows run in order on the same files, so their order matters. CREATE_ALWAYS empties
    // old.txt before CREATE_NEW finds it there, and new.txt must be missing before OPEN_ALWAYS
    // makes it.
    struct {
        const char* path;
        uint32_t access, disposition;
        bool opens;
        uint32_t error;
        const char* after; // the file's content afterwards, or null for none
    } cases[] = {
        {"old.txt", GENERIC_READ, OPEN_EXISTING, true, 0, "old"},
        {"old.txt", GENERIC_WRITE, OPEN_ALWAYS, true, 0, "old"},
        {"old.txt", GENERIC_WRITE, CREATE_ALWAYS, true, 0, ""},
        {"old.txt", GENERIC_WRITE, CREATE_NEW, false, W32_ERROR_ACCESS_DENIED, ""},
        {"new.txt", GENERIC_READ, OPEN_EXISTING, false, W32_ERROR_FILE_NOT_FOUND, nullptr},
        {"new.txt", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, 0, ""},
        {"dir", GENERIC_READ, OPEN_EXISTING, false, W32_ERROR_ACCESS_DENIED, nullptr},
    };
    for (const auto& c : cases) {
        // A value no case expects shows that a successful open sets the error back to 0.
        w32_last_error = 99;
        uint32_t h = open(c.path, c.access, c.disposition);
        EXPECT_EQ(h != W32_INVALID_HANDLE, c.opens) << c.path << " " << c.disposition;
        EXPECT_EQ(w32_last_error, c.error) << c.path << " " << c.disposition;
        if (h != W32_INVALID_HANDLE)
            close(h);
        if (c.after) {
            EXPECT_EQ(kit::read_file(data.file(c.path)), c.after) << c.path;
        }
    }
    // With only a name the file opens for reading, whatever else it holds.
    EXPECT_EQ(call(w32_write_file, {uint32_t(call(w32_create_file, {name("old.txt")})), BUF, 1, OUT}), 0u);
}

TEST_F(Win32File, PathsOutsideTheDataFolderAreNotFound)
{
    kit::temp_dir outside;
    std::string victim = outside.write("victim.txt", "keep");
    // This path goes up one step and into the other temporary folder by its last name, as if the
    // two lay side by side.
    std::string rel = "..\\" + outside.path.substr(outside.path.rfind('/') + 1) + "\\victim.txt";
    // Reaching the file from the data folder's parent needs as many ".." as
    // the data folder is deep; far more than that are given.
    std::string climb;
    for (int i = 0; i < 20; i++)
        climb += "..\\";
    climb += outside.path.substr(1) + "/victim.txt";
    // CREATE_ALWAYS would empty the file if either path got through, so the content checked at the
    // end proves that neither open nor delete reached it.
    for (const std::string& path : {rel, climb}) {
        EXPECT_EQ(open(path, GENERIC_WRITE, CREATE_ALWAYS), W32_INVALID_HANDLE) << path;
        EXPECT_EQ(w32_last_error, W32_ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(call(w32_delete_file, {name(path)}), 0u);
    }
    EXPECT_EQ(kit::read_file(victim), "keep");
}

TEST_F(Win32File, PathsTooLongForTheBufferAreNotFound)
{
    std::string dir(200, 'd');
    std::string path;
    // Each part is short enough for a file name, but six of them with the file name come to 1,214
    // characters.
    for (int i = 0; i < 6; i++)
        path += dir + "\\";
    path += "file.txt";
    EXPECT_EQ(open(path, GENERIC_WRITE, CREATE_ALWAYS), W32_INVALID_HANDLE);
    EXPECT_EQ(w32_last_error, W32_ERROR_FILE_NOT_FOUND);
    // Longer than any path: also not found, nothing read past the name.
    std::string huge(8000, 'x');
    EXPECT_EQ(open(huge, GENERIC_WRITE, CREATE_ALWAYS), W32_INVALID_HANDLE);
    EXPECT_EQ(w32_last_error, W32_ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32File, ValuesThatAreNoFileHandleGiveInvalidHandle)
{
    uint32_t closed = open("f", GENERIC_WRITE, CREATE_ALWAYS);
    close(closed);
    uint32_t event = uint32_t(call(w32_create_event, {0, 0, 0, 0}));
    // Zero, numbers that were never handed out, the invalid handle itself, a handle already closed
    // and a live handle of another kind.
    for (uint32_t h : {0u, 0x1000u, 0x1ffcu, 0xffffffffu, 0x30010u, closed, event}) {
        // The count starts at 77 to show that a failed read sets it to 0. The error is cleared
        // before each call that must set it, so one call cannot pass on another's value.
        g_wr32(OUT, 77);
        w32_last_error = 0;
        EXPECT_EQ(call(w32_read_file, {h, BUF, 4, OUT, 0}), 0u) << std::hex << h;
        EXPECT_EQ(g_rd32(OUT), 0u);
        EXPECT_EQ(w32_last_error, W32_ERROR_INVALID_HANDLE);
        w32_last_error = 0;
        EXPECT_EQ(call(w32_write_file, {h, BUF, 4, OUT, 0}), 0u);
        EXPECT_EQ(w32_last_error, W32_ERROR_INVALID_HANDLE);
        w32_last_error = 0;
        EXPECT_EQ(call(w32_set_file_pointer, {h, 0, 0, FILE_BEGIN}), W32_INVALID_HANDLE);
        EXPECT_EQ(w32_last_error, W32_ERROR_INVALID_HANDLE);
        EXPECT_EQ(call(w32_get_file_size, {h, 0}), 0xffffffffu);
        EXPECT_EQ(call(w32_get_file_type, {h}), 0u);
    }
    w32_last_error = 0;
    // With no arguments at all the handle counts as invalid too.
    EXPECT_EQ(call(w32_read_file, {}), 0u);
    EXPECT_EQ(w32_last_error, W32_ERROR_INVALID_HANDLE);
}

TEST_F(Win32File, SeekBeforeTheStartFails)
{
    uint32_t h = open("f", GENERIC_WRITE, CREATE_ALWAYS);
    // One byte before the start has an error code of its own, apart from that of a bad handle.
    EXPECT_EQ(call(w32_set_file_pointer, {h, uint32_t(-1), 0, FILE_BEGIN}), W32_INVALID_HANDLE);
    EXPECT_EQ(w32_last_error, W32_ERROR_NEGATIVE_SEEK);
    close(h);
}

TEST_F(Win32File, ReadsStopAtTheEndOfGuestMemory)
{
    data.write("f", std::string(100, 'z'));
    uint32_t h = open("f", GENERIC_READ, OPEN_EXISTING);
    // Of the 100 bytes asked for, 4 fit before guest memory ends. The call succeeds and reports
    // those 4, each a 'z', 0x7a.
    EXPECT_EQ(call(w32_read_file, {h, GUEST_SIZE - 4, 100, OUT, 0}), 1u);
    EXPECT_EQ(g_rd32(OUT), 4u);
    EXPECT_EQ(g_rd32(GUEST_SIZE - 4), 0x7a7a7a7au);
    // The file position is where the cut read stopped.
    EXPECT_EQ(call(w32_set_file_pointer, {h, 0, 0, FILE_CURRENT}), 4u);
    close(h);
}

TEST_F(Win32File, DriveTypes)
{
    // Type 5 is a CD drive, 3 a fixed disk and 1 a root that does not exist. D is the CD letter
    // when no setting names another, and the letter alone decides, in either case.
    struct {
        const char* root;
        uint32_t type;
    } cases[] = {{"d:\\", 5}, {"D:", 5}, {"C:\\", 3}, {"c", 3}, {"E:\\", 1}, {"1:\\", 1}, {"", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(call(w32_get_drive_type, {name(c.root)}), c.type) << c.root;
    EXPECT_EQ(call(w32_get_drive_type, {0}), 1u);
    EXPECT_EQ(call(w32_get_drive_type, {}), 1u);
}

TEST_F(Win32File, CdLetterComesFromTheSettings)
{
    // The setting is given in lower case and comes back as a capital. The CD moves to E, and D
    // then counts as no drive.
    env.set("KX5_CD", "e");
    EXPECT_EQ(w32_cd_letter(), 'E');
    EXPECT_EQ(call(w32_get_drive_type, {name("E:\\")}), 5u);
    EXPECT_EQ(call(w32_get_drive_type, {name("D:\\")}), 1u);
}

TEST_F(Win32File, StandardHandlesAndConsole)
{
    // The standard handle numbers -10, -11 and -12 come back unchanged, and so does 16.
    for (uint32_t h : {0xfffffff6u, 0xfffffff5u, 0xfffffff4u, 16u})
        EXPECT_EQ(call(w32_get_std_handle, {h}), h);
    EXPECT_EQ(call(w32_set_std_handle, {0xfffffff5u, 0x1234}), 1u);
    g_write(BUF, "to stderr|", 10);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(w32_write_file, {0xfffffff4u, BUF, 10, OUT, 0}), 1u);
    EXPECT_EQ(g_rd32(OUT), 10u);
    // Writes to handle 18 and to the console also end up in stderr. They take the first 3 and 5
    // bytes of the same buffer, "to " and "to st", which explains the text expected below.
    EXPECT_EQ(call(w32_write_file, {18, BUF, 3, OUT, 0}), 1u);
    EXPECT_EQ(call(w32_write_console, {0x1234, BUF, 5, OUT, 0}), 1u);
    EXPECT_EQ(g_rd32(OUT), 5u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr|to to st");
    // The 9 shows that the call sets the number of events to 0 although it fails.
    g_wr32(OUT, 9);
    EXPECT_EQ(call(w32_read_console_input, {0xfffffff6u, BUF, 1, OUT}), 0u);
    EXPECT_EQ(g_rd32(OUT), 0u);
    EXPECT_EQ(call(w32_get_console_mode, {0xfffffff6u, OUT}), 0u);
    EXPECT_EQ(call(w32_set_console_mode, {0xfffffff6u, 0}), 0u);
    EXPECT_EQ(call(w32_set_console_ctrl_handler, {0x401000, 1}), 1u);
}

TEST_F(Win32File, TracedOpens)
{
    env.set("KX5_TRACE_FILES", "1");
    data.write("a.txt", "");
    testing::internal::CaptureStderr();
    uint32_t h = open("A.TXT", GENERIC_READ, OPEN_EXISTING);
    // This open fails, so there is no handle to close; its trace line shows the host path that was
    // tried.
    open("b.txt", GENERIC_READ, OPEN_EXISTING);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kx5: CreateFileA A.TXT -> " + data.path + "/a.txt ok\n"), std::string::npos) << err;
    EXPECT_NE(err.find("kx5: CreateFileA b.txt -> " + data.path + "/b.txt FAILED\n"), std::string::npos) << err;
    close(h);
}

} // namespace
} // namespace win32_file_test
