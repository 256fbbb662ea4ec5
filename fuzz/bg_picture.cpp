// The background picture over any bytes: the conversion in both pixel
// formats, then the copy onto a surface smaller than most pictures and onto
// one that claims more rows than its memory holds.
#include "game/shell/background.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct surface {
    std::vector<uint8_t> memory;
    uint32_t pitch;
};

bool lock(bg_target* t)
{
    surface* s = static_cast<surface*>(t->user);
    t->pixels = s->memory.data();
    t->pitch = s->pitch;
    t->bytes = s->memory.size();
    return true;
}

uint32_t unlock(bg_target*)
{
    return 7;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> picture(new uint8_t[size ? size : 1]);
    memcpy(picture.get(), data, size);
    bg_tim_load(picture.get(), size, 1);
    bg_tim_load(picture.get(), size, 0);
    const struct {
        int32_t width, height;
        uint32_t pitch, bytes;
    } shapes[] = {{16, 9, 40, 360}, {640, 480, 1280, 1000}, {-3, 5, 8, 64}};
    for (const auto& k : shapes) {
        surface s{std::vector<uint8_t>(k.bytes), k.pitch};
        bg_target t{nullptr, 0, 0, k.width, k.height, lock, unlock, &s};
        bg_tim_draw(picture.get(), size, &t);
    }
    return 0;
}
