// The host path of any game path, into a buffer of any size: it stays inside
// the buffer, terminated, and it is "" or the data folder followed by plain
// components, none of them "." or "..", so it names nothing outside the data
// folder. The data folder holds mixed-case names, dashes and underscores, and
// a file beside it that no path may reach.
#include "host/win32/kernel32/win32_file.h"
#include "no_settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string top;

const char* const FOLDERS[] = {"/data", "/data/Save", "/data/MOVIES", "/data/a-b_c", "/data/a-b_c/Deep"};
const char* const FILES[] = {"/secret", "/data/KX5.EXE", "/data/Save/Slot-1.DAT", "/data/MOVIES/intro_a.avi",
                             "/data/a-b_c/Deep/x.txt", "/data/..."};

void remove_folders()
{
    for (const char* f : FILES)
        unlink((top + f).c_str());
    for (int i = int(sizeof FOLDERS / sizeof FOLDERS[0]) - 1; i >= 0; i--)
        rmdir((top + FOLDERS[i]).c_str());
    rmdir(top.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char tmpl[] = "/tmp/host_path_fuzz_XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    top = tmpl;
    atexit(remove_folders);
    for (const char* f : FOLDERS)
        mkdir((top + f).c_str(), 0755);
    for (const char* f : FILES)
        if (FILE* file = fopen((top + f).c_str(), "w"))
            fclose(file);
    fuzz_without_settings();
    setenv("KX5_DATA", (top + "/data").c_str(), 1);
    return 0;
}

// Input: two bytes of buffer size, then the game path (to its first 0).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t room = 1 + (size_t(data[0]) | size_t(data[1]) << 8) % 1100;
    const std::string game(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<char> out(room);
    w32_host_path(game.c_str(), out.data(), out.size());
    if (strnlen(out.data(), room) == room)
        abort();
    const std::string host = out.data();
    if (host.empty())
        return 0;
    const std::string folder = w32_data_root();
    if (folder != top + "/data" || host.compare(0, folder.size(), folder) != 0)
        abort();
    if (host.size() > folder.size() && host[folder.size()] != '/')
        abort();
    for (size_t at = folder.size(); at < host.size();) {
        const size_t from = at + 1, to = std::min(host.find('/', from), host.size());
        const std::string part = host.substr(from, to - from);
        if (part.empty() || part == "." || part == "..")
            abort();
        at = to;
    }
    return 0;
}
