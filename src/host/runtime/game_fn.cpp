#include "host/runtime/game_fn.h"

#include <vector>

namespace {

// Filled during static initialisation, so it is made on first use.
std::vector<game_fn_record>& records()
{
    static std::vector<game_fn_record> r;
    return r;
}

} // namespace

int game_fn_note(uint32_t address, std::initializer_list<int> counts)
{
    game_fn_record r = {address, {}, 0};
    for (int c : counts)
        r.counts[r.count_n++] = c;
    records().push_back(r);
    return int(records().size());
}

const game_fn_record* game_fn_records(int* n)
{
    *n = int(records().size());
    return records().data();
}
