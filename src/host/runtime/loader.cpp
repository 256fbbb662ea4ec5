/*
 * Finds the folder with the game's files, maps KX5.EXE into guest memory and runs the game through
 * to its exit code. pellvane_main sets the order: settle the data folder, load through rt_init and
 * rt_load_image, run the registered start-up steps, bind, run the initialisers, call the game and
 * shut down. Each stage leaves its results in file-wide state: the import table with its index,
 * the resolved folder, and load_failure, which a failing load fills and pellvane_main prints.
 * Import lookups give results only after a load has recorded the table.
 */
#include "host/runtime/loader.h"

#include "host/os/os.h"
#include "host/os/os_file.h"
#include "host/os/os_signal.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/host_path.h"
#include "host/runtime/pe.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t IMAGE_END = 0x1000000; // where the guest heap begins
// The range, both ends included, in which a routine of the initialiser table must lie; the first
// entry outside it ends the table.
constexpr uint32_t INIT_LO = 0x410000;
constexpr uint32_t INIT_HI = 0x4dffff;
// Initialisers from this address up are called only when they are bound; those below it are called
// regardless.
constexpr uint32_t RUNTIME_INIT_LO = 0x4c0000;
constexpr int MAX_INITS = 64;
constexpr int MAX_STARTUPS = 16;

// Entries 0 to nimports - 1 are valid. The index points into their name buffers, so an entry must
// not change while it is indexed.
rt_import imports[RT_MAX_IMPORTS];
int nimports;
// The imports by full and short name and by slot, each to its first import,
// built once per load: the game's code and the emulated DLLs look them up
// on every call through an import.
// Made on first use, as a lookup may come from another file's static set-up.
struct import_index {
    std::unordered_map<std::string_view, uint32_t> slot_by_name;
    std::unordered_map<uint32_t, const char*> name_by_slot;
};
import_index& index()
{
    static import_index ix;
    return ix;
}

rt_tables_fn load_tables;
rt_message_box_fn message_box;
// Filled by static constructors, so a plain array that needs no construction.
rt_startup_fn startups[MAX_STARTUPS];
int nstartups;
rt_startup_fn shutdowns[MAX_STARTUPS];
int nshutdowns;
rt_startup_fn keeps[MAX_STARTUPS];
int nkeeps;
// How long the game has to close after a signal before the program ends it.
constexpr uint32_t SIGNAL_GRACE_MS = 2000;
// Why the last load failed and what the player can do, for the line that
// follows "cannot load".
std::string load_failure;
// The executable rt_init read, for readers of its tables that come later.
std::string image_path;

int commit(uint32_t a, uint64_t len)
{
    std::span<uint8_t> range = g_span(a, len);
    return os_commit(range.data(), range.size());
}

// The count and both maps go together: their names point into imports, which the next load
// overwrites from entry 0.
void forget_imports()
{
    nimports = 0;
    index().slot_by_name.clear();
    index().name_by_slot.clear();
}

// Called in import order, so each name keeps its first import's slot.
void index_import(const rt_import& imp)
{
    import_index& ix = index();
    ix.slot_by_name.emplace(imp.name, imp.slot);
    // "A.dll!Foo" is also found as "Foo". If "B.dll!Foo" comes later, "Foo" still gives A's slot,
    // as emplace leaves an existing key alone.
    if (const char* bang = strchr(imp.name, '!'))
        ix.slot_by_name.emplace(bang + 1, imp.slot);
    ix.name_by_slot.emplace(imp.slot, imp.name);
}

// Walks the PE import directory in guest memory: 20-byte descriptors, one for each DLL, ended by
// one whose name address is zero. With dir_rva 0 the image has no imports and the table stays
// empty.
void record_imports(uint32_t dir_rva)
{
    forget_imports();
    if (dir_rva == 0)
        return;
    // Reads stop at the end of the image area: a table without its closing
    // zero must not walk the rest of guest memory.
    for (uint64_t d = uint64_t(GUEST_IMAGE_BASE) + dir_rva; d + 20 <= IMAGE_END; d += 20) {
        // d is 64 bits wide so that a large dir_rva cannot wrap past the IMAGE_END test; once past
        // that test it fits in 32 bits.
        uint32_t desc = uint32_t(d);
        uint32_t name_rva = g_rd32(desc + 12);
        if (name_rva == 0)
            break;
        uint32_t first = g_rd32(desc + 16);
        // An image may leave the lookup table's address zero; the names are then read from the
        // slots themselves, which hold the same words until something fills them in.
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
            // Further imports are passed over, which keeps the writes below within imports.
            if (nimports >= RT_MAX_IMPORTS)
                continue;
            rt_import& imp = imports[nimports++];
            // The slot comes from the address table even when the names come from the lookup
            // table, because the game's code calls through the former. The two run in parallel:
            // word 3 belongs to the slot at first + 12.
            imp.slot = uint32_t(GUEST_IMAGE_BASE + first + 4 * i);
            std::string name = std::string(dll) + "!";
            // The top bit marks an import by number, held in the low 16 bits: 0x80000011 from
            // A.dll becomes "A.dll!#17".
            if (word & 0x80000000u) {
                name += "#" + std::to_string(word & 0xffffu);
            } else {
                char fn[64];
                // The 2 skips the 16-bit hint that stands before the name.
                g_strget(GUEST_IMAGE_BASE + word + 2, fn, sizeof fn);
                name += fn;
            }
            snprintf(imp.name, sizeof imp.name, "%s", name.c_str()); // cut to 63 characters
            // Comes after the name is written, since the index keeps a view of imp.name and so
            // knows a long name by its cut form.
            index_import(imp);
        }
    }
}

// Appends the file's bytes to out. After a read error it returns false, and what was read up to
// then stays in out.
bool read_file(const char* path, std::vector<uint8_t>& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    // fread gives 0 both at the end of the file and on an error; only ferror, asked before the
    // file is closed, tells them apart.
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
bool dir_given; // named on the command line
std::string command_name = "pellvane";

// Letter case is ignored, so a copy named kx5.exe counts too. A folder that cannot be opened
// counts as holding none.
bool holds_exe(const std::string& dir)
{
    os_dir* d = os_dir_open(dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (const char* e = os_dir_next(d))
        if (os_strcasecmp(e, "KX5.EXE") == 0) {
            found = true;
            break;
        }
    os_dir_close(d);
    return found;
}

// A paths.data other than "disc/files" is taken as it stands, even without KX5.EXE in it, so that
// data_dir_explain can name it. Otherwise the first candidate folder that holds KX5.EXE wins.
void resolve_data_dir()
{
    if (dir_done)
        return;
    dir_done = true;
    char base[4096];
    os_program_dir(base, sizeof base);
    dir_prog = std::string(base) + "data";
    dir_settings = std::string(settings_dir()) + "/data";

    const char* set = settings_str("paths.data", nullptr);
    std::string dir;
    if (set && strcmp(set, "disc/files") != 0)
        dir = set;
    else if (set && holds_exe(set))
        dir = set;
    else {
        // Stays the choice when no candidate holds KX5.EXE; data_dir_explain tells by this value
        // that no folder was set.
        dir = dir_prog;
        for (const std::string& c : {dir_prog, dir_settings, std::string("disc/files")})
            if (holds_exe(c)) {
                dir = c;
                break;
            }
    }
    // "/games/" becomes "/games", while the size test keeps a lone "/" from becoming empty.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    if (dir.size() > 1023)
        dir.resize(1023);
    dir_resolved = dir;
    // Asked of the final path, since a folder taken straight from the setting has not been
    // searched yet.
    dir_has_exe = holds_exe(dir);
    os_setenv("KX5_DATA", dir.c_str());
}

bool is_folder(const char* path)
{
    return os_path_kind(path) == OS_FOLDER;
}

// Why a data folder gives no KX5.EXE, in the player's words.
std::string folder_problem(const std::string& dir)
{
    int kind = os_path_kind(dir.c_str());
    if (kind == OS_NOTHING)
        return "there is no such folder";
    // errno must be read before another call can change it.
    if (kind < 0)
        return std::string("it cannot be reached: ") + strerror(errno);
    if (kind != OS_FOLDER)
        return "this is a file, not a folder";
    os_dir* d = os_dir_open(dir.c_str());
    if (!d)
        return std::string("the folder cannot be read: ") + strerror(errno);
    os_dir_close(d);
    return "the folder holds no KX5.EXE";
}

// SDL's "dummy" and "offscreen" drivers show nothing on a screen, so a message box there would
// never be seen. No driver named counts as available.
bool video_available()
{
    const char* drv = getenv("SDL_VIDEODRIVER");
    return !(drv && (strcmp(drv, "dummy") == 0 || strcmp(drv, "offscreen") == 0));
}

} // namespace

// load_failure is set ahead of the checks it describes, so a bare return -1 already carries its
// reason; success clears it. A failure among the sections leaves the earlier ones in guest memory,
// but no imports recorded.
int rt_load_image(const uint8_t* data, size_t size, const char* path)
{
    forget_imports();
    const char* not_windows = "it is not a Windows program: copy KX5.EXE from the game's CD again";
    const char* cut_short = "it is damaged, shorter than its own headers say: copy KX5.EXE from the game's CD again";
    const char* other_version = "it is not the version of KX5.EXE this port reads, the one on the game's PC CD";
    load_failure = not_windows;
    pe_headers h;
    int got = pe_read_headers(&h, data, size);
    if (got == PE_NOT_PE)
        return -1;
    load_failure = cut_short;
    if (got != PE_OK || uint64_t(size) < h.nt + PE_FULL_HEADERS)
        return -1;
    if (h.image_base != GUEST_IMAGE_BASE) {
        fprintf(stderr, "kx5: %s is not the KX5.EXE this port reads\n", path);
        load_failure = other_version;
        return -1;
    }
    // The section table itself must lie within the file.
    if (h.table_end > size)
        return -1;

    g_write(GUEST_IMAGE_BASE, data, std::min<size_t>(size, 4096));
    uint64_t committed = GUEST_IMAGE_BASE + 0x1000;
    for (uint32_t i = 0; i < h.nsections; i++) {
        pe_section_header sh;
        if (pe_section_at(&h, i, &sh) != PE_OK)
            return -1;
        // Widened to 64 bits so that the sums below cannot wrap and slip under the IMAGE_END test.
        uint64_t vsize = sh.virtual_size, va = sh.rva, raw_size = sh.raw_size, raw_ptr = sh.raw_offset;
        // Either size may be the larger: raw bytes are padded to the file's alignment, and zero
        // data takes room only in memory. Sizes 0x1234 and 0x1400 give an end of va + 0x1400.
        uint64_t end = GUEST_IMAGE_BASE + va + std::max(vsize, raw_size);
        if (end > IMAGE_END) {
            load_failure = other_version;
            return -1;
        }
        // Only the part above the highest end so far is committed. From base + 0x1000, a section
        // ending at base + 0x5000 commits 0x4000 bytes, and a later one ending at base + 0x3000
        // commits none.
        if (end > committed) {
            if (commit(uint32_t(committed), end - committed) != 0) {
                load_failure = "there is not enough memory for the game's image";
                return -1;
            }
            committed = end;
        }
        // A raw offset of zero means the section has no bytes in the file, so there is nothing to
        // copy.
        if (raw_ptr != 0) {
            if (raw_ptr + raw_size > size)
                return -1;
            g_write(uint32_t(GUEST_IMAGE_BASE + va), data + raw_ptr, size_t(raw_size));
        }
    }
    // Reads the import directory from guest memory, so the sections must be in place first.
    record_imports(h.import_rva);
    rt_file_loaded_host(GUEST_IMAGE_BASE, uint32_t(committed - GUEST_IMAGE_BASE), path);
    load_failure.clear();
    return 0;
}

int rt_init(const char* path)
{
    if (rt_mem_reserve() != 0) {
        load_failure = "the game's 64 MB of guest memory cannot be reserved";
        return -1;
    }
    commit(0, 0x10000);
    commit(GUEST_FAKE_BASE, GUEST_SIZE - GUEST_FAKE_BASE);

    FILE* f = fopen(path, "rb");
    if (!f) {
        // Saved at once, because fprintf may change errno before the cause is examined.
        int err = errno;
        fprintf(stderr, "kx5: cannot open %s\n", path);
        if (err == ENOENT || err == ENOTDIR)
            load_failure = "there is no such file or folder: give the folder with the game's files, or its "
                           "KX5.EXE, on the command line";
        else
            load_failure = std::string("it cannot be opened (") + strerror(err) + ")";
        return -1;
    }
    fclose(f);
    std::vector<uint8_t> bytes;
    if (!read_file(path, bytes)) {
        load_failure = std::string("it cannot be read (") + strerror(errno) + ")";
        return -1;
    }
    if (rt_load_image(bytes.data(), bytes.size(), path) != 0)
        return -1;
    image_path = path;
    // clear() alone would keep the buffer's capacity; the file's bytes are no longer needed once
    // they are in guest memory.
    bytes.clear();
    bytes.shrink_to_fit();

    char sine[1024];
    const char* slash = strrchr(path, '/');
    // Counts the slash: "/g/KX5.EXE" gives 3 and so "/g/SINTAB.DAT"; a path without a slash gives
    // 0 and plain "SINTAB.DAT".
    size_t folder = slash ? size_t(slash - path + 1) : 0;
    // The limit of 1000 leaves room for the 10 letters of the name and the terminator within 1024
    // bytes.
    snprintf(sine, sizeof sine, "%.*sSINTAB.DAT", int(std::min<size_t>(folder, 1000)), path);
    if (load_tables && load_tables(sine, path) != 0) {
        fprintf(stderr, "kx5: cannot load %s\n", sine);
        load_failure = "the game's tables in SINTAB.DAT beside it or in KX5.EXE itself cannot be read (above): "
                       "copy both from the game's CD again";
        return -1;
    }
    return 0;
}

// Steps run in the order they were registered, not in reverse, so a step that relies on another
// having finished must register after it.
void rt_shutdown()
{
    for (int i = 0; i < nshutdowns; i++)
        shutdowns[i]();
    rt_mem_release();
    image_path.clear();
}

// The pointer holds until the next rt_init, rt_shutdown or rt_imports_clear changes the path.
const char* rt_image_path()
{
    return image_path.c_str();
}

namespace {

// A full list ends the program with code 3 rather than dropping a step silently. Returning the new
// count lets the initialiser of a static variable make the registration.
int add_step(rt_startup_fn* steps, int& count, rt_startup_fn fn, const char* what)
{
    if (count >= MAX_STARTUPS) {
        fprintf(stderr, "kx5: more than %d %s\n", MAX_STARTUPS, what);
        exit(3);
    }
    steps[count++] = fn;
    return count;
}

} // namespace

int rt_register_startup(rt_startup_fn fn)
{
    return add_step(startups, nstartups, fn, "start-up steps");
}

int rt_register_shutdown(rt_startup_fn fn)
{
    return add_step(shutdowns, nshutdowns, fn, "shut-down steps");
}

int rt_register_keep(rt_startup_fn fn)
{
    return add_step(keeps, nkeeps, fn, "steps that save kept files");
}

void rt_stop_on_signal(int code, const char* signal)
{
    for (int i = 0; i < nkeeps; i++)
        keeps[i]();
    fprintf(stderr, "pellvane: %s: the game has not closed; its registry is saved and the program stops\n",
            signal);
    // _Exit does not flush the streams, so buffered output would be lost without these two calls.
    fflush(stdout);
    fflush(stderr);
    // Not exit(): the game's threads still run, and the static objects they use must stay.
    std::_Exit(code);
}

void rt_watch_signals()
{
    os_signals_watch(rt_stop_on_signal, SIGNAL_GRACE_MS);
}

void rt_startup()
{
    for (int i = 0; i < nstartups; i++)
        startups[i]();
}

// Takes the full name or the part after '!', letter case included; 0 means no such import.
uint32_t rt_import_slot(const char* text)
{
    const import_index& ix = index();
    const auto it = ix.slot_by_name.find(text);
    return it == ix.slot_by_name.end() ? 0 : it->second;
}

// The name lies in the import table, so the pointer must not be kept across another load. An
// unknown slot gives null.
const char* rt_import_name(uint32_t slot)
{
    const import_index& ix = index();
    const auto it = ix.name_by_slot.find(slot);
    return it == ix.name_by_slot.end() ? nullptr : it->second;
}

void rt_imports_clear()
{
    forget_imports();
    image_path.clear();
}

int rt_import_count()
{
    return nimports;
}

const rt_import* rt_import_at(int i)
{
    return i >= 0 && i < nimports ? &imports[i] : nullptr;
}

// Copies the table out of guest memory first, then calls the routines. The table ends at the first
// routine address out of range or after MAX_INITS entries.
void rt_run_initialisers()
{
    struct entry {
        uint8_t priority;
        uint32_t routine;
    } table[MAX_INITS];
    int n = 0;
    for (; n < MAX_INITS; n++) {
        // Entries are 6 bytes, with the priority at byte 1 and the routine's address at byte 2.
        // Entry 2 starts at 0x4ea608, so its address is read from 0x4ea60a, which is not aligned.
        uint32_t at = GAME_INIT_TABLE + 6 * n;
        uint32_t routine = g_rd32(at + 2);
        if (routine < INIT_LO || routine > INIT_HI)
            break;
        table[n] = {g_rd8(at + 1), routine};
    }
    // One pass for each priority, lowest first, keeps table order among equals: priorities 2, 0, 2
    // run entries 1, 0, 2.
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

// The pointer holds until data_dir_reset, after which the next call resolves the folder afresh.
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

// Picks one of three texts: a folder from the command line, a folder from the settings, or none
// found anywhere. The command line is tested first, as its folder may also differ from dir_prog.
void data_dir_explain()
{
    resolve_data_dir();
    char msg[4096];
    if (dir_given)
        snprintf(msg, sizeof msg,
                 "Pellvane can't find KX5.EXE in the folder given on the command line:\n\n    %s\n    (%s)\n\n"
                 "Copy everything on the game's CD (KX5.EXE, SINTAB.DAT and the folders CARSDB, LEVELDB, MOVIES, "
                 "SHELLDB1 and the rest) into it, or give the folder that holds them:\n\n"
                 "    %s /path/to/the/game/folder",
                 dir_resolved.c_str(), folder_problem(dir_resolved).c_str(), command_name.c_str());
    else if (dir_resolved != dir_prog)
        snprintf(msg, sizeof msg,
                 "Pellvane can't find KX5.EXE in the folder your settings point at:\n\n    %s\n    (%s)\n\n"
                 "Fix paths.data in\n    %s\n(or leave it empty), or set KX5_DATA.",
                 dir_resolved.c_str(), folder_problem(dir_resolved).c_str(), settings_file());
    else
        // The folder beside the program is searched too, but in a build tree
        // it is no place for the game's files, so it is not offered.
        snprintf(msg, sizeof msg,
                 "Pellvane needs the files from your Vorrhal 2 PC CD.\n\n"
                 "Copy everything on the CD (KX5.EXE, SINTAB.DAT and the folders CARSDB, LEVELDB, MOVIES, "
                 "SHELLDB1 and the rest) into a folder and start Pellvane with that folder:\n\n"
                 "    %s /path/to/the/game/folder\n\n"
                 "or copy them into this folder, where Pellvane finds them without being told:\n\n    %s\n\n"
                 "For the music, put a .cue / .bin image of the CD in the same folder.\n"
                 "Another folder: set paths.data in\n    %s",
                 command_name.c_str(), dir_settings.c_str(), settings_file());
    fprintf(stderr, "pellvane: %s\n", msg);
    // The text goes to stderr in any case; the box needs KX5_KEYS unset, a visible display and a
    // hook set by rt_set_message_box.
    if (!getenv("KX5_KEYS") && video_available() && message_box)
        message_box("Pellvane: game files needed", msg);
}

void rt_set_table_loader(rt_tables_fn fn)
{
    load_tables = fn;
}

void rt_set_message_box(rt_message_box_fn fn)
{
    message_box = fn;
}

int pellvane_main(int argc, char** argv)
{
    if (argc >= 1 && argv[0] && *argv[0])
        command_name = argv[0];
    // A folder on the command line is the data folder, as paths.data names one.
    if (argc >= 2 && is_folder(argv[1])) {
        // Must come before the first question about the data folder, which is resolved only once.
        os_setenv("KX5_DATA", argv[1]);
        dir_given = true;
    }
    // Holds the longest data folder: 1023 bytes, 8 for "/KX5.EXE" and the terminator make 1032.
    char exe[1100];
    const char* image;
    if (argc >= 2 && !dir_given) {
        w32_host_path("KX5.EXE", exe, sizeof exe);
        // An argument that is not a folder is taken as the executable's own path; if nothing is
        // there, rt_init reports it.
        image = argv[1];
    } else if (data_dir_found()) {
        image = w32_host_path("KX5.EXE", exe, sizeof exe);
    } else {
        data_dir_explain();
        return 1;
    }
    if (rt_init(image) != 0) {
        fprintf(stderr, "kx5: cannot load %s\n", image);
        if (!load_failure.empty())
            fprintf(stderr, "pellvane: %s: %s.\n", image, load_failure.c_str());
        return 1;
    }
    rt_startup();
    rt_bind_all();
    // Needs the bindings made just before, since they decide which runtime initialisers are
    // called.
    rt_run_initialisers();
    uint32_t cmdline = rt_frame_push(16);
    // WinMain's four arguments: the image base as the instance, no previous instance, the command
    // line as a guest address, and 1 to show the window normally.
    const uint32_t result = game_call(gf::game_main, GUEST_IMAGE_BASE, 0, cmdline, 1);
    rt_shutdown();
    return os_exit_code(int(result));
}
