/*
 * Computes fixed-point sines, arctangents, matrix products, wrapped angles and frame-scaled steps,
 * with 4096 standing for 1.0 and for a full turn of the tables. The sine table comes from its own
 * file, the arctangent table from inside the executable; the guest adapters that need them load
 * them on first use, while the plain functions take whatever the tables hold. The step functions
 * scale by a host copy of the game's tick count, which their adapters refresh first.
 * kx5_matrix_multiply takes its left factor from the last kx5_matrix_load.
 */
#include "host/gamelib/kx5math.h"

#include "host/runtime/bind.h"
#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/host_path.h"
#include "host/runtime/loader.h"
#include "host/runtime/pe.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t SINTAB_BYTES = 4096;
constexpr size_t HEAD_BYTES = 1024;
constexpr uint32_t ATAN_END = GAME_ATAN_TABLE + 1026 - 1; // last byte of the table
constexpr int ATAN_LAST = 512;

// A quarter wave; sin_at and cos_at mirror and negate it for the other three quarters.
int32_t s_sintab[1024];
int16_t s_atan[ATAN_LAST + 1];
// Left factor of kx5_matrix_multiply; all zero until a matrix is loaded.
kx5_matrix s_mat;
int16_t s_ticks60 = 1;
int32_t s_fps = 60;
bool loaded;

// Products and sums wrap as the game's 32-bit arithmetic does.
int32_t mul(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) * uint32_t(b));
}

int32_t add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t sub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}

// Division rounding toward zero; the one quotient that overflows wraps.
int32_t quot(int32_t a, int32_t b)
{
    // INT32_MIN / -1 is 2147483648 in 64 bits and wraps back to INT32_MIN. The divisor must not be
    // zero.
    return int32_t(uint32_t(int64_t(a) / int64_t(b)));
}

// Drops the 12 fraction bits toward zero: -4097 gives -1, where a plain shift would give -2.
int32_t q(int32_t v)
{
    return v >= 0 ? v >> 12 : int32_t(-((-int64_t(v)) >> 12));
}

// The game's wrap steps by 4095, so its result is the one value congruent
// to v modulo 4095 within -2047..2047.
int32_t wrap(int64_t v)
{
    // 2048 gives 4095 % 4095 - 2047 = -2047, and 4096 gives 6143 % 4095 - 2047 = 1, not 0.
    int64_t r = (v + 2047) % 4095;
    if (r < 0)
        r += 4095;
    return int32_t(r - 2047);
}

// Takes an index of 0..4095. The second quarter reads the table backwards, so 1024 repeats entry
// 1023, and the second half negates the first.
int32_t sin_at(uint32_t i)
{
    if (i < 1024)
        return s_sintab[i];
    if (i < 2048)
        return s_sintab[2047 - i];
    if (i < 3072)
        return sub(0, s_sintab[i - 2048]);
    return sub(0, s_sintab[4095 - i]);
}

int32_t cos_at(uint32_t i)
{
    if (i < 1024)
        return s_sintab[1023 - i];
    if (i < 2048)
        return sub(0, s_sintab[i - 1024]);
    if (i < 3072)
        return sub(0, s_sintab[3071 - i]);
    return s_sintab[i - 3072];
}

// Sine and cosine of an angle whose sign was already taken at its own width.
void sin_cos(int32_t angle, int32_t* s, int32_t* c)
{
    uint32_t i = uint32_t(angle) & 4095;
    // Negative whole turns such as -4096 get the exact pair 0 and 4096; angle 0 and positive whole
    // turns read entries 0 and 1023 instead.
    if (angle < 0 && i == 0) {
        *s = 0;
        *c = 4096;
        return;
    }
    *s = sin_at(i);
    *c = cos_at(i);
}

// A quotient out of 0..512 only comes from products that wrapped; the game
// then reads the bytes around its table, so those come from guest memory.
int32_t atan_at(int32_t i)
{
    if (i >= 0 && i <= ATAN_LAST)
        return s_atan[i];
    // A negative index wraps to an address below the table; without guest memory the result is 0.
    return rt_mem_reserved() ? int16_t(g_rd16(GAME_ATAN_TABLE + 2 * uint32_t(i))) : 0;
}

// Widens with sign, so a count of 32768 or more turns negative and the step functions, which test
// t > 0, see no time passed.
int32_t ticks()
{
    return s_ticks60;
}

// Keeps r from passing the target b when coming from a. A result on the far side of a goes through
// unchanged, which lets kx5_angle_interp cross the wrap point.
int32_t limit(int32_t a, int32_t b, int32_t r)
{
    if (a < b)
        return r < b ? r : b;
    return r > b ? r : b;
}

int load_sine(const char* path, int32_t* table)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "kx5math: cannot open %s\n", path);
        return -1;
    }
    uint8_t buf[SINTAB_BYTES];
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    if (n < sizeof buf) {
        fprintf(stderr, "kx5math: %s is %zu bytes, expected %zu\n", path, n, sizeof buf);
        return -1;
    }
    for (int i = 0; i < 1024; i++)
        table[i] = int32_t(le32(buf + 4 * i));
    return 0;
}

// Finds the file offset of the arctangent table from the first 1024 bytes of
// the executable; -1 when no section's raw data holds it all.
int64_t atan_offset(FILE* f)
{
    uint8_t head[HEAD_BYTES];
    if (fread(head, 1, sizeof head, f) != sizeof head)
        return -1;
    pe_headers h;
    if (pe_read_headers(&h, head, sizeof head) != PE_OK)
        return -1;
    pe_section_header s;
    for (uint32_t i = 0; pe_section_at(&h, i, &s) == PE_OK; i++) {
        uint64_t va = uint64_t(h.image_base) + s.rva;
        // For a section at 0x4e0000 with raw data at file offset 0x1000, the table would start at
        // 0x1000 + 0x8a0c = 0x9a0c, and the raw size must be at least 0x8e0e.
        if (va <= GAME_ATAN_TABLE && va + s.raw_size > ATAN_END)
            return int64_t(s.raw_offset + (GAME_ATAN_TABLE - va));
    }
    return -1;
}

int load_atan(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "kx5math: cannot open %s\n", path);
        return -1;
    }
    bool ok = false;
    int64_t at = atan_offset(f);
    uint8_t buf[2 * (ATAN_LAST + 1)];
    if (at >= 0 && fseeko(f, off_t(at), SEEK_SET) == 0 && fread(buf, 1, sizeof buf, f) == sizeof buf) {
        for (int i = 0; i <= ATAN_LAST; i++)
            s_atan[i] = int16_t(le16(buf + 2 * i));
        // Checks the shape of what was read: it starts at 0, never falls and ends near 512, an
        // eighth of a turn, the angle for a ratio of one.
        ok = s_atan[0] == 0 && s_atan[ATAN_LAST] >= 496 && s_atan[ATAN_LAST] <= 512;
        for (int k = 1; ok && k <= ATAN_LAST; k++)
            ok = s_atan[k] >= s_atan[k - 1];
    }
    fclose(f);
    if (!ok) {
        fprintf(stderr, "kx5math: atan table not found in %s (is this the 1997 PC KX5.EXE?)\n", path);
        return -1;
    }
    return 0;
}

// The dispatcher copies the frame state in before every guest call, and
// start-up loads the tables, through the runtime's hooks.
struct kx5math_hooks {
    kx5math_hooks()
    {
        static const rt_frame_mirror mirror = {GAME_TICKS60, &s_ticks60, GAME_FPS, &s_fps};
        rt_set_frame_mirror(&mirror);
        rt_set_table_loader(kx5_math_load_tables);
    }
} kx5math_hooks_instance;

} // namespace

// Returns 0, -1 when the sine file fails or -2 when the arctangent table does. After -1 both
// tables and the loaded flag are as before; after -2 the new sine table is in place but the flag
// is false.
int kx5_math_load_tables(const char* sine_path, const char* exe_path)
{
    // A short file leaves the table as it was.
    int32_t table[1024];
    if (load_sine(sine_path, table) != 0)
        return -1;
    memcpy(s_sintab, table, sizeof table);
    // A failed read may have left part of the arctangent table.
    loaded = load_atan(exe_path) == 0;
    if (!loaded)
        return -2;
    return 0;
}

void kx5_math_reset()
{
    memset(s_sintab, 0, sizeof s_sintab);
    memset(s_atan, 0, sizeof s_atan);
    s_mat = {};
    s_ticks60 = 1;
    s_fps = 60;
    loaded = false;
}

bool kx5_math_tables_loaded()
{
    return loaded;
}

void kx5_math_ensure_loaded()
{
    if (loaded)
        return;
    char sine[1024], exe[1024];
    w32_host_path("SINTAB.DAT", sine, sizeof sine);
    w32_host_path("KX5.EXE", exe, sizeof exe);
    if (kx5_math_load_tables(sine, exe) != 0)
        rt_stop("math tables: SINTAB.DAT / KX5.EXE in the game's data folder", 0);
    loaded = true;
}

int32_t kx5_sin(int32_t angle)
{
    int32_t s, c;
    sin_cos(angle, &s, &c);
    return s;
}

int32_t kx5_cos(int32_t angle)
{
    int32_t s, c;
    sin_cos(angle, &s, &c);
    return c;
}

// Narrows the angle to 16 bits, unlike kx5_sin and kx5_cos: 61440 becomes -4096 and gives a cosine
// of exactly 4096, while kx5_cos(61440) reads entry 1023.
void kx5_sincos(int32_t angle, int32_t* cos_out, int32_t* sin_out)
{
    sin_cos(int16_t(angle), sin_out, cos_out);
}

// Divides the smaller magnitude, times 512, by the larger and adds the table entry to the nearest
// axis or takes it away. y = 100, x = 200 reads entry 51200 / 200 = 256; y = 200, x = 100 reads
// the same entry and returns 1024 minus it.
int32_t kx5_atan2(int32_t y, int32_t x)
{
    // The axes go first because the divisions below need both values non-zero; 0, 0 gives 1024.
    if (x == 0)
        return y < 0 ? -1024 : 1024;
    if (y == 0)
        return x > 0 ? 0 : 2048;
    // Wraps once a value reaches 4194304, since 512 times that is 2^31; atan_at may then get an
    // index outside its table.
    int32_t y5 = mul(y, 512), x5 = mul(x, 512);
    int64_t ay = y < 0 ? -int64_t(y) : y, ax = x < 0 ? -int64_t(x) : x;
    bool flat = ay < ax;
    int32_t r;
    if (x > 0 && y > 0)
        r = flat ? atan_at(quot(y5, x)) : 1024 - atan_at(quot(x5, y));
    else if (x > 0)
        r = flat ? -atan_at(quot(sub(0, y5), x)) : atan_at(quot(x5, sub(0, y))) - 1024;
    else if (y > 0)
        r = flat ? 2048 - atan_at(quot(y5, sub(0, x))) : atan_at(quot(sub(0, x5), y)) + 1024;
    else
        r = flat ? atan_at(quot(y5, x)) - 2048 : -1024 - atan_at(quot(x5, y));
    return int16_t(r);
}

void kx5_build_matrix(const kx5_angles* angles, kx5_matrix* out)
{
    int32_t sX, cX, sY, cY, sZ, cZ;
    sin_cos(angles->a[0], &sX, &cX);
    sin_cos(angles->a[1], &sY, &cY);
    sin_cos(angles->a[2], &sZ, &cZ);
    // Three factors of 4096 would reach 2^36 and overflow, so the product of the first two is
    // scaled back by q before the third comes in. Moving this rounding would change the low bits
    // of the results.
    int32_t t1 = q(mul(sX, sY));
    int32_t t2 = q(mul(sX, cY));
    int32_t* m = out->m;
    m[0] = q(add(mul(cZ, cY), mul(t1, sZ)));
    m[1] = q(sub(mul(t1, cZ), mul(sZ, cY)));
    m[2] = q(mul(cX, sY));
    m[3] = q(mul(sZ, cX));
    m[4] = q(mul(cZ, cX));
    m[5] = sub(0, sX);
    m[6] = q(sub(mul(sZ, t2), mul(sY, cZ)));
    m[7] = q(add(mul(t2, cZ), mul(sY, sZ)));
    m[8] = q(mul(cX, cY));
}

// Each product reads every input before any output is written, so callers
// may pass the same record as input and output.
void kx5_mat_vec_mul_col(const kx5_matrix* m, const kx5_vector* v, kx5_vector* out)
{
    const int32_t* a = m->m;
    kx5_vector r;
    // The products are summed before the single rounding in q. A component of 524288 times an
    // entry of 4096 is 2^31 and wraps.
    for (int i = 0; i < 3; i++)
        r.v[i] = q(add(add(mul(a[3 * i], v->v[0]), mul(a[3 * i + 1], v->v[1])), mul(a[3 * i + 2], v->v[2])));
    *out = r;
}

// Multiplies by the transpose of m, so for a rotation matrix it undoes kx5_mat_vec_mul_col apart
// from rounding and wrapping.
void kx5_mat_vec_mul_row(const kx5_matrix* m, const kx5_vector* v, kx5_vector* out)
{
    const int32_t* a = m->m;
    kx5_vector r;
    for (int c = 0; c < 3; c++)
        r.v[c] = q(add(add(mul(a[c], v->v[0]), mul(a[3 + c], v->v[1])), mul(a[6 + c], v->v[2])));
    *out = r;
}

void kx5_matrix_transpose(const kx5_matrix* in, kx5_matrix* out)
{
    kx5_matrix r;
    for (int i = 0; i < 3; i++)
        for (int c = 0; c < 3; c++)
            r.m[3 * c + i] = in->m[3 * i + c];
    *out = r;
}

void kx5_matrix_load(const kx5_matrix* m)
{
    s_mat = *m;
}

// Gives the loaded matrix times m. The result does not become the loaded matrix, so one load can
// serve several products.
void kx5_matrix_multiply(const kx5_matrix* m, kx5_matrix* out)
{
    const int32_t* a = s_mat.m;
    const int32_t* b = m->m;
    kx5_matrix r;
    for (int i = 0; i < 3; i++)
        for (int c = 0; c < 3; c++)
            r.m[3 * i + c] =
                q(add(add(mul(a[3 * i], b[c]), mul(a[3 * i + 1], b[3 + c])), mul(a[3 * i + 2], b[6 + c])));
    *out = r;
}

void kx5_angle_wrap16(int16_t* p)
{
    *p = int16_t(wrap(*p));
}

void kx5_angle_wrap32(int32_t* p)
{
    *p = wrap(*p);
}

void kx5_angle_wrap32x3(int32_t* p)
{
    for (int i = 0; i < 3; i++)
        p[i] = wrap(p[i]);
}

// Moves a toward b the short way round, by percent of the gap per tick. From 2000 to -2000 the
// wrapped gap is 95, not -4000; 50 percent over 2 ticks steps 9500 / 100 = 95 to 2095, which wraps
// to -2000.
int32_t kx5_angle_interp(int32_t a, int32_t b, int32_t percent)
{
    int32_t d = wrap(sub(b, a));
    int32_t t = ticks();
    int32_t s = t > 0 ? quot(mul(mul(percent, t), d), 100) : 0;
    int32_t r;
    // The division can round a small step to 0; a then moves by one unit so that it does not stall
    // short of b.
    if (s != 0)
        r = limit(a, b, add(a, s));
    else if (a == b)
        r = a;
    else
        r = d <= 0 ? sub(a, 1) : add(a, 1);
    return wrap(r);
}

// Works on the plain difference and wraps neither gap nor result. At 10 percent and 1 tick, 0
// moves to 100 toward 1000, but to 1 toward 5, where the step rounds to 0.
int32_t kx5_angle_step(int32_t a, int32_t b, int32_t percent)
{
    int32_t t = ticks();
    int32_t s = t > 0 ? quot(mul(mul(percent, sub(b, a)), t), 100) : 0;
    if (s != 0)
        return limit(a, b, add(a, s));
    if (a == b)
        return a;
    return sub(b, a) <= 0 ? sub(a, 1) : add(a, 1);
}

// The step comes from rate, not from the distance left: value 90, target 100, rate 20, percent 100
// and 1 tick make 110, which limit cuts to 100. The sign of rate has to point toward target.
int32_t kx5_value_approach(int32_t rate, int32_t value, int32_t target, int32_t percent)
{
    int32_t t = ticks();
    int32_t s = t > 0 ? quot(mul(mul(rate, percent), t), 100) : 0;
    if (s != 0)
        return limit(value, target, add(value, s));
    if (value == target)
        return value;
    return rate <= 0 ? sub(value, 1) : add(value, 1);
}

uint32_t kx5_frame_ticks60()
{
    return uint16_t(s_ticks60);
}

// Sets the host copy alone, from the low 16 bits; the next refresh from guest memory replaces it.
void kx5_set_frame_ticks60(uint32_t value)
{
    s_ticks60 = int16_t(value);
}

int32_t kx5_frame_fps()
{
    return s_fps;
}

void kx5_set_frame_fps(int32_t value)
{
    s_fps = value;
}

void kx5_refresh_frame_mirrors()
{
    if (!rt_mem_reserved())
        return;
    s_ticks60 = int16_t(g_rd16(GAME_TICKS60));
    s_fps = int32_t(g_rd32(GAME_FPS));
}

namespace {

// Guest records are copied in and out whole: a record that would run past
// the end of guest memory is left alone (the call then does nothing).
bool guest_fits(uint32_t address, uint64_t size)
{
    return !g_span(address, size).empty();
}

int32_t arg(const uint32_t* w, int n, int i)
{
    return int32_t(rt_arg(w, n, i));
}

uint64_t result(int32_t v)
{
    // Returns -1 as 0xffffffff with the upper half zero; a direct conversion would extend the sign
    // to 64 bits.
    return uint32_t(v);
}

uint64_t b_math_sin(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    return result(kx5_sin(arg(w, n, 0)));
}

uint64_t b_math_cos(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    return result(kx5_cos(arg(w, n, 0)));
}

uint64_t b_math_atan2(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    return result(kx5_atan2(arg(w, n, 0), arg(w, n, 1)));
}

uint64_t b_math_sincos(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    uint32_t cos_at = rt_arg(w, n, 1), sin_at = rt_arg(w, n, 2);
    // Both addresses are tested before either is written, so one bad address leaves the other
    // target untouched.
    if (!guest_fits(cos_at, 4) || !guest_fits(sin_at, 4))
        return 0;
    int32_t c, s;
    kx5_sincos(arg(w, n, 0), &c, &s);
    g_put(cos_at, c);
    g_put(sin_at, s);
    return 0;
}

// The matrix is kept on the host for later matrix_multiply calls; an unreadable address leaves the
// previous one loaded.
uint64_t b_matrix_load_globals(const uint32_t* w, int n)
{
    kx5_matrix m;
    if (g_get(rt_arg(w, n, 0), m))
        kx5_matrix_load(&m);
    return 0;
}

uint64_t b_matrix_transpose(const uint32_t* w, int n)
{
    kx5_matrix in, out;
    if (g_get(rt_arg(w, n, 0), in) && guest_fits(rt_arg(w, n, 1), sizeof out)) {
        kx5_matrix_transpose(&in, &out);
        g_put(rt_arg(w, n, 1), out);
    }
    return 0;
}

uint64_t b_matrix_multiply(const uint32_t* w, int n)
{
    kx5_matrix m, out;
    if (g_get(rt_arg(w, n, 0), m) && guest_fits(rt_arg(w, n, 1), sizeof out)) {
        kx5_matrix_multiply(&m, &out);
        g_put(rt_arg(w, n, 1), out);
    }
    return 0;
}

uint64_t b_math_build_matrix(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    kx5_angles a;
    kx5_matrix out;
    if (g_get(rt_arg(w, n, 0), a) && guest_fits(rt_arg(w, n, 1), sizeof out)) {
        kx5_build_matrix(&a, &out);
        g_put(rt_arg(w, n, 1), out);
    }
    return 0;
}

uint64_t b_math_normalize_int3(const uint32_t* w, int n)
{
    int32_t v[3];
    if (g_get(rt_arg(w, n, 0), v)) {
        kx5_angle_wrap32x3(v);
        g_put(rt_arg(w, n, 0), v);
    }
    return 0;
}

uint64_t b_math_angle_wrap32(const uint32_t* w, int n)
{
    int32_t v;
    if (g_get(rt_arg(w, n, 0), v)) {
        kx5_angle_wrap32(&v);
        g_put(rt_arg(w, n, 0), v);
    }
    return 0;
}

uint64_t b_math_angle_normalize(const uint32_t* w, int n)
{
    int16_t v;
    if (g_get(rt_arg(w, n, 0), v)) {
        kx5_angle_wrap16(&v);
        g_put(rt_arg(w, n, 0), v);
    }
    return 0;
}

uint64_t b_math_angle_interp(const uint32_t* w, int n)
{
    kx5_refresh_frame_mirrors();
    return result(kx5_angle_interp(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2)));
}

uint64_t b_math_angle_step(const uint32_t* w, int n)
{
    kx5_refresh_frame_mirrors();
    return result(kx5_angle_step(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2)));
}

uint64_t b_math_value_approach(const uint32_t* w, int n)
{
    kx5_refresh_frame_mirrors();
    return result(kx5_value_approach(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2), arg(w, n, 3)));
}

uint64_t b_math_mat_vec_mul_col(const uint32_t* w, int n)
{
    kx5_matrix m;
    kx5_vector v, out;
    if (g_get(rt_arg(w, n, 0), m) && g_get(rt_arg(w, n, 1), v) &&
        guest_fits(rt_arg(w, n, 2), sizeof out)) {
        kx5_mat_vec_mul_col(&m, &v, &out);
        g_put(rt_arg(w, n, 2), out);
    }
    return 0;
}

uint64_t b_math_mat_vec_mul_row(const uint32_t* w, int n)
{
    kx5_matrix m;
    kx5_vector v, out;
    if (g_get(rt_arg(w, n, 0), m) && g_get(rt_arg(w, n, 1), v) &&
        guest_fits(rt_arg(w, n, 2), sizeof out)) {
        kx5_mat_vec_mul_row(&m, &v, &out);
        g_put(rt_arg(w, n, 2), out);
    }
    return 0;
}

} // namespace

RT_BIND_TABLE(core)
{
    rt_bind(0x48b624, b_math_sin, "math_sin");
    rt_bind(0x48b690, b_math_cos, "math_cos");
    rt_bind(0x48b71c, b_math_atan2, "math_atan2");
    rt_bind(0x48b8a0, b_math_sincos, "math_sincos");
    rt_bind(0x48b960, b_matrix_load_globals, "matrix_load_globals");
    rt_bind(0x48bc3c, b_matrix_transpose, "matrix_transpose");
    rt_bind(0x48bfb8, b_matrix_multiply, "matrix_multiply");
    rt_bind(0x48c360, b_math_build_matrix, "math_build_matrix");
    rt_bind(0x48c8e0, b_math_normalize_int3, "math_normalize_int3");
    rt_bind(0x48c9f4, b_math_angle_wrap32, "math_angle_wrap32");
    rt_bind(0x48ca2c, b_math_angle_normalize, "math_angle_normalize");
    rt_bind(0x48ca54, b_math_angle_interp, "math_angle_interp");
    rt_bind(0x48caec, b_math_angle_step, "math_angle_step");
    rt_bind(0x48cb04, b_math_value_approach, "math_value_approach");
    rt_bind(0x48cb80, b_math_mat_vec_mul_col, "math_mat_vec_mul_col");
    rt_bind(0x48cc14, b_math_mat_vec_mul_row, "math_mat_vec_mul_row");
}

// Finds the root one binary digit at a time, highest first, while v keeps the remainder. For 10, r
// stays 0 until bit is 4, which gives v = 6, r = 4; bit 1 then gives v = 1, r = 3.
uint32_t kx5_isqrt(uint32_t v)
{
    uint32_t r = 0;
    for (uint32_t bit = 1u << 30; bit; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

// Runs 32 rounds of the same method instead of 16. r can pass 32 bits midway, but the largest
// input ends at 4294967295, so the cast loses nothing.
uint32_t kx5_isqrt64(uint64_t v)
{
    uint64_t r = 0;
    for (uint64_t bit = uint64_t(1) << 62; bit; bit >>= 2) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return uint32_t(r);
}
