/*
 * Finds seeds by trying them upward from 1, and counts draws by replaying a seed.
 */
#include "kit/rand.h"

#include "host/gamelib/core_rt.h"

namespace kit {

uint32_t seed_for(int m, int r)
{
    for (uint32_t s = 1;; s++) {
        kx5_srand(s);
        if (kx5_rand() % m == r) {
            kx5_srand(s);
            return s;
        }
    }
}

// Uses up one draw to compare with the replay.
int draws_since(uint32_t s)
{
    const int next = kx5_rand();
    kx5_srand(s);
    for (int k = 0; k < 64; k++)
        if (kx5_rand() == next)
            return k;
    return -1;
}

} // namespace kit
