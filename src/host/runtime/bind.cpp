#include "host/runtime/bind.h"

#include "host/runtime/game_files.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#ifdef PELLVANE_CALL_COVERAGE
#include "host/os/os_file.h"

#include <set>
#include <string>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int MAX_TABLES = 1024;
constexpr int MAX_ARITIES = 2048;
constexpr int CHAIN = 64;
// The high half of an address picks a leaf, the low half its entry; leaf 0 stays
// empty for every range without bindings, so any address takes two reads.
constexpr int LEAF_BITS = 16;
constexpr uint32_t LEAF_MASK = (1u << LEAF_BITS) - 1;
constexpr size_t LEAF_SIZE = size_t(1) << LEAF_BITS;
constexpr size_t MAX_BINDINGS = 0xffff; // an entry is 16 bits, 0 for none

struct area_table {
    rt_table_fn fn;
    const char* name;
    const char* file;
};

struct arity_record {
    uint32_t address;
    int count;
};

// Registration runs in static constructors, so the table list is a plain
// array that needs no construction of its own.
area_table tables[MAX_TABLES];
int ntables;

// In address order after a build; bindings made since follow unmerged.
std::vector<rt_binding> binds;
std::vector<arity_record> arities;
std::vector<arity_record> short_calls; // each a count the game calls a function with
std::vector<rt_binding> displaced;
uint16_t leaf_of[size_t(1) << (32 - LEAF_BITS)];
std::vector<uint16_t> leaves; // per entry: 1 + the index in binds, 0 for none
bool built;
// The source file of the table that rt_bind_all runs now, for its bindings.
const char* table_file;
int trace;
int arity_mode; // KX5_ARITY: 0 unset, 1 report, 2 stop
// The frame-state mirror as registered, its guest words checked to lie inside
// the block so the copy before every call needs no bounds test.
rt_frame_mirror mirror;
bool mirrored;

thread_local int depth;
thread_local uint32_t chain[CHAIN];

#ifdef PELLVANE_CALL_COVERAGE
// The call coverage of the test build: with PELLVANE_CALL_COVERAGE naming a
// folder, every binding that a call reaches is appended to calls.txt there as
// "address<TAB>name", once per process, when it ends.
// One flag per entry of binds while the look-up stands.
std::string coverage_file;
std::vector<uint8_t> reached;
std::set<std::pair<uint32_t, std::string>> gathered;

// The flags go with the look-up they index; what they found is kept.
void coverage_gather()
{
    reached.assign(reached.size(), 0);
}

// Read before main, so that a test that scrubs the environment later still records.
const std::string coverage_dir = getenv("PELLVANE_CALL_COVERAGE") ? getenv("PELLVANE_CALL_COVERAGE") : "";

void coverage_start()
{
    static bool read;
    if (!read) {
        read = true;
        if (!coverage_dir.empty())
            coverage_file = coverage_dir + "/calls.txt";
        if (!coverage_file.empty())
            atexit(rt_coverage_flush);
    }
}

// The product's own bindings, those the registered tables make, go to
// bound.txt beside it: the report's whole of what could be reached.
void coverage_bound()
{
    static std::vector<std::pair<uint32_t, std::string>> written;
    if (coverage_file.empty())
        return;
    std::string text;
    for (const rt_binding& b : binds) {
        std::pair<uint32_t, std::string> entry{b.address, b.name ? b.name : ""};
        auto at = std::lower_bound(written.begin(), written.end(), entry);
        if (at != written.end() && *at == entry)
            continue;
        written.insert(at, entry);
        char line[32];
        snprintf(line, sizeof line, "%08x\t", b.address);
        text += line + entry.second + "\n";
    }
    std::string path = coverage_file.substr(0, coverage_file.size() - strlen("calls.txt")) + "bound.txt";
    int fd = text.empty() ? -1 : os_open(path.c_str(), OS_WRITE | OS_APPEND | OS_CREATE);
    if (fd >= 0) {
        os_write(fd, text.data(), text.size());
        os_close(fd);
    }
}

// The name is copied at the first call, while its binding is in force: a
// table's names need not outlive its bindings.
inline void coverage_mark(const rt_binding* b)
{
    if (reached.empty())
        return;
    uint8_t& seen = reached[size_t(b - binds.data())];
    if (!seen) {
        seen = 1;
        gathered.insert({b->address, b->name ? b->name : ""});
    }
}
#else
inline void coverage_gather() {}
inline void coverage_start() {}
inline void coverage_bound() {}
inline void coverage_mark(const rt_binding*) {}
#endif

bool by_address(const rt_binding& x, const rt_binding& y)
{
    return x.address < y.address;
}

void add(uint32_t address, rt_host_fn fn, const char* name, int weak, int arity)
{
    if (binds.capacity() == 0)
        binds.reserve(1024);
    binds.push_back({address, fn, name, weak, arity, 0, table_file, 0});
    built = false;
}

void merge()
{
    std::stable_sort(binds.begin(), binds.end(), by_address);
    size_t out = 0;
    for (size_t i = 0; i < binds.size(); i++) {
        if (out > 0 && binds[out - 1].address == binds[i].address) {
            rt_binding& kept = binds[out - 1];
            if (binds[i].weak) {
                displaced.push_back(binds[i]);
                continue;
            }
            if (!kept.weak) {
                fprintf(stderr, "kx5: 0x%08x bound twice (%s, %s)\n", kept.address, kept.name ? kept.name : "",
                        binds[i].name ? binds[i].name : "");
                exit(3);
            }
            displaced.push_back(kept);
            kept = binds[i];
            continue;
        }
        binds[out++] = binds[i];
    }
    binds.resize(out);
    for (const arity_record& r : arities) {
        rt_binding key{};
        key.address = r.address;
        auto it = std::lower_bound(binds.begin(), binds.end(), key, by_address);
        if (it != binds.end() && it->address == r.address)
            it->arity = r.count;
    }
    const auto allow_short = [](uint32_t address, int count) {
        rt_binding key{};
        key.address = address;
        auto it = std::lower_bound(binds.begin(), binds.end(), key, by_address);
        if (it != binds.end() && it->address == address && count >= 0 && count < it->arity && count < 32)
            it->declared_short |= 1u << count;
    };
    int n = 0;
    const game_fn_record* declared = game_fn_records(&n);
    for (int k = 0; k < n; k++)
        for (int c = 0; c < declared[k].count_n; c++)
            allow_short(declared[k].address, declared[k].counts[c]);
    for (const arity_record& r : short_calls)
        allow_short(r.address, r.count);
}

// Merges what was bound since the last build and makes the look-up anew.
void build()
{
    coverage_gather();
    merge();
    if (binds.size() > MAX_BINDINGS) {
        fprintf(stderr, "kx5: more than %zu bindings\n", MAX_BINDINGS);
        exit(3);
    }
    std::fill(std::begin(leaf_of), std::end(leaf_of), uint16_t(0));
    leaves.assign(LEAF_SIZE, 0);
    for (size_t i = 0; i < binds.size(); i++) {
        uint16_t& leaf = leaf_of[binds[i].address >> LEAF_BITS];
        if (leaf == 0) {
            leaf = uint16_t(leaves.size() >> LEAF_BITS);
            leaves.resize(leaves.size() + LEAF_SIZE, 0);
        }
        leaves[size_t(leaf) << LEAF_BITS | (binds[i].address & LEAF_MASK)] = uint16_t(i + 1);
    }
    const char* t = getenv("KX5_TRACE");
    trace = t && t[0] == '1';
    const char* a = getenv("KX5_ARITY");
    arity_mode = !a ? 0 : strcmp(a, "stop") == 0 ? 2 : 1;
    coverage_start();
#ifdef PELLVANE_CALL_COVERAGE
    reached.assign(coverage_file.empty() ? 0 : binds.size(), 0);
#endif
    built = true;
}

inline rt_binding* lookup(uint32_t address)
{
    if (!built) [[unlikely]]
        build();
    const uint16_t i = leaves[size_t(leaf_of[address >> LEAF_BITS]) << LEAF_BITS | (address & LEAF_MASK)];
    return i ? &binds[i - 1] : nullptr;
}

const char* name_or(uint32_t address, const char* none)
{
    rt_binding* b = lookup(address);
    return b && b->name ? b->name : none;
}

bool is_recorded_import(uint32_t slot)
{
    return rt_import_name(slot) != nullptr;
}

// A source path from its src/ or tests/ folder on, however the build named it
// (absolute, or relative to the build folder).
const char* from_source_folder(const char* path)
{
    const char* from = path;
    for (const char* p = path; *p; p++)
        if ((p == path || p[-1] == '/') && (strncmp(p, "src/", 4) == 0 || strncmp(p, "tests/", 6) == 0))
            from = p;
    return from;
}

void trace_line(uint32_t address, const rt_binding* b, const uint32_t* words, int count)
{
    fprintf(stderr, "%*s0x%08x %s(", std::min(depth, 40), "", address, b && b->name ? b->name : "?");
    for (int i = 0; i < count; i++)
        fprintf(stderr, i ? ", %x" : "%x", words[i]);
    fprintf(stderr, ")\n");
}

// An address without a binding: the game's jump through an import slot goes
// on to the slot's binding; anything else stops the program.
[[gnu::noinline, gnu::cold]] rt_binding* unbound(uint32_t* address, const uint32_t* words, int count)
{
    const uint32_t at = *address;
    if (at >= 0x410000 && at <= 0x4dffff && rt_base && g_rd8(at) == 0xff && g_rd8(at + 1) == 0x25) {
        uint32_t slot = g_rd32(at + 2);
        if (is_recorded_import(slot)) {
            *address = slot;
            rt_binding* b = lookup(slot);
            if (trace)
                trace_line(slot, b, words, count);
            if (b)
                return b;
        }
    }
    rt_stop("no binding for", *address);
}

[[gnu::noinline, gnu::cold]] void report_arity(rt_binding* b, uint32_t address, int count)
{
    b->reported = 1;
    uint32_t caller = depth > 0 ? chain[(depth - 1) % CHAIN] : 0;
    fprintf(stderr, "kx5: arity: 0x%08x %s takes %d arguments, called with %d from 0x%08x %s\n", address,
            b->name ? b->name : "", b->arity, count, caller, depth > 0 ? name_or(caller, "") : "");
    if (arity_mode == 2)
        rt_stop("arity", address);
}

} // namespace

void rt_bind(uint32_t address, rt_host_fn fn, const char* name)
{
    add(address, fn, name, 0, -1);
}

void rt_bind(uint32_t address, rt_host_fn fn, const char* name, int arity)
{
    add(address, fn, name, 0, arity);
}

void rt_bind_weak(uint32_t address, rt_host_fn fn, const char* name)
{
    add(address, fn, name, 1, -1);
}

void rt_bind_import(const char* text, rt_host_fn fn)
{
    uint32_t slot = rt_import_slot(text);
    if (slot)
        add(slot, fn, text, 0, -1);
}

int rt_set_arity(uint32_t address, int count)
{
    if (arities.size() < size_t(MAX_ARITIES)) {
        arities.push_back({address, count});
        built = false;
    }
    return int(arities.size());
}

void rt_set_short_call(uint32_t address, int count)
{
    short_calls.push_back({address, count});
    built = false;
}

int rt_bind_count()
{
    if (!built)
        build();
    return int(binds.size());
}

const char* rt_name(uint32_t address)
{
    return name_or(address, nullptr);
}

int rt_is_bound(uint32_t address)
{
    return lookup(address) != nullptr;
}

rt_host_fn rt_fn(uint32_t address)
{
    rt_binding* b = lookup(address);
    return b ? b->fn : nullptr;
}

rt_host_fn rt_replace(uint32_t address, rt_host_fn fn)
{
    rt_binding* b = lookup(address);
    if (!b)
        return nullptr;
    const rt_host_fn old = b->fn;
    b->fn = fn;
    return old;
}

void rt_list_binds(FILE* stream)
{
    if (!built)
        build();
    for (const rt_binding& b : binds) {
        if (b.file)
            fprintf(stream, "%s\t", from_source_folder(b.file));
        fprintf(stream, "%08x\t%s\n", b.address, b.name ? b.name : "");
    }
}

const rt_binding* rt_bindings()
{
    if (!built)
        build();
    return binds.data();
}

int rt_bind_shadowed(FILE* stream)
{
    if (!built)
        build();
    for (const rt_binding& b : displaced)
        if (stream)
            fprintf(stream, "%08x\t%s\n", b.address, b.name ? b.name : "");
    return int(displaced.size());
}

uint64_t rt_call(uint32_t address, const uint32_t* words, int count)
{
    rt_binding* b = lookup(address);
    if (trace) [[unlikely]]
        trace_line(address, b, words, count);
    if (!b) [[unlikely]]
        b = unbound(&address, words, count);
    coverage_mark(b);
    if (count < b->arity && !b->reported && arity_mode &&
        !(count < 32 && (b->declared_short >> count & 1))) [[unlikely]]
        report_arity(b, address, count);
    if (mirrored && rt_base) {
        memcpy(mirror.ticks, rt_base + mirror.ticks_at, 2);
        memcpy(mirror.fps, rt_base + mirror.fps_at, 4);
    }
    rt_host_fn fn = b->fn;
    chain[unsigned(depth) % CHAIN] = address;
    depth++;
    uint64_t r = fn(words, count);
    depth--;
    return r;
}

void rt_check_words(uint32_t address, int count)
{
#ifdef PELLVANE_CALL_CHECK
    const rt_binding* b = lookup(address);
    if (b && b->arity >= 0 && count < b->arity) [[unlikely]] {
        const uint32_t caller = depth > 0 ? chain[(depth - 1) % CHAIN] : 0;
        fprintf(stderr, "kx5: words: 0x%08x %s takes %d words, called with %d from 0x%08x %s\n", address,
                b->name ? b->name : "", b->arity, count, caller, depth > 0 ? name_or(caller, "") : "");
        rt_stop("too few words for", address);
    }
#else
    (void)address;
    (void)count;
#endif
}

uint64_t rt_call_cb(void*, uint32_t address, const uint32_t* words, int count)
{
    return rt_call(address, words, count);
}

uint64_t rt_call_n_cb(void*, uint32_t address, int count, const uint32_t* words)
{
    return rt_call(address, words, count);
}

const char* rt_running_name()
{
    if (depth <= 0)
        return "host code";
    return name_or(chain[unsigned(depth - 1) % CHAIN], "an unnamed binding");
}

int rt_call_depth()
{
    return depth;
}

void rt_set_call_depth(int value)
{
    depth = value;
}

void rt_set_frame_mirror(const rt_frame_mirror* m)
{
    mirrored = m && m->ticks_at <= GUEST_SIZE - 2 && m->fps_at <= GUEST_SIZE - 4;
    if (mirrored)
        mirror = *m;
}

rt_callbacks rt_callbacks_for(uint32_t frame)
{
    return rt_callbacks{rt_mem_cb, rt_call_cb, nullptr, frame};
}

void rt_stop(const char* what, uint32_t value)
{
    // A stop in the middle of reading a game file is the file's fault as far
    // as the player can tell: its name comes first, the details after.
    const bool file = rt_file_cannot_go_on();
    const char* import = rt_import_name(value);
    fprintf(stderr, "kx5: stop: %s 0x%08x%s%s\n", what, value, import ? " " : "", import ? import : "");
    for (int j = depth - 1, n = 0; j >= 0 && n < CHAIN; j--, n++) {
        uint32_t a = chain[j % CHAIN];
        fprintf(stderr, "  called from 0x%08x %s\n", a, name_or(a, ""));
    }
    fflush(stderr);
    const int code = file ? 1 : 4;
    if (rt_on_game_thread()) {
        // The main thread goes on calling into the bindings meanwhile: exit()
        // would run the static destructors under it (a crash in place of this
        // stop's code), so the process ends at once, its call record saved.
        rt_coverage_flush();
        fflush(nullptr);
        std::_Exit(code);
    }
    exit(code);
}

int rt_register_area(rt_table_fn table, const char* name, const char* file)
{
    if (ntables >= MAX_TABLES) {
        fprintf(stderr, "kx5: more than %d binding tables (%s)\n", MAX_TABLES, name);
        exit(3);
    }
    tables[ntables++] = {table, name, file};
    return ntables;
}

void rt_bind_all()
{
    for (int i = 0; i < ntables; i++) {
        table_file = tables[i].file;
        tables[i].fn();
    }
    table_file = nullptr;
    if (!built)
        build();
    coverage_bound();
    if (getenv("KX5_LIST_BINDS"))
        rt_list_binds(stdout);
    if (getenv("KX5_BINDS"))
        fprintf(stderr, "kx5: %d binding tables, %d bindings\n", ntables, rt_bind_count());
}

int rt_table_count()
{
    return ntables;
}

const char* rt_table_name(int i)
{
    return i >= 0 && i < ntables ? tables[i].name : nullptr;
}

void rt_coverage_flush()
{
#ifdef PELLVANE_CALL_COVERAGE
    coverage_gather();
    if (coverage_file.empty() || gathered.empty())
        return;
    std::string text;
    for (const auto& [address, name] : gathered) {
        char line[32];
        snprintf(line, sizeof line, "%08x\t", address);
        text += line + name + "\n";
    }
    gathered.clear();
    // One write of the whole text: processes of the suite append side by side.
    int fd = os_open(coverage_file.c_str(), OS_WRITE | OS_APPEND | OS_CREATE);
    if (fd >= 0) {
        os_write(fd, text.data(), text.size());
        os_close(fd);
    }
#endif
}

void rt_binds_clear()
{
    coverage_gather();
    binds.clear();
    arities.clear();
    short_calls.clear();
    displaced.clear();
    built = false;
    depth = 0;
}
