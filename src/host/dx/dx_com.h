// Guest COM objects: the record the game holds as an interface pointer, its
// host half, method tables in guest memory bound to host methods and the
// shared IUnknown methods; the once-only complaint log is in dx_service.h.
#pragma once
#include "host/dx/dx_service.h"
#include "host/runtime/bind.h"

#include <cstdint>

// As dx_log_once, for what is no news to a player (a device the game asks
// for in vain, the joysticks counted): only with the setting debug.debug on.
void dx_log_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

constexpr uint32_t DX_OK = 0;
constexpr uint32_t DX_E_NOTIMPL = 0x80004001;
constexpr uint32_t DX_E_NOINTERFACE = 0x80004002;
constexpr uint32_t DX_E_POINTER = 0x80004003;
constexpr uint32_t DX_E_OUTOFMEMORY = 0x8007000E;
constexpr uint32_t DX_E_INVALIDARG = 0x80070057;

// The 16-byte guest record of an object; it lies in the fake area.
constexpr uint32_t DXOB_TABLE = 0; // guest address of the method table
constexpr uint32_t DXOB_TAG = 4;   // DX_OBJ_TAG while alive, 0 once destroyed
constexpr uint32_t DXOB_INDEX = 8; // index of the host half in the object table
constexpr uint32_t DXOB_SIZE = 16;
constexpr uint32_t DX_OBJ_TAG = 0x424F5844; // "DXOB"
constexpr uint32_t DX_OBJ_LO = 0x3f00000;
constexpr uint32_t DX_OBJ_HI = 0x3fffff0;
constexpr int DX_MAX_OBJS = 8192;

struct dx_object;
typedef void (*dx_dtor)(dx_object* obj);

struct dx_iface {
    const char* name;
    uint32_t table;      // guest address of the first slot; 0 until built
    uint32_t iids[6];    // accepted identifiers (Data1), ended by the first 0
};

struct dx_object {
    uint32_t guest;
    dx_iface* iface;
    int32_t refs;
    void* priv;
    dx_dtor dtor;
};

struct dx_method {
    int32_t offset; // 4 x slot index
    rt_host_fn fn;
    const char* name; // "Interface::Method"
};

// Address through which re-implemented code calls slot `offset` of interface
// `number` without reading a method table.
constexpr uint32_t dx_fixed_slot(int number, int offset)
{
    return 0xc0000000u | uint32_t(number) << 12 | uint32_t(offset);
}
constexpr int DX_IFACE_UNKNOWN = 10;

dx_iface* dx_iface_build(dx_iface* iface, const dx_method* rows, int nrows, int nslots, int number);
dx_object* dx_obj_new(dx_iface* iface, void* priv, dx_dtor dtor);
// The live object whose guest record is at address (of that interface when
// one is given), or null.
dx_object* dx_obj_get(uint32_t address, const dx_iface* iface);
int32_t dx_obj_addref(dx_object* obj);
int32_t dx_obj_release(dx_object* obj);

uint64_t dx_unk_qi(const uint32_t* w, int n);
uint64_t dx_unk_addref(const uint32_t* w, int n);
uint64_t dx_unk_release(const uint32_t* w, int n);

// Destroys every live object (its destructor runs while guest memory is
// there), empties the object table and forgets the names and complaints made
// so far; the interfaces' tables are built again when their tables bind.
void dx_com_reset();

// Calls a guest function (an enumeration callback of the game).
uint64_t dx_call_cb(uint32_t address, const uint32_t* words, int count);

// Consulted first by QueryInterface: nonzero when it answered the request and
// stored the HRESULT in *result.
typedef int (*dx_qi_hook_fn)(dx_object* obj, uint32_t iid, uint32_t out, uint32_t* result);
extern dx_qi_hook_fn dx_qi_hook;
