// The loader's header checks, section mapping and import walk on arbitrary bytes.
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!rt_mem_reserved() && rt_mem_reserve() != 0)
        return 0;
    rt_load_image(data, size, "fuzz.exe");
    for (int i = 0; i < rt_import_count(); i++)
        rt_import_slot(rt_import_at(i)->name);
    return 0;
}
