/*
 * Gives the game COM objects whose method calls land in host functions. An interface's method
 * table is built in guest memory with one bound stub address per slot; an object then gets a guest
 * record pointing at that table and a host half kept in objs, and dx_obj_get turns the record's
 * address back into the host half. The last release ends in destroy, which gives slot and record
 * back for reuse. An interface must be built before objects of it are made, since dx_obj_new
 * copies the table address into the record.
 */
#include "host/dx/dx_com.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

dx_qi_hook_fn dx_qi_hook;

namespace {

constexpr int MAX_SEEN = 512;
constexpr uint32_t SLOT_COUNT_WORD = 4; // the slot count stands before the first slot

dx_object* objs[DX_MAX_OBJS];
// High-water mark of objs: slots below it may be null after a destroy and are filled again before
// the mark rises.
int nobjs;
// A stack of guest records given back by destroy; the last one freed is the first reused.
uint32_t free_addr[DX_MAX_OBJS];
int nfree;

char* seen[MAX_SEEN];
int nseen;
int log_all = -1; // setting debug.dx_log, read once
int log_debug = -1; // setting debug.debug, read once

uint64_t not_implemented(const uint32_t*, int)
{
    rt_stop("COM method not implemented by the host", 0);
}

// Names of unimplemented slots live as long as their bindings: the program.
constexpr int MAX_MISSING = 512;
char missing[MAX_MISSING][96];
int nmissing;

const char* missing_name(const char* iface, int offset)
{
    if (nmissing == MAX_MISSING)
        return "COM slot (not implemented)";
    char* name = missing[nmissing++];
    snprintf(name, sizeof missing[0], "%s slot 0x%02x (not implemented)", iface, offset);
    return name;
}

void destroy(dx_object* obj)
{
    // The destructor runs while record, tag and slot are still in place, so it may release other
    // objects. It must not free obj, which is freed below.
    if (obj->dtor)
        obj->dtor(obj);
    // The guest word names the slot unless the game's memory was rewritten
    // since; then the table is searched, so that no slot keeps a freed object.
    uint32_t index = g_rd32(obj->guest + DXOB_INDEX);
    if (index < uint32_t(DX_MAX_OBJS) && objs[index] == obj) {
        objs[index] = nullptr;
    } else {
        for (int i = 0; i < nobjs; i++)
            if (objs[i] == obj)
                objs[i] = nullptr;
    }
    // With the tag cleared, dx_obj_get refuses a pointer the game kept, until the address is
    // handed to a new object.
    g_wr32(obj->guest + DXOB_TAG, 0);
    if (nfree < DX_MAX_OBJS)
        free_addr[nfree++] = obj->guest;
    free(obj);
}

// The "by object" entries: the slot of whatever interface the object has.
uint64_t call_by_object(const uint32_t* w, int n, int offset)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], nullptr) : nullptr;
    uint32_t table = obj ? g_rd32(obj->guest + DXOB_TABLE) : 0;
    // The word before the first slot bounds the call: offset 0x74 is slot 29, which a 39-slot
    // table has and a 24-slot one has not. Without an object the test ends before the table is
    // read.
    if (!obj || g_rd32(table - SLOT_COUNT_WORD) <= uint32_t(offset / 4))
        rt_stop("IUnknown slot call on something that is not a host object with that slot", uint32_t(offset));
    return rt_call(g_rd32(table + uint32_t(offset)), w, n);
}

uint64_t unk_slot_10(const uint32_t* w, int n) { return call_by_object(w, n, 0x10); }
uint64_t unk_slot_30(const uint32_t* w, int n) { return call_by_object(w, n, 0x30); }
uint64_t unk_slot_74(const uint32_t* w, int n) { return call_by_object(w, n, 0x74); }

} // namespace

// Every table word holds the address of its own stub, and the host method is bound to that stub. A
// slot without a row gets not_implemented; a row whose offset lies past nslots is silently left
// out.
dx_iface* dx_iface_build(dx_iface* iface, const dx_method* rows, int nrows, int nslots, int number)
{
    uint32_t head = rt_fake_alloc(uint32_t(nslots) * 4 + SLOT_COUNT_WORD);
    g_wr32(head, uint32_t(nslots));
    uint32_t table = head + SLOT_COUNT_WORD;
    uint32_t stubs = rt_fake_alloc(uint32_t(nslots) * 4);
    for (int i = 0; i < nslots; i++) {
        int offset = 4 * i;
        uint32_t stub = stubs + uint32_t(offset);
        g_wr32(table + uint32_t(offset), stub);
        const dx_method* row = nullptr;
        for (int r = 0; r < nrows; r++)
            if (rows[r].offset == offset)
                row = &rows[r];
        rt_host_fn fn = row ? row->fn : not_implemented;
        const char* name = row ? row->name : missing_name(iface->name, offset);
        rt_bind(stub, fn, name);
        // A numbered interface is bound a second time at fixed addresses: number 2 with offset
        // 0x14 gives 0xc0002014. Number 0 means table calls only.
        if (number != 0)
            rt_bind(dx_fixed_slot(number, offset), fn, name);
    }
    iface->table = table;
    return iface;
}

// The new object carries one reference, which belongs to the caller. On a null result priv still
// belongs to the caller too, since no object took it over.
dx_object* dx_obj_new(dx_iface* iface, void* priv, dx_dtor dtor)
{
    int slot = -1;
    if (nobjs == 0) {
        slot = 0;
        nobjs = 1;
    } else {
        for (int i = 0; i < nobjs && slot < 0; i++)
            if (!objs[i])
                slot = i;
        if (slot < 0) {
            if (nobjs >= DX_MAX_OBJS)
                rt_stop("host COM object table full", 0);
            slot = nobjs++;
        }
    }
    dx_object* obj = static_cast<dx_object*>(calloc(1, sizeof(dx_object)));
    if (!obj)
        return nullptr;
    uint32_t guest = nfree > 0 ? free_addr[--nfree] : rt_fake_alloc(DXOB_SIZE);
    *obj = dx_object{guest, iface, 1, priv, dtor};
    g_wr32(guest + DXOB_TABLE, iface->table);
    g_wr32(guest + DXOB_TAG, DX_OBJ_TAG);
    g_wr32(guest + DXOB_INDEX, uint32_t(slot));
    objs[slot] = obj;
    return obj;
}

dx_object* dx_obj_get(uint32_t address, const dx_iface* iface)
{
    // Each test guards the next: the range comes before any guest read, the tag before the index,
    // and the index before objs is read. The address comparison at the end rejects a record whose
    // index word names another object's slot.
    if (address < DX_OBJ_LO || address > DX_OBJ_HI || !rt_mem_reserved())
        return nullptr;
    if (g_rd32(address + DXOB_TAG) != DX_OBJ_TAG)
        return nullptr;
    uint32_t index = g_rd32(address + DXOB_INDEX);
    if (index >= uint32_t(nobjs))
        return nullptr;
    dx_object* obj = objs[index];
    if (!obj || obj->guest != address)
        return nullptr;
    if (iface && obj->iface != iface)
        return nullptr;
    return obj;
}

int32_t dx_obj_addref(dx_object* obj)
{
    return ++obj->refs;
}

int32_t dx_obj_release(dx_object* obj)
{
    // During destruction by the last release the count is already 0, so a further release from
    // inside the destructor cannot start a second one.
    if (obj->refs <= 0)
        return 0;
    if (--obj->refs > 0)
        return obj->refs;
    destroy(obj);
    return 0;
}

uint64_t dx_unk_qi(const uint32_t* w, int n)
{
    dx_object* obj = n >= 3 ? dx_obj_get(w[0], nullptr) : nullptr;
    if (!obj || w[2] == 0)
        return DX_E_POINTER;
    // Only the first word of an identifier is compared. IUnknown's is 0, so a request for it, or a
    // null identifier pointer, is accepted by an interface that lists at least one identifier.
    uint32_t iid = w[1] ? g_rd32(w[1]) : 0;
    uint32_t result = 0;
    if (dx_qi_hook && dx_qi_hook(obj, iid, w[2], &result))
        return result;
    const dx_iface* iface = obj->iface;
    bool accepted = false;
    if (iface->iids[0] != 0) {
        accepted = iid == 0;
        for (int i = 0; i < 6 && iface->iids[i] != 0 && !accepted; i++)
            accepted = iface->iids[i] == iid;
    }
    if (accepted) {
        dx_obj_addref(obj);
        g_wr32(w[2], obj->guest);
        return DX_OK;
    }
    dx_log_once("%s::QueryInterface: no interface %08x", iface->name, iid);
    g_wr32(w[2], 0);
    return DX_E_NOINTERFACE;
}

uint64_t dx_unk_addref(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], nullptr) : nullptr;
    return obj ? uint32_t(dx_obj_addref(obj)) : 0;
}

uint64_t dx_unk_release(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], nullptr) : nullptr;
    return obj ? uint32_t(dx_obj_release(obj)) : 0;
}

uint64_t dx_call_cb(uint32_t address, const uint32_t* words, int count)
{
    return rt_call(address, words, count);
}

namespace {

void log_text(const char* text)
{
    if (log_all < 0)
        log_all = settings_bool("debug.dx_log", 0);
    if (!log_all) {
        for (int i = 0; i < nseen; i++)
            if (strcmp(seen[i], text) == 0)
                return;
        // Once the table is full, new texts are still printed but not remembered, so they can
        // repeat.
        if (nseen < MAX_SEEN) {
            char* copy = strdup(text);
            if (copy)
                seen[nseen++] = copy;
        }
    }
    fprintf(stderr, "kx5 host: %s\n", text);
}

void log_formatted(const char* format, va_list args)
{
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    log_text(text);
}

} // namespace

void dx_log_once(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log_formatted(format, args);
    va_end(args);
}

void dx_log_debug(const char* format, ...)
{
    if (log_debug < 0)
        log_debug = settings_bool("debug.debug", 0);
    if (!log_debug)
        return;
    va_list args;
    va_start(args, format);
    log_formatted(format, args);
    va_end(args);
}

void dx_com_reset()
{
    for (int i = 0; i < nobjs; i++) {
        // The slot is read afresh each turn, because an earlier destructor may have released this
        // object and emptied it.
        dx_object* obj = objs[i];
        if (!obj)
            continue;
        // destroy reads and writes the guest record, so once guest memory is gone only the host
        // half is freed and the destructor is skipped.
        if (rt_mem_reserved()) {
            destroy(obj);
        } else {
            objs[i] = nullptr;
            free(obj);
        }
    }
    nobjs = nfree = nmissing = 0;
    for (int i = 0; i < nseen; i++)
        free(seen[i]);
    nseen = 0;
    log_all = -1;
    log_debug = -1;
    dx_qi_hook = nullptr;
}

RT_BIND_TABLE(host_dx_com)
{
    rt_bind(0xc000a000, dx_unk_qi, "IUnknown::QueryInterface");
    rt_bind(0xc000a004, dx_unk_addref, "IUnknown::AddRef");
    rt_bind(0xc000a008, dx_unk_release, "IUnknown::Release");
    rt_bind(0xc000a010, unk_slot_10, "IUnknown slot 0x10 (by object)");
    rt_bind(0xc000a030, unk_slot_30, "IUnknown slot 0x30 (by object)");
    rt_bind(0xc000a074, unk_slot_74, "IUnknown slot 0x74 (by object)");
}
