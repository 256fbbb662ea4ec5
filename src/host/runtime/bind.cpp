#include "host/runtime/bind.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int MAX_TABLES = 1024;
constexpr int MAX_ARITIES = 2048;
constexpr int CHAIN = 64;

struct area_table {
    rt_table_fn fn;
    const char* name;
};

struct arity_record {
    uint32_t address;
    int count;
};

// Registration runs in static constructors, so the table list is a plain
// array that needs no construction of its own.
area_table tables[MAX_TABLES];
int ntables;

std::vector<rt_binding>& binds()
{
    static std::vector<rt_binding> b;
    return b;
}
std::vector<arity_record>& arities()
{
    static std::vector<arity_record> a;
    return a;
}
bool sorted;
int trace = -1;
rt_frame_sync_fn frame_sync;

thread_local int depth;
thread_local uint32_t chain[CHAIN];

void add(uint32_t address, rt_host_fn fn, const char* name, int weak)
{
    auto& b = binds();
    if (b.capacity() == 0)
        b.reserve(1024);
    b.push_back({address, fn, name, weak, -1, 0});
    sorted = false;
}

void merge()
{
    auto& b = binds();
    std::stable_sort(b.begin(), b.end(),
                     [](const rt_binding& x, const rt_binding& y) { return x.address < y.address; });
    size_t out = 0;
    for (size_t i = 0; i < b.size(); i++) {
        if (out > 0 && b[out - 1].address == b[i].address) {
            rt_binding& kept = b[out - 1];
            if (b[i].weak)
                continue;
            if (!kept.weak) {
                fprintf(stderr, "kx5: 0x%08x bound twice (%s, %s)\n", kept.address,
                        kept.name ? kept.name : "", b[i].name ? b[i].name : "");
                exit(3);
            }
            kept = b[i];
            continue;
        }
        b[out++] = b[i];
    }
    b.resize(out);
    for (const arity_record& r : arities()) {
        auto it = std::lower_bound(b.begin(), b.end(), r.address,
                                   [](const rt_binding& x, uint32_t a) { return x.address < a; });
        if (it != b.end() && it->address == r.address)
            it->arity = r.count;
    }
    sorted = true;
}

rt_binding* lookup(uint32_t address)
{
    if (!sorted)
        merge();
    auto& b = binds();
    auto it = std::lower_bound(b.begin(), b.end(), address,
                               [](const rt_binding& x, uint32_t a) { return x.address < a; });
    return it != b.end() && it->address == address ? &*it : nullptr;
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

void trace_line(uint32_t address, const rt_binding* b, const uint32_t* words, int count)
{
    fprintf(stderr, "%*s0x%08x %s(", std::min(depth, 40), "", address, b && b->name ? b->name : "?");
    for (int i = 0; i < count; i++)
        fprintf(stderr, i ? ", %x" : "%x", words[i]);
    fprintf(stderr, ")\n");
}

} // namespace

void rt_bind(uint32_t address, rt_host_fn fn, const char* name)
{
    add(address, fn, name, 0);
}

void rt_bind_weak(uint32_t address, rt_host_fn fn, const char* name)
{
    add(address, fn, name, 1);
}

void rt_bind_import(const char* text, rt_host_fn fn)
{
    uint32_t slot = rt_import_slot(text);
    if (slot)
        add(slot, fn, text, 0);
}

int rt_set_arity(uint32_t address, int count)
{
    auto& a = arities();
    if (a.size() < size_t(MAX_ARITIES)) {
        a.push_back({address, count});
        sorted = false;
    }
    return int(a.size());
}

int rt_bind_count()
{
    return int(binds().size());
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

void rt_list_binds(FILE* stream)
{
    if (!sorted)
        merge();
    for (const rt_binding& b : binds())
        fprintf(stream, "%08x\t%s\n", b.address, b.name ? b.name : "");
}

uint64_t rt_call(uint32_t address, const uint32_t* words, int count)
{
    if (trace < 0) {
        const char* t = getenv("KX5_TRACE");
        trace = t && t[0] == '1';
    }
    rt_binding* b = lookup(address);
    if (trace)
        trace_line(address, b, words, count);
    if (!b && address >= 0x410000 && address <= 0x4dffff && rt_base && g_rd8(address) == 0xff &&
        g_rd8(address + 1) == 0x25) {
        // The game's jump through an import slot: follow it to the slot's binding.
        uint32_t slot = g_rd32(address + 2);
        if (is_recorded_import(slot)) {
            address = slot;
            b = lookup(address);
            if (trace)
                trace_line(address, b, words, count);
        }
    }
    if (!b)
        rt_stop("no binding for", address);
    if (count < b->arity && !b->reported && getenv("KX5_ARITY")) {
        b->reported = 1;
        uint32_t caller = depth > 0 ? chain[(depth - 1) % CHAIN] : 0;
        fprintf(stderr, "kx5: arity: 0x%08x %s takes %d arguments, called with %d from 0x%08x %s\n", address,
                b->name ? b->name : "", b->arity, count, caller, depth > 0 ? name_or(caller, "") : "");
        if (strcmp(getenv("KX5_ARITY"), "stop") == 0)
            rt_stop("arity", address);
    }
    if (rt_base && frame_sync)
        frame_sync();
    rt_host_fn fn = b->fn;
    chain[depth % CHAIN] = address;
    depth++;
    uint64_t r = fn(words, count);
    depth--;
    return r;
}

uint64_t rt_call_cb(void*, uint32_t address, const uint32_t* words, int count)
{
    return rt_call(address, words, count);
}

uint64_t rt_call_n_cb(void*, uint32_t address, int count, const uint32_t* words)
{
    return rt_call(address, words, count);
}

int rt_call_depth()
{
    return depth;
}

void rt_set_call_depth(int value)
{
    depth = value;
}

void rt_set_frame_sync(rt_frame_sync_fn fn)
{
    frame_sync = fn;
}

rt_callbacks rt_callbacks_for(uint32_t frame)
{
    return rt_callbacks{rt_mem_cb, rt_call_cb, nullptr, frame};
}

void rt_stop(const char* what, uint32_t value)
{
    const char* import = rt_import_name(value);
    fprintf(stderr, "kx5: stop: %s 0x%08x%s%s\n", what, value, import ? " " : "", import ? import : "");
    for (int j = depth - 1, n = 0; j >= 0 && n < CHAIN; j--, n++) {
        uint32_t a = chain[j % CHAIN];
        fprintf(stderr, "  called from 0x%08x %s\n", a, name_or(a, ""));
    }
    fflush(stderr);
    exit(4);
}

int rt_register_area(rt_table_fn table, const char* name)
{
    if (ntables >= MAX_TABLES) {
        fprintf(stderr, "kx5: more than %d binding tables (%s)\n", MAX_TABLES, name);
        exit(3);
    }
    tables[ntables++] = {table, name};
    return ntables;
}

void rt_bind_all()
{
    for (int i = 0; i < ntables; i++)
        tables[i].fn();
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

void rt_binds_clear()
{
    binds().clear();
    arities().clear();
    sorted = false;
    trace = -1;
    depth = 0;
}
