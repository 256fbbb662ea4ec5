// The game's fixed-point math library: sine and arctangent tables, angle wraps,
// matrices and frame-scaled steps, bit for bit as the game computes them.
#pragma once
#include <cstdint>

struct kx5_matrix {
    int32_t m[9]; // row order, 4096 = 1.0
};
struct kx5_vector {
    int32_t v[3];
};
struct kx5_angles {
    int16_t a[3];
};

constexpr uint32_t GAME_TICKS60 = 0x4e8300;
constexpr uint32_t GAME_FPS = 0x4e8304;
constexpr uint32_t GAME_ATAN_TABLE = 0x4e8a0c;

int kx5_math_load_tables(const char* sine_path, const char* exe_path);
// True once a load of both tables has succeeded (start-up's, say).
bool kx5_math_tables_loaded();
// Loads the tables from the data folder unless they are loaded; stops the program when it cannot.
void kx5_math_ensure_loaded();
// Empty tables, not loaded, and the frame state at 60 frames a second.
void kx5_math_reset();

int32_t kx5_sin(int32_t angle);
int32_t kx5_cos(int32_t angle);
void kx5_sincos(int32_t angle, int32_t* cos_out, int32_t* sin_out);
int32_t kx5_atan2(int32_t y, int32_t x);
void kx5_build_matrix(const kx5_angles* angles, kx5_matrix* out);
void kx5_mat_vec_mul_col(const kx5_matrix* m, const kx5_vector* v, kx5_vector* out);
void kx5_mat_vec_mul_row(const kx5_matrix* m, const kx5_vector* v, kx5_vector* out);
void kx5_matrix_transpose(const kx5_matrix* in, kx5_matrix* out);
void kx5_matrix_load(const kx5_matrix* m);
void kx5_matrix_multiply(const kx5_matrix* m, kx5_matrix* out);
// a x b through the current matrix, which it leaves set to a.
inline kx5_matrix kx5_matrix_product(const kx5_matrix& a, const kx5_matrix& b)
{
    kx5_matrix out;
    kx5_matrix_load(&a);
    kx5_matrix_multiply(&b, &out);
    return out;
}
inline kx5_matrix kx5_matrix_transposed(const kx5_matrix& m)
{
    kx5_matrix t;
    kx5_matrix_transpose(&m, &t);
    return t;
}
void kx5_angle_wrap16(int16_t* p);
void kx5_angle_wrap32(int32_t* p);
inline int32_t kx5_angle_wrapped(int32_t a)
{
    kx5_angle_wrap32(&a);
    return a;
}
void kx5_angle_wrap32x3(int32_t* p);
int32_t kx5_angle_interp(int32_t a, int32_t b, int32_t percent);
// The integer square root: the largest r with r * r <= v.
uint32_t kx5_isqrt(uint32_t v);
// The same for a 64-bit value (the root fits 32 bits).
uint32_t kx5_isqrt64(uint64_t v);
int32_t kx5_angle_step(int32_t a, int32_t b, int32_t percent);
int32_t kx5_value_approach(int32_t rate, int32_t value, int32_t target, int32_t percent);

uint32_t kx5_frame_ticks60();
void kx5_set_frame_ticks60(uint32_t value);
int32_t kx5_frame_fps();
void kx5_set_frame_fps(int32_t value);
// Copies the game's frame state from guest memory into the mirrors.
void kx5_refresh_frame_mirrors();
