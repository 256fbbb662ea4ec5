// Every fuzz target is linked into one executable, which runs the target it
// is started as: fuzz_<reader>, a link to it, as if each were its own program
// (linking 48 sanitized programs was a large share of the test build). The
// build names each target's entry points after its reader, fuzz_one_<reader>
// and fuzz_init_<reader>; a target with no set-up leaves the latter null.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_TARGET(reader)                                                                                            \
    extern "C" int fuzz_one_##reader(const uint8_t*, size_t);                                                          \
    extern "C" __attribute__((weak)) int fuzz_init_##reader(int*, char***);
#include "fuzz_targets.inc"
#undef FUZZ_TARGET

namespace {

struct target {
    const char* reader;
    int (*one)(const uint8_t*, size_t);
    int (*init)(int*, char***);
};

const target TARGETS[] = {
#define FUZZ_TARGET(reader) {#reader, fuzz_one_##reader, fuzz_init_##reader},
#include "fuzz_targets.inc"
#undef FUZZ_TARGET
};

const target* chosen;

} // namespace

// libFuzzer calls this before it reads its flags or any input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* self = (*argv)[0];
    if (const char* slash = strrchr(self, '/'))
        self = slash + 1;
    const char* reader = strncmp(self, "fuzz_", 5) == 0 ? self + 5 : self;
    for (const target& t : TARGETS)
        if (strcmp(t.reader, reader) == 0)
            chosen = &t;
    if (!chosen) {
        fprintf(stderr, "%s: no fuzz target of that name; run it as one of:", self);
        for (const target& t : TARGETS)
            fprintf(stderr, " fuzz_%s", t.reader);
        fprintf(stderr, "\n");
        exit(2);
    }
    return chosen->init ? chosen->init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return chosen->one(data, size);
}
