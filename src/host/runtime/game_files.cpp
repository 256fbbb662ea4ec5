/*
 * Remembers which host file each range of guest memory was read from, so that an address can be
 * turned back into a file name for a message. Loads are recorded by note, which keeps the blocks
 * from overlapping, and find looks them up. Messages about files the game can do without go
 * through tell_unread, once per host path; the final one names the file of the calling thread's
 * innermost reader and then lists those told before. One mutex guards the shared records, while
 * the stack of readers belongs to each thread.
 */
#include "host/runtime/game_files.h"

#include "host/runtime/host_path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Enough for every file a level and its screens load; the oldest go first,
// the game image's own bytes last, as its readers may come at any time.
constexpr size_t MAX_BLOCKS = 1024;
constexpr int MAX_READERS = 8;
constexpr size_t PATH_ROOM = 1100;

// Not recursive: find and was_told expect the caller to hold it, while note and tell_unread take
// it themselves.
std::mutex lock;
std::vector<rt_file_block> blocks;
std::vector<std::string> told; // host paths, in the order they were told
std::vector<std::string> told_names; // the game's paths told of, not looked up again
std::string image; // the game executable's host path
bool stop_told;

struct reader {
    bool by_path;
    uint32_t address;
    const char* path;
};
thread_local reader readers[MAX_READERS];
thread_local int nreaders;

std::string host_path(const char* name)
{
    char out[PATH_ROOM];
    w32_host_path(name, out, sizeof out);
    return out;
}

uint64_t end_of(const rt_file_block& b)
{
    // In 64 bits, so that a block reaching the top of the address space does not wrap to 0. An
    // empty load counts as one byte, which lets its address still be found.
    return uint64_t(b.at) + std::max<uint32_t>(b.bytes, 1);
}

void note(uint32_t at, uint32_t bytes, std::string path, bool opened)
{
    std::lock_guard<std::mutex> hold(lock);
    const rt_file_block fresh{at, bytes, opened, std::move(path)};
    // What an older block keeps outside the new one still holds its file's
    // bytes (a level's files are read into the game image's own buffers).
    std::vector<rt_file_block> kept;
    for (const rt_file_block& b : blocks) {
        // Ends are exclusive, so blocks that merely touch are both kept whole.
        if (b.at >= end_of(fresh) || fresh.at >= end_of(b)) {
            kept.push_back(b);
            continue;
        }
        if (b.bytes == 0)
            continue;
        // An old block at 0x1000 of 0x300 bytes, with a new one at 0x1100 of 0x80, leaves 0x100
        // bytes at 0x1000 and, below, 0x180 bytes at 0x1180.
        if (b.at < fresh.at)
            kept.push_back({b.at, fresh.at - b.at, b.opened, b.path});
        if (end_of(b) > end_of(fresh))
            kept.push_back({uint32_t(end_of(fresh)), uint32_t(end_of(b) - end_of(fresh)), b.opened, b.path});
    }
    // Makes room for the new block. A split can add an entry, so dropping just one may not be
    // enough.
    while (kept.size() >= MAX_BLOCKS) {
        const auto oldest =
            std::find_if(kept.begin(), kept.end(), [](const rt_file_block& b) { return b.path != image; });
        kept.erase(oldest == kept.end() ? kept.begin() : oldest);
    }
    kept.push_back(fresh);
    blocks = std::move(kept);
}

bool find(uint32_t address, rt_file_block* out)
{
    // Blocks never overlap, so at most one can match; the search starts with the latest loads.
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
        if (address >= b->at && address < end_of(*b)) {
            *out = *b;
            return true;
        }
    return false;
}

bool was_told(const std::string& path)
{
    return std::find(told.begin(), told.end(), path) != told.end();
}

void tell_unread(const std::string& path, const char* why)
{
    std::lock_guard<std::mutex> hold(lock);
    if (path.empty() || was_told(path))
        return;
    told.push_back(path);
    fprintf(stderr, "pellvane: %s cannot be read whole (%s); the game goes on without it\n",
            rt_file_cd_name(path.c_str()).c_str(), why);
}

} // namespace

void rt_file_loaded(uint32_t at, uint32_t bytes, const char* name, bool opened)
{
    note(at, bytes, host_path(name), opened);
}

void rt_file_loaded_host(uint32_t at, uint32_t bytes, const char* path)
{
    {
        // Released before note, which locks again.
        std::lock_guard<std::mutex> hold(lock);
        image = path;
    }
    note(at, bytes, path, true);
}

bool rt_file_block_at(uint32_t address, rt_file_block* out)
{
    std::lock_guard<std::mutex> hold(lock);
    return find(address, out);
}

void rt_file_unread(const char* name, const char* why)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        // Different game names may lead to one host path, so tell_unread still checks the path.
        if (std::find(told_names.begin(), told_names.end(), name) != told_names.end())
            return;
        told_names.push_back(name);
    }
    tell_unread(host_path(name), why);
}

void rt_file_unread_host(const char* path, const char* why)
{
    tell_unread(path, why);
}

void rt_file_unread_at(uint32_t address, const char* why)
{
    rt_file_block b;
    // The block is copied out under the lock, which is free again when tell_unread takes it.
    if (rt_file_block_at(address, &b))
        tell_unread(b.path, why);
}

rt_file_reader::rt_file_reader(uint32_t address)
{
    if (nreaders < MAX_READERS)
        readers[nreaders] = {false, address, nullptr};
    // Counted even when the stack is full, so that each destructor takes back exactly its own
    // step.
    nreaders++;
}

rt_file_reader::rt_file_reader(const char* path)
{
    // The pointer is kept as it is, so the path must outlive the reader.
    if (nreaders < MAX_READERS)
        readers[nreaders] = {true, 0, path};
    nreaders++;
}

rt_file_reader::~rt_file_reader()
{
    nreaders--;
}

bool rt_file_cannot_go_on()
{
    if (nreaders <= 0)
        return false;
    // Beyond eight readers the eighth stands for the deeper ones: with 9, min(9, 8) - 1 gives slot
    // 7.
    const reader& r = readers[std::min(nreaders, MAX_READERS) - 1];
    std::lock_guard<std::mutex> hold(lock);
    // The message was already given, perhaps by another thread; the caller still learns that the
    // stop is accounted for.
    if (stop_told)
        return true;
    rt_file_block b;
    // A reader by path has no recorded load. Opened with 1 byte makes the choice below come out as
    // damaged.
    if (r.by_path)
        b = {0, 1, true, r.path ? r.path : ""};
    else if (!find(r.address, &b))
        return false;
    if (b.path.empty())
        return false;
    stop_told = true;
    // Missing is tested first, as a file that was not opened may have no bytes either.
    const char* state = !b.opened   ? "it is missing, and the game cannot go on without it"
                        : !b.bytes ? "it is empty, and the game cannot go on without it"
                                   : "it is damaged, and the game cannot go on with it";
    fprintf(stderr, "pellvane: %s: %s: copy %s from the game's CD again.\n", b.path.c_str(), state,
            rt_file_cd_name(b.path.c_str()).c_str());
    std::string others;
    for (const std::string& t : told)
        if (t != b.path)
            others += (others.empty() ? "" : ", ") + rt_file_cd_name(t.c_str());
    if (!others.empty())
        fprintf(stderr, "pellvane: other files that could not be read whole: %s.\n", others.c_str());
    fflush(stderr);
    return true;
}

std::string rt_file_cd_name(const char* path)
{
    const std::string p = path ? path : "";
    const std::string root = w32_data_root();
    std::string name;
    // With the root /data, /data/CARSDB/SC.DPC gives CARSDB\SC.DPC. The slash test keeps
    // /data2/SC.DPC from counting as inside the root; such a path gives only its last part.
    if (!root.empty() && p.size() > root.size() + 1 && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/')
        name = p.substr(root.size() + 1);
    else
        name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

void rt_files_reset()
{
    // The readers are left alone, since their count belongs to objects still alive on their
    // threads.
    std::lock_guard<std::mutex> hold(lock);
    blocks.clear();
    told.clear();
    told_names.clear();
    image.clear();
    stop_told = false;
}
