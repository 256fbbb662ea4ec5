/*
 * Stands in for the parts of the game's C runtime that touch the host, each routine taking
 * argument words and working on guest memory. Heap blocks and regions lie in the guest, while
 * their free runs are kept in host vectors: growing a heap registers a region, allocation cuts
 * from its runs, and freeing merges back into them. The quit point pairs a guest jump buffer with
 * a host context, which must be offered before the game's setjmp and stay alive until the long
 * jump. The table at the end ties each routine to its game address.
 */
#include "host/gamelib/watcom_crt.h"

#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_memory.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// Filled in the order the heaps are grown; the first nheaps entries are live, and an entry is not
// given back before crt_reset.
crt_heap heaps[CRT_MAX_HEAPS];
int nheaps;

// Overwritten by each c_new, a failed one included, so a reader has to compare the returned
// address before using the other two words.
crt_new_record new_record;

// The one quit point of the program.
struct jump_state {
    // Non-zero from c_setjmp until the host context is destroyed or crt_reset runs.
    int armed;
    // Guest address of the armed buffer; a long jump is matched by this address, not by the
    // buffer's content.
    uint32_t jb_game;
    // The frame top when setjmp ran, to which a long jump restores it.
    uint32_t frame_top;
    // Kept here because the host longjmp passes just 1; crt_jump_value hands it out after landing.
    uint32_t jmp_value;
    crt_quit_host* host;    // the arming frame's context; null when none was offered
    crt_quit_host* offered; // waiting for the next setjmp
};
jump_state jump;

// Counts the terminator, so one call delivers at most 4095 characters.
constexpr size_t VFORMAT_CAP = 4096;

// The chain head lives in guest memory, so frames linked here and by the game's own code form one
// chain.
constexpr guest::ref<uint32_t> eh_head{CRT_EH_HEAD};

// A Win32 import, through the game's own import slot.
uint32_t win(const char* name, std::initializer_list<uint32_t> words)
{
    return game_call_at(rt_import_slot(name), words);
}

crt_heap* heap_by_base(uint32_t base)
{
    for (int i = 0; i < nheaps; i++)
        if (heaps[i].base == base)
            return &heaps[i];
    return nullptr;
}

// The heap a freed block belongs to: the one named when the address lies in
// its blocks, else any heap around the address.
crt_heap* heap_of(uint32_t address, uint32_t base)
{
    // The caller's base is a hint: if it is stale or wrong, the search below still finds the owner
    // by address.
    crt_heap* h = heap_by_base(base);
    if (h && address >= crt_heap_region{h->base}.first_block() && address < h->end)
        return h;
    for (int i = 0; i < nheaps; i++)
        if (heaps[i].base < address && address < heaps[i].end)
            return &heaps[i];
    return nullptr;
}

void heap_release(crt_heap* h, uint32_t block, uint32_t size)
{
    // Runs stay sorted and no two of them touch, which is why looking at the two neighbours is
    // enough. With runs 0x100 (size 0x10) and 0x120 (size 0x20), releasing 0x110 (size 0x10)
    // leaves the single run 0x100 of size 0x40.
    auto& runs = h->runs;
    auto it = std::lower_bound(runs.begin(), runs.end(), block,
                               [](const crt_run& r, uint32_t a) { return r.address < a; });
    it = runs.insert(it, crt_run{block, size});
    // The following run is absorbed first; erasing behind it leaves the iterator valid for the
    // check of the run before.
    if (it + 1 != runs.end() && it->address + it->size == (it + 1)->address) {
        it->size += (it + 1)->size;
        runs.erase(it + 1);
    }
    if (it != runs.begin() && (it - 1)->address + (it - 1)->size == it->address) {
        (it - 1)->size += it->size;
        runs.erase(it);
    }
}

} // namespace

void crt_reset()
{
    for (crt_heap& h : heaps)
        h = crt_heap{};
    nheaps = 0;
    new_record = {};
    jump = {};
}

int crt_heap_count()
{
    return nheaps;
}

const crt_heap* crt_heap_at(int i)
{
    return i >= 0 && i < nheaps ? &heaps[i] : nullptr;
}

const crt_new_record* crt_new_last()
{
    return &new_record;
}

uint32_t crt_va_next(void* state)
{
    auto* at = static_cast<uint32_t*>(state);
    uint32_t v = g_rd32(*at);
    *at += 4;
    return v;
}

crt_quit_host::~crt_quit_host()
{
    // Disarming here keeps a later long jump from entering a host frame that has already returned.
    if (jump.host == this) {
        jump.host = nullptr;
        jump.armed = 0;
    }
    if (jump.offered == this)
        jump.offered = nullptr;
}

void crt_quit_offer(crt_quit_host* host)
{
    // The depth is taken in the frame the jump will land in, before the call into the game's
    // setjmp makes it deeper.
    if (host)
        host->depth = rt_call_depth();
    jump.offered = host;
}

uint32_t crt_jump_value()
{
    return jump.jmp_value;
}

// Arms the quit point and returns 0. The second return of a setjmp does not pass through here: it
// happens in the host frame whose context was adopted. Arming again replaces the earlier buffer,
// so just the latest one can be jumped to.
uint64_t c_setjmp(const uint32_t* w, int n)
{
    uint32_t buffer = rt_arg(w, n, 0);
    if (w32_thread_id() != 1)
        rt_stop("setjmp off the main thread", buffer);
    jump.jb_game = buffer;
    jump.frame_top = rt_frame_top();
    // The offer is consumed, so one host context serves one setjmp. Without an offer the host
    // stays null and a later long jump is stopped.
    jump.host = jump.offered;
    jump.offered = nullptr;
    jump.armed = 1;
    // The guest buffer gets no registers, just a marker; what the jump needs is in the host
    // context and in jump.
    g_fill(buffer, 0, CRT_JMP_BUF_SIZE);
    g_write(buffer, "HPMJ", 4);
    return 0;
}

// Checks the target, restores the frame top and the dispatcher's depth, then leaves through the
// host context. The two restores must come first, as nothing after the host longjmp runs here.
uint64_t c_longjmp(const uint32_t* w, int n)
{
    uint32_t buffer = rt_arg(w, n, 0);
    // A setjmp that no host frame armed has nowhere to come back to.
    if (!jump.armed || buffer != jump.jb_game || !jump.host)
        rt_stop("longjmp to a buffer setjmp did not arm", buffer);
    if (w32_thread_id() != 1)
        rt_stop("longjmp off the main thread", buffer);
    uint32_t value = rt_arg(w, n, 1);
    // As in C, a jump with value 0 arrives as 1, so that it differs from the first return of
    // setjmp.
    jump.jmp_value = value ? value : 1;
    // The top is only moved up, dropping the frames entered since setjmp; a top already at or
    // above the mark stays.
    if (rt_frame_top() < jump.frame_top)
        rt_frame_set_top(jump.frame_top);
    rt_set_call_depth(jump.host->depth);
    longjmp(jump.host->env, 1);
}

// Adds a heap able to hold the requested size and links it at the end of the game's chain. Returns
// 1 on success and 0 when the table is full, the size exceeds guest memory or no range is
// available.
uint64_t c_heap_grow(const uint32_t* w, int n)
{
    if (nheaps >= CRT_MAX_HEAPS)
        return 0;
    // Computed in 64 bits so that a huge request cannot wrap to a small one. The extra 96 bytes
    // leave room for bookkeeping.
    uint64_t want = uint64_t(rt_arg(w, n, 0)) + 96;
    uint64_t size = nheaps == 0 ? CRT_HEAP_FIRST_SIZE : CRT_HEAP_LATER_SIZE;
    // Oversized requests round up to 64 KiB: for a later heap, 0x100000 becomes 0x100060 with the
    // extra and then 0x110000.
    if (want > size)
        size = (want + 0xffff) & ~uint64_t(0xffff);
    if (size > GUEST_SIZE)
        return 0;
    uint32_t base = rt_heap_grow(uint32_t(size));
    if (!base)
        return 0;
    crt_heap& h = heaps[nheaps++];
    h.base = base;
    h.end = base + uint32_t(size);
    h.runs.clear();
    h.runs.reserve(64);
    const crt_heap_region region{base};
    region.region_size() = uint32_t(size);
    // The zero must be in place before linking, since it marks the end of the chain for the walk
    // below.
    region.next() = 0;
    region.largest_free() = uint32_t(size) - 32;
    // The heap starts as one free run behind the region header, cut to a multiple of 8 like the
    // block sizes.
    h.runs.push_back({region.first_block(), (uint32_t(size) - crt_heap_region::size) & ~7u});
    // The word that links the new heap: the chain's first, or the last
    // heap's next.
    uint32_t link = CRT_HEAP_CHAIN;
    // Each heap is linked once and heaps are few, so the walk ends; the count
    // bounds it should the game have scribbled on a link.
    for (int i = 0; i <= nheaps && guest::ref<uint32_t>{link} != 0; i++)
        link = crt_heap_region{guest::ref<uint32_t>{link}}.next().address();
    guest::ref<uint32_t>{link} = base;
    return 1;
}

// First fit: the runs are sorted, so the lowest run that is large enough is used. An unknown heap
// or one without such a run gives 0.
uint64_t c_heap_alloc(const uint32_t* w, int n)
{
    crt_heap* h = heap_by_base(rt_arg(w, n, 2));
    if (!h)
        return 0;
    // Adds 4 bytes for the header and rounds up to 8, with a minimum of 16: a request of 20 takes
    // 24 bytes, and a request of 1 takes 16.
    uint64_t need = std::max<uint64_t>((uint64_t(rt_arg(w, n, 0)) + 11) & ~uint64_t(7), 16);
    auto& runs = h->runs;
    for (size_t i = 0; i < runs.size(); i++) {
        crt_run& r = runs[i];
        if (r.size < need)
            continue;
        uint32_t block = r.address, size = uint32_t(need);
        // A rest below 16 bytes could never serve a request, so the block takes it too: a need of
        // 32 from a run of 40 yields a block of 40.
        if (r.size - need < 16) {
            size = r.size;
            runs.erase(runs.begin() + long(i));
        } else {
            // Cutting from the front keeps the run's place in the sorted order.
            r.address += size;
            r.size -= size;
        }
        const crt_heap_block b{block};
        // Sizes are multiples of 8, so the low three bits of the header are free for flags;
        // c_heap_free masks them off again.
        b.header() = size | crt_heap_block::in_use;
        return b.bytes();
    }
    return 0;
}

// Gives a block back to its heap and returns 0 whether or not it did. An address outside the known
// heaps is ignored.
uint64_t c_heap_free(const uint32_t* w, int n)
{
    uint32_t address = rt_arg(w, n, 0);
    crt_heap* h = heap_of(address, rt_arg(w, n, 2));
    if (!h)
        return 0;
    const crt_heap_block b = crt_heap_block::holding(address);
    const uint32_t block = b.address(), header = b.header();
    uint32_t size = header & ~7u;
    // A header the game scribbled on could hand out memory past the heap's
    // end or repeat a run; such a block is left alone.
    if (!(header & crt_heap_block::in_use) || block < crt_heap_region{h->base}.first_block() || size == 0 ||
        uint64_t(block) + size > h->end)
        return 0;
    // With the flag cleared, a second free of the same block fails the check above instead of
    // inserting its run twice.
    b.header() = header & ~crt_heap_block::in_use;
    heap_release(h, block, size);
    return 0;
}

uint64_t c_heap_nomem(const uint32_t*, int)
{
    return 0;
}

uint64_t c_new(const uint32_t* w, int n)
{
    uint32_t size = rt_arg(w, n, 0);
    // A request for nothing still asks malloc for one byte.
    if (size == 0)
        size = 1;
    uint32_t p;
    for (;;) {
        p = game_call(gf::malloc, size);
        if (p)
            break;
        // On failure the first handler gets the size and decides by its result whether to retry.
        // If it is absent or declines, the second one runs and malloc is always tried again;
        // without a second handler the result is 0.
        uint32_t first = g_rd32(CRT_NEW_HANDLER);
        if (first && game_call_at(first, {size}))
            continue;
        uint32_t second = g_rd32(CRT_NEW_HANDLER2);
        if (!second)
            break;
        game_call_at(second, {});
    }
    // Written after the loop, so a nested operator new made by a handler cannot leave its own
    // values here.
    new_record = {p, rt_arg(w, n, 1), rt_arg(w, n, 2)};
    return p;
}

uint64_t c_eh_push(const uint32_t* w, int n)
{
    const crt_frame frame{rt_arg(w, n, 0)};
    frame.table() = rt_arg(w, n, 1);
    frame.state() = rt_arg(w, n, 2);
    // The old head has to be saved in the frame before the head is replaced, or the frames behind
    // it would be lost.
    frame.previous() = eh_head.get();
    eh_head = frame.address();
    return CRT_EH_HEAD;
}

uint64_t c_eh_pop(const uint32_t*, int)
{
    const uint32_t head = crt_frame{eh_head}.previous();
    eh_head = head;
    return head;
}

// Registers a frame for an array under construction. The frame carries its own table entry, filled
// from the array's descriptor, and its table word points at that entry, so the frame's memory must
// stay valid while it is linked.
uint64_t c_eh_array_frame(const uint32_t* w, int n)
{
    const uint32_t array = rt_arg(w, n, 0), desc = rt_arg(w, n, 2);
    const crt_frame frame{rt_arg(w, n, 1)};
    const crt_eh_entry entry = frame.entry();
    entry.kind() = CRT_KIND_ARRAY;
    entry.descriptor() = desc;
    entry.destructor() = crt_array_descriptor{desc}.destructor().get();
    entry.end() = 0;
    frame.array() = array;
    frame.table() = entry.address();
    frame.state() = 0;
    frame.previous() = eh_head.get();
    eh_head = frame.address();
    return CRT_EH_HEAD;
}

// Fills the program's start record: the arguments, the folder and drive of the program, and the
// screen's size and colour depth.
uint64_t c_app_init(const uint32_t* w, int n)
{
    const crt_app_record r{rt_arg(w, n, 0)};
    uint32_t line = win("GetCommandLineA", {});
    r.command_line() = line;
    r.argc() = 0;
    // Split in place; a line without its terminator ends with guest memory.
    uint32_t len = line ? uint32_t(g_strnlen(line, GUEST_SIZE)) : 0;
    auto blank = [](uint8_t c) { return c == ' ' || c == '\t'; };
    uint32_t argc = 0;
    // Each pass takes one argument and ends at the start of the next. The bound on argc keeps a
    // long line from running past the argument array; what remains is dropped.
    for (uint32_t p = 0; p < len && argc < r.argv().size();) {
        r.argv()[argc++] = line + p;
        bool quoted = false;
        for (; p < len; p++) {
            uint8_t c = g_rd8(line + p);
            // Quotes only stop blanks from splitting and remain in the text: "a b" c gives two
            // arguments, the first still with its quotes.
            if (c == '"') {
                quoted = !quoted;
            } else if (blank(c) && !quoted) {
                g_wr8(line + p, 0);
                // Skipping the whole row of blanks keeps several in a row, or some at the end,
                // from making empty arguments.
                for (p++; p < len && blank(g_rd8(line + p)); p++) {
                }
                break;
            }
        }
    }
    r.argc() = argc;
    std::string folder;
    if (argc > 0) {
        uint32_t arg0 = r.argv()[0];
        uint32_t arg_len = win("lstrlenA", {arg0});
        // The opening quote would otherwise become the first character of the folder and so the
        // drive; a closing one goes with the file name.
        if (arg_len > 0 && g_rd8(arg0) == '"') {
            arg0++;
            arg_len--;
        }
        folder = g_str(arg0, arg_len);
        // Keeps what precedes the last backslash, so C:\GAME\A.EXE gives C:\GAME. A name without a
        // backslash gives an empty folder.
        size_t cut = folder.rfind('\\');
        folder.resize(std::min<size_t>(cut == std::string::npos ? 0 : cut, r.folder().size() - 1));
    }
    g_strput(r.folder().address(), folder.c_str(), r.folder().size());
    r.drive() = uint8_t(r.folder()[0].get());
    r.screen_width() = int32_t(win("GetSystemMetrics", {0}));
    r.screen_height() = int32_t(win("GetSystemMetrics", {1}));
    uint32_t dc = win("GetDC", {0});
    // Index 12 is BITSPIXEL; the screen's device context is released right after.
    r.bits_per_pixel() = win("GetDeviceCaps", {dc, 12});
    win("ReleaseDC", {0, dc});
    return r.address();
}

uint64_t c_app_argc(const uint32_t* w, int n)
{
    return crt_app_record{rt_arg(w, n, 0)}.argc();
}

uint64_t c_app_argv(const uint32_t* w, int n)
{
    return crt_app_record{rt_arg(w, n, 0)}.argv().address();
}

// Replaces the library in a slot: the old one is freed before the new one is loaded, and the slot
// then holds the new handle, or 0 if loading failed.
uint64_t c_lib_load(const uint32_t* w, int n)
{
    uint32_t slot = rt_arg(w, n, 0);
    if (uint32_t h = g_rd32(slot)) {
        win("FreeLibrary", {h});
        g_wr32(slot, 0);
    }
    uint32_t h = win("LoadLibraryA", {rt_arg(w, n, 1)});
    g_wr32(slot, h);
    return h;
}

uint64_t c_lib_free(const uint32_t* w, int n)
{
    uint32_t slot = rt_arg(w, n, 0);
    uint32_t h = g_rd32(slot);
    if (!h)
        return 0;
    uint32_t r = win("FreeLibrary", {h});
    g_wr32(slot, 0);
    return r;
}

uint64_t c_vformat(const uint32_t* w, int n)
{
    uint32_t buffer = rt_arg(w, n, 0), format = rt_arg(w, n, 1);
    if (n == 0 || !buffer || !format)
        rt_stop("0x004c92ec vformat without a buffer or format (eax / edx 0)", format);
    // The third argument is the address of the guest's argument pointer, not the pointer itself;
    // the advanced value is stored back so the caller can go on after the words consumed.
    uint32_t at = rt_arg(w, n, 2);
    uint32_t args = g_rd32(at);
    std::string fmt = g_str(format, GUEST_SIZE);
    char text[VFORMAT_CAP];
    size_t len = w32_format(text, sizeof text, fmt.c_str(), crt_va_next, &args);
    // Copies the text without a terminating zero; the result counts the bytes that were written.
    size_t copied = g_write(buffer, text, std::min(len, VFORMAT_CAP - 1));
    g_wr32(at, args);
    return uint32_t(copied);
}

namespace {

// The game calls through its hook variables at fixed addresses; each binding
// calls whatever function the variable holds now.
template <uint32_t VAR>
uint64_t hook(const uint32_t* w, int n)
{
    // Read at each call, so a hook the game changes later takes effect without binding again.
    return rt_call(g_rd32(VAR), w, n);
}

} // namespace

RT_BIND_TABLE(watcom_crt)
{
    rt_bind(0x4c4508, c_new, "crt_operator_new");
    rt_bind(0x4c4558, c_lib_load, "crt_lib_load");
    rt_bind(0x4c4584, c_lib_free, "crt_lib_free");
    rt_bind(0x4c45c0, c_app_init, "crt_app_init");
    rt_bind(0x4c4718, c_app_argc, "crt_app_argc");
    rt_bind(0x4c471c, c_app_argv, "crt_app_argv");
    rt_bind(0x4c47e8, c_setjmp, "crt_setjmp");
    rt_bind(0x4c4827, c_longjmp, "crt_longjmp");
    rt_bind(0x4c92ec, c_vformat, "crt_vformat");
    rt_bind(0x4cb87c, c_heap_alloc, "crt_heap_alloc_in");
    rt_bind(0x4cb924, c_heap_free, "crt_heap_free_in");
    rt_bind(0x4cbb33, c_heap_grow, "crt_heap_grow");
    rt_bind(0x4cbb8e, c_heap_nomem, "crt_heap_nomem");
    rt_bind(0x4cbc71, c_eh_array_frame, "crt_eh_array_frame");
    rt_bind(0x4cd310, c_eh_push, "crt_eh_push");
    rt_bind(0x4cd329, c_eh_pop, "crt_eh_pop");
    // From here on the bound address is that of the hook variable itself, one word apart from
    // CRT_HOOK_FIRST to CRT_HOOK_LAST; the template argument must equal the bound address.
    rt_bind(0x4e89c4, hook<0x4e89c4>, "crt_hook_slot");
    rt_bind(0x4e89c8, hook<0x4e89c8>, "crt_hook_slot");
    rt_bind(0x4e89cc, hook<0x4e89cc>, "crt_hook_slot");
    rt_bind(0x4e89d0, hook<0x4e89d0>, "crt_hook_slot");
    rt_bind(0x4e89d4, hook<0x4e89d4>, "crt_hook_slot");
    rt_bind(0x4e89d8, hook<0x4e89d8>, "crt_hook_slot");
    rt_bind(0x4e89dc, hook<0x4e89dc>, "crt_hook_slot");
    rt_bind(0x4e89e0, hook<0x4e89e0>, "crt_hook_slot");
    rt_bind(0x4e89e4, hook<0x4e89e4>, "crt_hook_slot");
    rt_bind(0x4e89e8, hook<0x4e89e8>, "crt_hook_slot");
    rt_bind(0x4e89ec, hook<0x4e89ec>, "crt_hook_slot");
    rt_bind(0x4e89f0, hook<0x4e89f0>, "crt_hook_slot");
    rt_bind(0x4e89f4, hook<0x4e89f4>, "crt_hook_slot");
    rt_bind(0x4e89f8, hook<0x4e89f8>, "crt_hook_slot");
    rt_bind(0x4e89fc, hook<0x4e89fc>, "crt_hook_slot");
    rt_bind(0x4e8a00, hook<0x4e8a00>, "crt_hook_slot");
    rt_bind(0x4e8a04, hook<0x4e8a04>, "crt_hook_slot");
}
