// The engine allocator and the loader thread's start and polls, with every
// call they make recorded and answered by the test.
#include "game/engine/files.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace files_test {
namespace {

constexpr uint32_t RETRY_HANDLER = 0xc8b9dc, FREE_HANDLER = 0xc8b9d8;
constexpr uint32_t RETRY = 0x41e100, FREER = 0x41e200; // the handlers' guest functions

// The loader's words and its thread's parameter block, pinned whole.
TEST(FilesLayout, TheLoaderWordsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {EN_LOAD_BLOCK, 0xa39c58}, {LOAD_BLOCK.handle().address(), 0xa39c58}, {LOAD_BLOCK.buffer().address(), 0xa39c5c},
        {LOAD_BLOCK.count().address(), 0xa39c60}, {EN_LOAD_THREAD, 0xa39c64}, {EN_LOAD_DONE, 0x4e8428},
        {EN_LOAD_ASYNC_HANDLE, 0x4e84d0}, {EN_LOAD_DEFAULT_BUFFER, 0xad3204}, {EN_LOAD_THREAD_PROC, 0x498c38},
        {EN_SCRATCH_BUFFER, 0xa3a5c8}, {EN_SCRATCH_OTHER, 0xa3a5cc},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct EngineFiles : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(en_test::engine_image()));
        cb = log.callbacks(0x3800000);
    }
};

TEST_F(EngineFiles, TheAllocatorRetriesThroughTheOutOfMemoryHandlers)
{
    struct Case {
        uint32_t size;
        bool retry, freer;        // which handlers are set
        std::deque<uint32_t> got; // what each malloc gives
        std::deque<uint32_t> again; // what each call of the retry handler says
        uint32_t result;
        std::vector<std::string> calls;
    } cases[] = {
        {0, false, false, {0x1000}, {}, 0x1000, {"4bf680(1)"}},
        {40, false, false, {0}, {}, 0, {"4bf680(28)"}},
        {40, true, false, {0, 0, 0x2000}, {1, 1}, 0x2000,
         {"4bf680(28)", "41e100(28)", "4bf680(28)", "41e100(28)", "4bf680(28)"}},
        {0, true, false, {0, 0x2000}, {1}, 0x2000, {"4bf680(1)", "41e100(1)", "4bf680(1)"}},
        {40, true, false, {0}, {0}, 0, {"4bf680(28)", "41e100(28)"}},
        {40, true, true, {0, 0, 0x3000}, {0, 0}, 0x3000,
         {"4bf680(28)", "41e100(28)", "41e200()", "4bf680(28)", "41e100(28)", "41e200()", "4bf680(28)"}},
        {40, false, true, {0, 0x3000}, {}, 0x3000, {"4bf680(28)", "41e200()", "4bf680(28)"}},
    };
    for (Case& c : cases) {
        g_wr32(RETRY_HANDLER, c.retry ? RETRY : 0);
        g_wr32(FREE_HANDLER, c.freer ? FREER : 0);
        log.lines.clear();
        log.answer = [&c](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            std::deque<uint32_t>* q = name == "4bf680" ? &c.got : name == "41e100" ? &c.again : nullptr;
            if (!q || q->empty())
                return 0;
            const uint32_t v = q->front();
            q->pop_front();
            return v;
        };
        EXPECT_EQ(mem_alloc(&cb, c.size), c.result) << c.size;
        EXPECT_EQ(log.lines, c.calls) << c.size;
    }
}

TEST_F(EngineFiles, FreeingZeroFreesNothing)
{
    log.answer = [](const std::string&, const std::vector<uint32_t>&) -> uint32_t { return 5; };
    EXPECT_EQ(mem_free(&cb, 0), 0u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(mem_free(&cb, 0x1000010), 5u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"4bf76f(1000010)"}));
}

TEST_F(EngineFiles, TheLoaderStartsOnceAndItsSecondPollClosesNothing)
{
    constexpr uint32_t THREAD = 0x1008, FILE = 0x1004, BUFFER = 0x1200000;
    uint32_t thread = THREAD;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "CreateThread" ? thread : 0;
    };
    g_wr32(EN_LOAD_THREAD, 0);
    g_wr32(EN_LOAD_DONE, 1);
    EXPECT_EQ(start_load_thread(&cb, FILE, BUFFER, 300), THREAD);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CreateThread(0,0,498c38,a39c58,0,3800000)"}));
    EXPECT_EQ(g_rd32(EN_LOAD_DONE), 0u);
    EXPECT_EQ(g_rd32(LOAD_BLOCK.handle().address()), FILE);
    EXPECT_EQ(g_rd32(LOAD_BLOCK.buffer().address()), BUFFER);
    EXPECT_EQ(g_rd32(LOAD_BLOCK.count().address()), 300u);

    // While it reads, and after it finished but before a poll, a start does nothing.
    for (uint32_t done : {0u, 1u}) {
        g_wr32(EN_LOAD_DONE, done);
        log.lines.clear();
        EXPECT_EQ(start_load_thread(&cb, 0x100c, BUFFER + 8, 9), 0x100cu);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(g_rd32(LOAD_BLOCK.handle().address()), FILE);
    }
    g_wr32(EN_LOAD_DONE, 0);
    log.lines.clear();
    EXPECT_EQ(close_load_handle(&cb), 0u); // still reading
    EXPECT_TRUE(log.lines.empty());

    g_wr32(EN_LOAD_DONE, 1); // the thread's read has ended
    EXPECT_EQ(close_load_handle(&cb), 1u);
    EXPECT_EQ(close_load_handle(&cb), 1u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CloseHandle(1008)", "CloseHandle(0)"}));
    EXPECT_EQ(g_rd32(EN_LOAD_THREAD), 0u);

    // A thread that cannot be started leaves the loader idle.
    thread = 0;
    EXPECT_EQ(start_load_thread(&cb, FILE, BUFFER, 300), 0u);
    EXPECT_EQ(g_rd32(EN_LOAD_DONE), 1u);
    EXPECT_EQ(g_rd32(EN_LOAD_THREAD), 0u);
    thread = THREAD;
    EXPECT_EQ(start_load_thread(&cb, FILE, BUFFER, 300), THREAD);
}

// Every read into guest memory stops at the end of the block, whatever count
// the caller or the file's size asks for.
TEST_F(EngineFiles, ReadsIntoGuestMemoryStopAtTheEndOfTheBlock)
{
    constexpr uint32_t FILE = 0x1004, NEAR_END = GUEST_SIZE - 10, INSIDE = 0x1200000;
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "CreateFileA" ? FILE : name == "GetFileSize" ? 100 : 0;
    };
    struct read_case {
        uint32_t buffer;
        std::string read; // the ReadFile line's first three words
    };
    const read_case cases[] = {{NEAR_END, "ReadFile(1004,3fffff6,a,"}, {INSIDE, "ReadFile(1004,1200000,64,"}};
    for (const read_case& c : cases) {
        const auto reads = [&](auto run) {
            log.lines.clear();
            run();
            const std::vector<std::string> lines = log.starting("ReadFile");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].substr(0, c.read.size()), c.read);
        };
        reads([&] { file_read(&cb, FILE, c.buffer, 100); });
        reads([&] { file_load(&cb, c.buffer, 0x1100000); });
        g_wr32(LOAD_BLOCK.handle().address(), FILE);
        g_wr32(LOAD_BLOCK.buffer().address(), c.buffer);
        g_wr32(LOAD_BLOCK.count().address(), 100);
        reads([&] { load_thread_proc(&cb, EN_LOAD_BLOCK); });
    }
}

// The game reads a missing file as empty: the player is told its name once.
TEST_F(EngineFiles, AMissingFileIsNamedOnceAndReadsAsEmpty)
{
    log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
        return name == "CreateFileA" ? 0xffffffff : 0;
    };
    constexpr uint32_t NAME = 0x1100000, BUFFER = 0x1200000;
    g_strput(NAME, "SHELLDB1\\GONE.DPC", 32);
    g_wr32(BUFFER, 0x5a5a5a5a);
    testing::internal::CaptureStderr();
    EXPECT_EQ(file_load(&cb, BUFFER, NAME), 0u);
    EXPECT_EQ(file_load(&cb, BUFFER, NAME), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line =
        "pellvane: SHELLDB1\\GONE.DPC cannot be read whole (it is missing); the game goes on without it\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    EXPECT_EQ(g_rd32(BUFFER), 0x5a5a5a5au);
}

// Each way the engine reads a file: what the player is told, and what is
// known afterwards of the file the buffer's bytes came from.
TEST_F(EngineFiles, EachReadTellsOfAFileMissingEmptyOrShortAndKeepsWhereItsBytesWent)
{
    constexpr uint32_t NAME = 0x1100000, BUFFER = 0x1200000, HANDLE = 0x1004;
    enum how { LOAD, OPEN_READ, THREAD };
    const struct {
        how by;
        uint32_t size, got; // the file's size and what a read brings; size ~0: it cannot be opened
        const char* told;   // after "pellvane: SHELLDB1\X.DPC cannot be read whole (", or "" for nothing
        bool block, opened; // whether the buffer is known to hold the file, and as opened
        uint32_t bytes;
    } rows[] = {
        {LOAD, ~0u, 0, "it is missing", true, false, 0},
        {LOAD, 0, 0, "it is empty", true, true, 0},
        {LOAD, 100, 100, "", true, true, 100},
        {OPEN_READ, ~0u, 0, "it is missing", false, false, 0},
        {OPEN_READ, 0, 0, "it is empty", true, true, 0},
        {OPEN_READ, 100, 40, "it is shorter than its own header says", true, true, 40},
        {OPEN_READ, 100, 100, "", true, true, 100},
        {THREAD, 100, 40, "it is shorter than its own header says", true, true, 40},
    };
    g_strput(NAME, "SHELLDB1\\X.DPC", 32);
    data_dir(); // the data folder's first use writes the settings, which says so
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.by << " " << r.size << " " << r.got);
        rt_files_reset();
        log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "CreateFileA")
                return r.size == ~0u ? 0xffffffff : HANDLE;
            if (name == "GetFileSize")
                return r.size;
            if (name == "ReadFile")
                g_wr32(w[3], r.got);
            return 1;
        };
        testing::internal::CaptureStderr();
        if (r.by == LOAD) {
            file_load(&cb, BUFFER, NAME);
        } else {
            const uint32_t h = open_game_file(&cb, NAME, 0x1100100);
            if (r.by == OPEN_READ && h == HANDLE) {
                file_read(&cb, h, BUFFER, r.size);
            } else if (r.by == THREAD) {
                g_wr32(LOAD_BLOCK.handle().address(), h);
                g_wr32(LOAD_BLOCK.buffer().address(), BUFFER);
                g_wr32(LOAD_BLOCK.count().address(), r.size);
                load_thread_proc(&cb, EN_LOAD_BLOCK);
            }
            close_handle(&cb, h);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, *r.told ? std::string("pellvane: SHELLDB1\\X.DPC cannot be read whole (") + r.told +
                                     "); the game goes on without it\n"
                               : "");
        rt_file_block b;
        ASSERT_EQ(rt_file_block_at(BUFFER, &b), r.block);
        if (r.block) {
            EXPECT_EQ(b.path, data.path + "/SHELLDB1/X.DPC");
            EXPECT_EQ(b.opened, r.opened);
            EXPECT_EQ(b.bytes, r.bytes);
        }
    }
    // A handle the engine did not open is no file of the game's.
    rt_files_reset();
    log.answer = [](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
        g_wr32(w[3], 4);
        return 1;
    };
    file_read(&cb, 0x7ff0, BUFFER, 8);
    rt_file_block b;
    EXPECT_FALSE(rt_file_block_at(BUFFER, &b));
}

} // namespace
} // namespace files_test
