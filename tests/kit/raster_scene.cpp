/*
 * Builds a repeatable test frame for the rasterizer. Texture pages, shade rows and a light go into
 * guest memory, packets with a depth each are generated from one seed and sorted nearest first,
 * and finished pixels can be saved as a picture. scene_setup has to run before the packets are
 * drawn, since they name their pages and light only by number. The packets share one random
 * stream, so adding, removing or moving a draw changes everything generated after it.
 */
#include "kit/raster_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace raster_test {

namespace {

constexpr uint32_t DEPTH_CUE = 0x4e85f8, LIT = 0x4e82cc, LIGHTS = 0xc85c68;

struct rgb {
    double r, g, b;
};

// Clamps first because page_colour can hand over channels above 1, then rounds to nearest: 0.5 in
// five bits is 15.5 + 0.5, so 16.
uint16_t to565(rgb c)
{
    auto ch = [](double v, int bits) { return int(std::clamp(v, 0.0, 1.0) * ((1 << bits) - 1) + 0.5); };
    return uint16_t(ch(c.r, 5) << 11 | ch(c.g, 6) << 5 | ch(c.b, 5));
}

// Texel t of page p between two colours; row k brightens above row 16 and
// fades to the fog's grey below it.
uint16_t page_colour(int p, int k, int t)
{
    static const rgb from[6] = {{0.10, 0.30, 0.08}, {0.25, 0.25, 0.27}, {0.35, 0.25, 0.15},
                                {0.45, 0.15, 0.10}, {0.05, 0.35, 0.10}, {0.30, 0.32, 0.38}};
    static const rgb to[6] = {{0.35, 0.60, 0.20}, {0.70, 0.70, 0.65}, {0.70, 0.60, 0.45},
                              {0.85, 0.55, 0.40}, {0.60, 0.90, 0.35}, {0.80, 0.85, 0.95}};
    const double a = t / 254.0;
    rgb c{from[p].r + (to[p].r - from[p].r) * a, from[p].g + (to[p].g - from[p].g) * a,
          from[p].b + (to[p].b - from[p].b) * a};
    if (k < 16) {
        // Row 0 is lifted by 1 + 0.04 * 16 = 1.64 and row 15 by 1.04, so bright channels can pass
        // 1 and saturate in to565.
        const double lift = 1 + 0.04 * (16 - k);
        c = {c.r * lift, c.g * lift, c.b * lift};
    } else {
        const double fog = (k - 16) / 16.0;
        c = {c.r + (0.62 - c.r) * fog, c.g + (0.64 - c.g) * fog, c.b + (0.70 - c.b) * fog};
    }
    return to565(c);
}

uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    return x ^ (x >> 16);
}

uint8_t page_texel(int p, int x, int y)
{
    switch (p) {
    case 0: return uint8_t(60 + (hash(uint32_t(x * 64 + y)) % 120) + (x % 16 == 0 ? 60 : 0));
    case 1: return uint8_t((x / 8 + y / 32) % 2 ? 70 : 150 + (hash(uint32_t(x + 128 * y)) % 30));
    case 2: {
        const double v = std::sin(x * 0.11) * std::cos(y * 0.07) + std::sin((x + y) * 0.05);
        return uint8_t(127 + 60 * v);
    }
    // Dark joints every 16 rows and every 32 columns; odd courses shift by 16, so row 17 has its
    // joints at x = 16 and 48.
    case 3: return uint8_t(y % 16 == 0 || (x + (y / 16 % 2) * 16) % 32 == 0 ? 20 : 190 + (hash(uint32_t(x ^ y)) % 40));
    case 4: {
        const int dx = x - 16, dy = y - 16;
        // A disc of radius 14 around (16, 16) in a field of 255. Its edge reaches 90 + 195 / 2 =
        // 187, so no texel of the disc is 255.
        return dx * dx + dy * dy < 196 ? uint8_t(90 + (dx * dx + dy * dy) / 2) : uint8_t(255);
    }
    default: return uint8_t((x + y) * 254 / (128 + 64));
    }
}

struct page_size {
    uint32_t w, h;
};
constexpr page_size PAGES[6] = {{64, 64}, {128, 128}, {256, 256}, {64, 64}, {32, 32}, {128, 64}};

struct pxy {
    double x, y;
};

// The polygon cut to the screen, as the game's own clipping leaves it.
std::vector<pxy> clip(std::vector<pxy> p, double width, double height)
{
    // Each side cuts what the one before left. Once a side leaves nothing, p is empty, the inner
    // loop no longer runs and the result is empty.
    for (int side = 0; side < 4; side++) {
        auto inside = [&](pxy q) {
            switch (side) {
            case 0: return q.x >= 0;
            case 1: return q.x <= width;
            case 2: return q.y >= 0;
            default: return q.y <= height;
            }
        };
        auto cut = [&](pxy a, pxy b) {
            // Called only when one end is inside and the other is not, so the divisor cannot be 0.
            // From x = -10 to x = 30 against the left side, t is 10 / 40 = 0.25.
            const double t =
                side < 2 ? ((side ? width : 0) - a.x) / (b.x - a.x) : ((side == 3 ? height : 0) - a.y) / (b.y - a.y);
            return pxy{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        std::vector<pxy> out;
        for (size_t k = 0; k < p.size(); k++) {
            const pxy a = p[k], b = p[(k + 1) % p.size()];
            if (inside(a))
                out.push_back(a);
            if (inside(a) != inside(b))
                out.push_back(cut(a, b));
        }
        p = out;
    }
    return p;
}

} // namespace

void scene_setup()
{
    for (int p = 0; p < 6; p++)
        make_page(
            uint32_t(p), PAGES[p].w, PAGES[p].h, [p](int x, int y) { return page_texel(p, x, y); },
            [p](int k, int t) { return page_colour(p, k, t); });
    g_wr32(DEPTH_CUE, 1);
    g_wr32(LIT, 1);
    const uint32_t light = LIGHTS + 120;
    const float radius = 40, intensity = 900, attenuation = 1.0f / 1600;
    memcpy(g_span(light, g_room(light)).data(), &radius, 4);
    memcpy(g_span(light + 4, g_room(light + 4)).data(), &intensity, 4);
    memcpy(g_span(light + 12, g_room(light + 12)).data(), &attenuation, 4);
}

std::vector<scene_item> textured_scene(int count, uint32_t seed, int width, int height)
{
    // The height must be at least 56: below that int(cy) - 20 drops under 1 and the sky loop has
    // no valid range to give rnd.
    uint32_t s = seed;
    auto rnd = [&](int n) {
        // The product wraps at 32 bits. The low eight bits are shifted out because the low bits of
        // such a generator repeat quickly. n must be positive.
        s = s * 1664525u + 1013904223u;
        return int((s >> 8) % uint32_t(n));
    };
    std::vector<scene_item> out;
    const double cx = width / 2.0, cy = height * 0.375, f = width * 0.8, eye = 20;
    // 32 units per pixel, with 16 pixels (512 units) added: pixel 10 becomes 832.
    auto sub = [](double pixel) { return int32_t(std::lround(32 * pixel + 512)); };
    // Clipped to the screen; false when nothing of it is left.
    auto outline = [&](poly3d& p, std::vector<pxy> corners) {
        p.points.clear();
        for (pxy q : clip(corners, width, height))
            p.points.push_back({sub(q.x), sub(q.y)});
        return p.points.size() >= 3;
    };
    // Four entries per unit of depth: z = 16 gives 64. The floor of 8 keeps 3D shapes behind the
    // HUD at 0 even after the 1 or 2 taken off below.
    auto depth_of = [](double z) { return uint32_t(std::clamp(z * 4, 8.0, 4000.0)); };

    // The ground: bands from depth 16 outwards, 1.1 times deeper each, in
    // cells of two clockwise triangles; texels follow the world's x and z.
    constexpr int BANDS = 40, COLS = 25;
    const double tex_scale = 0.25; // world units per texel
    for (int k = 0; k < BANDS; k++) {
        const double z0 = 16 * std::pow(1.1, k), z1 = z0 * 1.1;
        const double y0 = cy + f * eye / z0, y1 = cy + f * eye / z1;
        for (int c = 0; c < COLS; c++) {
            const double xa = -500 + 1000.0 * c / COLS, xb = xa + 1000.0 / COLS;
            const pxy near_l{cx + f * xa / z0, y0}, near_r{cx + f * xb / z0, y0};
            const pxy far_l{cx + f * xa / z1, y1}, far_r{cx + f * xb / z1, y1};
            const bool road = c == COLS / 2 || c == COLS / 2 - 1;
            poly3d p;
            p.flags = 0x1;
            p.texture = uint16_t(road ? 1 : (k / 8 + c / 5) % 3 == 0 ? 2 : 0);
            p.fog = 1000;
            p.ref_x = float(32 * cx + 512);
            p.ref_y = float(32 * cy + 512);
            // Slot 6 carries 1/z, slots 0 and 1 the texel coordinates over z times 4096, all
            // measured from the horizon point. On the ground 1/z is (y - cy) / (f * eye), so it
            // needs only a y gradient; x / z follows the screen's x alone, and z / z is constant.
            p.gy[6] = float(1 / (32 * f * eye));
            p.gx[0] = float(4096 / (32 * f * tex_scale));
            p.base[1] = float(4096 / tex_scale);
            p.z_min = 1;
            p.z_max = 5000;
            if (outline(p, {far_l, far_r, near_r}))
                out.push_back({p.build(), depth_of(z0)});
            if (outline(p, {far_l, near_r, near_l}))
                out.push_back({p.build(), depth_of(z0)});
        }
    }

    const size_t ground = out.size();

    // Objects standing on the ground: flat-on triangles and quads at their
    // depth, some keyed, lit by the point light, plain, or marking a shadow.
    const int objects = std::max(0, count - int(out.size()) - 360);
    // objects holds back 360 of count: sky, loose shapes and HUD add 61 + 80 + 68 = 209 packets,
    // and the rest is room for the shadows of about one object in four.
    for (int i = 0; i < objects; i++) {
        const double z = 20 * std::pow(1.1, rnd(36)), x_world = rnd(300) - 150;
        const double size = 1 + rnd(3), px = cx + f * x_world / z, base = cy + f * eye / z;
        const double s_px = f * size / z, top = base - s_px * (1 + rnd(2));
        const int kind = rnd(20);
        poly3d p;
        p.texture = uint16_t(kind < 4 ? 4 : 3 + rnd(3) % 3);
        p.flags = kind < 4 ? 0x9 : kind < 6 ? 0x41 : kind < 9 ? 0x4001 : kind < 11 ? 0x81 : 0x1;
        p.fog = 1000;
        // One texel per pixel at depth z, the object's texels from its corner.
        const double tpp = 32.0 * 8 / std::max(8.0, s_px);
        p.ref_x = float(32 * px + 512);
        p.ref_y = float(32 * top + 512);
        // 128 is 4096 / 32, the ground's texel scale per subpixel. tpp spreads 256 texels over any
        // width from 8 pixels up: at s_px = 64 it is 4. Narrower objects stay at 32 texels per
        // pixel.
        p.gx[0] = float(128 * tpp / z);
        p.gy[1] = float(128 * tpp / z);
        p.base[6] = float(1 / z);
        p.z_min = 1;
        p.z_max = 5000;
        if (p.flags & 0x4000) {
            p.light = 1;
            p.gx[2] = float(0.03 / z);
            p.base[2] = float(-10 / z);
            p.base[3] = float(rnd(40) / z);
        }
        const double w2 = s_px / 2;
        const bool drawn = rnd(2) ? outline(p, {{px - w2, top}, {px + w2, top}, {px + w2, base}, {px - w2, base}})
                                  : outline(p, {{px, top}, {px + w2, base}, {px - w2, base}});
        // At z = 20 the object goes in at depth 78 and its shadow at 79, so the object comes first
        // in draw order.
        if (drawn)
            out.push_back({p.build(), depth_of(z) - 2});
        if (rnd(4) == 0) {
            // Its shadow on the ground, nearer than the ground behind it.
            poly3d shadow = p;
            // The copy keeps the object's gradients and reference point, and is tried even when
            // the object itself was clipped away.
            shadow.flags = 0x3;
            shadow.texture = 4;
            if (outline(
                    shadow,
                    {{px - w2, base - 2}, {px + 1.5 * w2, base - 2}, {px + 1.5 * w2, base + 3}, {px - w2, base + 3}}))
                out.push_back({shadow.build(), depth_of(z) - 1});
        }
    }

    // Sky: clouds on the keyed page and a few windows of the rock page.
    for (int i = 0; i < 60; i++) {
        const int x = rnd(width + 40) - 40, y = rnd(int(cy) - 20), w = 16 + rnd(48), h = 8 + rnd(24);
        out.push_back({rnd(3) ? sprite(x, y, w, h, 4) : sprite_window(x, y, w, h, 0, 0, 255, 255, 2), 4000});
    }
    // Depth 4090 lies behind the clouds' 4000. The 24 extra rows reach below the horizon, which
    // the farthest ground band stops short of.
    out.push_back({rect(0x6080C0, 0, 0, width, int(cy) + 24), 4090});

    // Textured 2D triangles and polygons, flat shapes and lines over the ground.
    for (int i = 0; i < 80; i++) {
        const int x = rnd(width), y = int(cy) + rnd(height - int(cy)), s = 6 + rnd(30);
        const uint32_t depth = 200 + uint32_t(rnd(2000));
        switch (rnd(5)) {
        case 0:
            out.push_back({tex_tri({x, y, 0, 0}, {x + s, y + rnd(s / 2 + 1), 63, 0}, {x, y + s, 0, 63}, 3), depth});
            break;
        case 1: {
            const tex_poly_ref ref[3] = {{x, y, 0, 0}, {x + s, y, 32 << 12, 0}, {x, y + s, 0, 32 << 12}};
            out.push_back({tex_poly(0x8, rnd(4), ref, 5, {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}), depth});
            break;
        }
        case 2:
            out.push_back(
                {flat(0x20, uint32_t(rnd(1 << 24)), {{x, y}, {x + s, y + s / 3}, {x + s / 2, y + s}}), depth});
            break;
        case 3:
            out.push_back({poly(uint16_t(rnd(65536)), 5,
                                {{x, y}, {x + s, y}, {x + s + 4, y + s / 2}, {x + s, y + s}, {x, y + s}}),
                           depth});
            break;
        default: {
            // One draw after another: the order of a call's arguments is the compiler's.
            const uint32_t rgb = uint32_t(rnd(1 << 24));
            const int x1 = x + rnd(40) - 20, y1 = y + rnd(40) - 20;
            out.push_back({flat(0x40, rgb, {{x, y}, {x1, y1}}), depth});
        }
        }
    }

    // The HUD, nearest of all.
    for (int i = 0; i < 40; i++)
        out.push_back(
            {rect(0x202020 + 0x10101 * uint32_t(i % 8), 8 + 14 * i, height - 28, 20 + 14 * i, height - 12), 0});
    for (int i = 0; i < 8; i++)
        out.push_back({sprite(width - 40 - 36 * i, 8, 32, 32, 4), 0});
    for (int i = 0; i < 20; i++)
        out.push_back({flat(0x40, 0xFFFF40, {{width - 150 + 6 * i, 50}, {width - 150 + 6 * i + rnd(9) - 4, 80}}), 0});
    // Removes only packets after the ground, at random. count must not be below the ground's own
    // number of packets, or rnd is asked for a range of 0 once only ground is left.
    while (int(out.size()) > count)
        out.erase(out.begin() + int(ground) + rnd(int(out.size() - ground)));
    return out;
}

std::vector<bytes> in_draw_order(const std::vector<scene_item>& items)
{
    std::vector<const scene_item*> order;
    for (const scene_item& it : items)
        order.push_back(&it);
    // The sort must be stable: the HUD's packets all have depth 0 and keep the order they were
    // built in.
    std::stable_sort(order.begin(), order.end(),
                     [](const scene_item* a, const scene_item* b) { return a->depth < b->depth; });
    std::vector<bytes> out;
    for (const scene_item* it : order)
        out.push_back(it->packet);
    return out;
}

bool write_bmp(const std::string& path, const uint8_t* pixels, int width, int height, int pitch)
{
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 and gets 16.
    const int stride = (3 * width + 3) & ~3;
    std::vector<uint8_t> b(54 + size_t(stride) * size_t(height));
    // Copies v in the host's byte order, so the header comes out right only on a little-endian
    // machine.
    auto w32 = [&](size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    w32(2, uint32_t(b.size()));
    w32(10, 54);
    w32(14, 40);
    w32(18, uint32_t(width));
    w32(22, uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint16_t c;
            memcpy(&c, pixels + size_t(y) * size_t(pitch) + 2 * size_t(x), 2);
            // With a positive height the file stores the bottom row first, so rows are flipped
            // here.
            uint8_t* o = b.data() + 54 + size_t(height - 1 - y) * size_t(stride) + 3 * size_t(x);
            // Blue, green, red in the file. Repeating the top bits at the bottom keeps full scale
            // full: 31 becomes 248 | 7 = 255.
            o[0] = uint8_t((c & 31) << 3 | (c & 31) >> 2);
            o[1] = uint8_t((c >> 5 & 63) << 2 | (c >> 5 & 63) >> 4);
            o[2] = uint8_t((c >> 11) << 3 | (c >> 11) >> 2);
        }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first, so the file is closed even after a short write, and a failed last flush
    // is reported too.
    return fclose(f) == 0 && ok;
}

} // namespace raster_test
