// A record's field as host code reads it from a copy of the record's bytes (a
// packet the rasterizer holds, the light table copied for one call, a file in
// host memory). The record's view names the field once, with its type and its
// offset; the guest accessor and every host read take both from there:
//
//     struct sprite_packet : host_record<sprite_packet, 24> {
//         static constexpr host_field<int16_t, 8> x_field{};
//         auto x() const { return at(x_field); }
//     };
//     const int16_t x = sprite_packet::x_field(bytes);
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>
#include <cstring>

template <class T, uint32_t OFFSET>
struct host_field {
    using type = T;
    static constexpr uint32_t offset = OFFSET;
    // The field of the record whose bytes start at p.
    [[gnu::always_inline]] T operator()(const uint8_t* p) const
    {
        T v;
        memcpy(&v, p + OFFSET, sizeof v);
        return v;
    }
    [[gnu::always_inline]] void put(uint8_t* p, T v) const { memcpy(p + OFFSET, &v, sizeof v); }
};

// The base of a view whose fields host code also reads from copies.
template <class R, uint32_t SIZE>
class host_record : public guest::record<R, SIZE> {
public:
    constexpr host_record() = default;
    explicit constexpr host_record(uint32_t a) : guest::record<R, SIZE>(a) {}

protected:
    template <class T, uint32_t OFFSET>
    [[gnu::always_inline]] constexpr guest::ref<T> at(host_field<T, OFFSET>) const
    {
        return this->template field<T, OFFSET>();
    }
};
