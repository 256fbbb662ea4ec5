// Dialog templates of the game's resources: any bytes as a resource's data
// are either refused or read into a template whose every field came from
// those bytes alone, whatever follows them in guest memory.
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/dlg_template.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t MAX_INPUT = 1 << 16;
constexpr uint32_t AT = GUEST_HEAP_BASE;
constexpr size_t BEHIND = 256;

bool same(const dlg_template& a, const dlg_template& b)
{
    if (a.style != b.style || a.ex_style != b.ex_style || a.x != b.x || a.cy != b.cy ||
        a.point_size != b.point_size || strcmp(a.title, b.title) != 0 || strcmp(a.typeface, b.typeface) != 0 ||
        a.items.size() != b.items.size())
        return false;
    for (size_t i = 0; i < a.items.size(); i++) {
        const dlg_item_template &x = a.items[i], &y = b.items[i];
        if (x.style != y.style || x.id != y.id || x.class_ordinal != y.class_ordinal ||
            strcmp(x.class_name, y.class_name) != 0 || strcmp(x.title, y.title) != 0 || x.data != y.data ||
            x.data_size != y.data_size)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = rt_mem_reserve() == 0;
    if (!ready || size > MAX_INPUT)
        return 0;
    g_write(AT, data, size);
    dlg_template zeros, ones;
    g_fill(AT + uint32_t(size), 0, BEHIND);
    int a = dlg_template_read(AT, uint32_t(size), &zeros);
    g_fill(AT + uint32_t(size), 0xFF, BEHIND);
    int b = dlg_template_read(AT, uint32_t(size), &ones);
    // A reader that looked past the end would see the two differ.
    if (a != b || (a && !same(zeros, ones)))
        __builtin_trap();
    for (const dlg_item_template& it : zeros.items)
        if (it.data_size && (it.data < AT || uint64_t(it.data) + it.data_size > AT + size))
            __builtin_trap();
    // The same bytes at the very end of guest memory (items align the same).
    uint32_t end = uint32_t(GUEST_SIZE - size) & ~3u;
    g_fill(end, 0, GUEST_SIZE - end);
    g_write(end, data, size);
    if (dlg_template_read(end, uint32_t(size), &ones) != a)
        __builtin_trap();
    return 0;
}
