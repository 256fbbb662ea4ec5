#include "host/runtime/loader.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"
#include "host/os/os.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_file.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t IMAGE_END = 0x1000000; // where the guest heap begins
constexpr uint32_t INIT_LO = 0x410000;
constexpr uint32_t INIT_HI = 0x4dffff;
constexpr uint32_t RUNTIME_INIT_LO = 0x4c0000;
constexpr int MAX_INITS = 64;

rt_import imports[RT_MAX_IMPORTS];
int nimports;

uint32_t rd16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t rd32(const uint8_t* p) { return rd16(p) | rd16(p + 2) << 16; }

int commit(uint32_t a, uint64_t len)
{
    std::span<uint8_t> range = g_span(a, len);
    return os_commit(range.data(), range.size());
}

void record_imports(uint32_t dir_rva)
{
    nimports = 0;
    if (dir_rva == 0)
        return;
    // Reads stop at the end of the image area: a table without its closing
    // zero must not walk the rest of guest memory.
    for (uint64_t d = uint64_t(GUEST_IMAGE_BASE) + dir_rva; d + 20 <= IMAGE_END; d += 20) {
        uint32_t desc = uint32_t(d);
        uint32_t name_rva = g_rd32(desc + 12);
        if (name_rva == 0)
            break;
        uint32_t first = g_rd32(desc + 16);
        uint32_t lookup = g_rd32(desc + 0) ? g_rd32(desc + 0) : first;
        char dll[64];
        g_strget(GUEST_IMAGE_BASE + name_rva, dll, sizeof dll);
        for (uint64_t i = 0;; i++) {
            uint64_t at = uint64_t(GUEST_IMAGE_BASE) + lookup + 4 * i;
            if (at + 4 > IMAGE_END)
                break;
            uint32_t word = g_rd32(uint32_t(at));
            if (word == 0)
                break;
            if (nimports >= RT_MAX_IMPORTS)
                continue;
            rt_import& imp = imports[nimports++];
            imp.slot = uint32_t(GUEST_IMAGE_BASE + first + 4 * i);
            std::string name = std::string(dll) + "!";
            if (word & 0x80000000u) {
                name += "#" + std::to_string(word & 0xffffu);
            } else {
                char fn[64];
                g_strget(GUEST_IMAGE_BASE + word + 2, fn, sizeof fn);
                name += fn;
            }
            snprintf(imp.name, sizeof imp.name, "%s", name.c_str()); // cut to 63 characters
        }
    }
}

bool read_file(const char* path, std::vector<uint8_t>& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// --- the data folder ---

std::string dir_prog;
std::string dir_settings;
std::string dir_resolved;
bool dir_done;
bool dir_has_exe;

bool holds_exe(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d))
        if (strcasecmp(e->d_name, "KX5.EXE") == 0) {
            found = true;
            break;
        }
    closedir(d);
    return found;
}

void resolve_data_dir()
{
    if (dir_done)
        return;
    dir_done = true;
    char* base = SDL_GetBasePath();
    dir_prog = std::string(base ? base : "") + "data";
    SDL_free(base);
    dir_settings = std::string(settings_dir()) + "/data";

    const char* set = settings_str("paths.data", nullptr);
    std::string dir;
    if (set && strcmp(set, "disc/files") != 0)
        dir = set;
    else if (set && holds_exe(set))
        dir = set;
    else {
        dir = dir_prog;
        for (const std::string& c : {dir_prog, dir_settings, std::string("disc/files")})
            if (holds_exe(c)) {
                dir = c;
                break;
            }
    }
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    if (dir.size() > 1023)
        dir.resize(1023);
    dir_resolved = dir;
    dir_has_exe = holds_exe(dir);
    os_setenv("KX5_DATA", dir.c_str());
}

bool video_available()
{
    const char* drv = getenv("SDL_VIDEODRIVER");
    return !(drv && (strcmp(drv, "dummy") == 0 || strcmp(drv, "offscreen") == 0));
}

} // namespace

int rt_load_image(const uint8_t* data, size_t size, const char* path)
{
    nimports = 0;
    if (size < 64 || data[0] != 'M' || data[1] != 'Z')
        return -1;
    uint64_t lfanew = rd32(data + 0x3c);
    if (uint64_t(size) < lfanew + 248 || rd32(data + lfanew) != 0x4550)
        return -1;
    const uint8_t* nt = data + lfanew;
    if (rd32(nt + 0x34) != GUEST_IMAGE_BASE) {
        fprintf(stderr, "kx5: %s is not the KX5.EXE this port reads\n", path);
        return -1;
    }
    uint32_t nsections = rd16(nt + 6);
    uint64_t headers = lfanew + 24 + rd16(nt + 0x14);
    // The section table itself must lie within the file.
    if (headers + 40ull * nsections > size)
        return -1;

    g_write(GUEST_IMAGE_BASE, data, std::min<size_t>(size, 4096));
    uint64_t committed = GUEST_IMAGE_BASE + 0x1000;
    for (uint32_t i = 0; i < nsections; i++) {
        const uint8_t* sh = data + headers + 40ull * i;
        uint64_t vsize = rd32(sh + 8), va = rd32(sh + 12), raw_size = rd32(sh + 16), raw_ptr = rd32(sh + 20);
        uint64_t end = GUEST_IMAGE_BASE + va + std::max(vsize, raw_size);
        if (end > IMAGE_END)
            return -1;
        if (end > committed) {
            if (commit(uint32_t(committed), end - committed) != 0)
                return -1;
            committed = end;
        }
        if (raw_ptr != 0) {
            if (raw_ptr + raw_size > size)
                return -1;
            g_write(uint32_t(GUEST_IMAGE_BASE + va), data + raw_ptr, size_t(raw_size));
        }
    }
    record_imports(rd32(nt + 0x80));
    return 0;
}

int rt_init(const char* path)
{
    if (rt_mem_reserve() != 0)
        return -1;
    commit(0, 0x10000);
    commit(GUEST_FAKE_BASE, GUEST_SIZE - GUEST_FAKE_BASE);

    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "kx5: cannot open %s\n", path);
        return -1;
    }
    fclose(f);
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes))
        return -1;
    if (rt_load_image(bytes.data(), bytes.size(), path) != 0)
        return -1;
    bytes.clear();
    bytes.shrink_to_fit();

    char sine[1024];
    const char* slash = strrchr(path, '/');
    size_t folder = slash ? size_t(slash - path + 1) : 0;
    snprintf(sine, sizeof sine, "%.*sSINTAB.DAT", int(std::min<size_t>(folder, 1000)), path);
    if (kx5_math_load_tables(sine, path) != 0) {
        fprintf(stderr, "kx5: cannot load %s\n", sine);
        return -1;
    }
    return 0;
}

void rt_shutdown()
{
    rt_mem_release();
}

uint32_t rt_import_slot(const char* text)
{
    for (int i = 0; i < nimports; i++) {
        const char* bang = strchr(imports[i].name, '!');
        if (strcmp(imports[i].name, text) == 0 || (bang && strcmp(bang + 1, text) == 0))
            return imports[i].slot;
    }
    return 0;
}

const char* rt_import_name(uint32_t slot)
{
    for (int i = 0; i < nimports; i++)
        if (imports[i].slot == slot)
            return imports[i].name;
    return nullptr;
}

int rt_import_count()
{
    return nimports;
}

const rt_import* rt_import_at(int i)
{
    return i >= 0 && i < nimports ? &imports[i] : nullptr;
}

void rt_run_initialisers()
{
    struct entry {
        uint8_t priority;
        uint32_t routine;
    } table[MAX_INITS];
    int n = 0;
    for (; n < MAX_INITS; n++) {
        uint32_t at = GAME_INIT_TABLE + 6 * n;
        uint32_t routine = g_rd32(at + 2);
        if (routine < INIT_LO || routine > INIT_HI)
            break;
        table[n] = {g_rd8(at + 1), routine};
    }
    for (int p = 0; p < 256; p++) {
        for (int i = 0; i < n; i++) {
            if (table[i].priority != p)
                continue;
            uint32_t r = table[i].routine;
            if (r < RUNTIME_INIT_LO || rt_is_bound(r))
                rt_call(r, nullptr, 0);
            else if (getenv("KX5_TRACE"))
                fprintf(stderr, "kx5: init routine 0x%08x (runtime, host side)\n", r);
        }
    }
}

const char* data_dir()
{
    resolve_data_dir();
    return dir_resolved.c_str();
}

int data_dir_found()
{
    resolve_data_dir();
    return dir_has_exe;
}

void data_dir_reset()
{
    dir_done = false;
    dir_has_exe = false;
    dir_resolved.clear();
}

void data_dir_explain()
{
    resolve_data_dir();
    char msg[4096];
    if (dir_resolved != dir_prog)
        snprintf(msg, sizeof msg,
                 "Pellvane can't find KX5.EXE in the folder your settings point at:\n\n    %s\n\n"
                 "Fix paths.data in\n    %s\n(or leave it empty), or set KX5_DATA.",
                 dir_resolved.c_str(), settings_file());
    else
        snprintf(msg, sizeof msg,
                 "Pellvane needs the files from your Vorrhal 2 PC CD.\n\n"
                 "Copy everything on the CD (KX5.EXE, SINTAB.DAT and the folders CARSDB, LEVELDB, MOVIES, "
                 "SHELLDB1 and the rest) into this folder:\n\n    %s\n\n"
                 "or, if you'd rather keep them with your settings:\n\n    %s\n\n"
                 "For the music, put a .cue / .bin image of the CD in the same folder.\n"
                 "Another folder: set paths.data in\n    %s",
                 dir_prog.c_str(), dir_settings.c_str(), settings_file());
    fprintf(stderr, "pellvane: %s\n", msg);
    if (!getenv("KX5_KEYS") && video_available())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Pellvane: game files needed", msg, nullptr);
}

int pellvane_main(int argc, char** argv)
{
    char exe[1100];
    const char* image;
    if (argc >= 2) {
        w32_host_path("KX5.EXE", exe, sizeof exe);
        image = argv[1];
    } else if (data_dir_found()) {
        image = w32_host_path("KX5.EXE", exe, sizeof exe);
    } else {
        data_dir_explain();
        return 1;
    }
    if (rt_init(image) != 0) {
        fprintf(stderr, "kx5: cannot load %s\n", image);
        return 1;
    }
    rt_bind_all();
    rt_run_initialisers();
    uint32_t cmdline = rt_frame_push(16);
    const uint32_t words[4] = {GUEST_IMAGE_BASE, 0, cmdline, 1};
    uint64_t result = rt_call(GAME_WINMAIN, words, 4);
    rt_shutdown();
    return int(uint32_t(result));
}
