// Typed views of the game's records where they lie in guest memory. A record
// is defined once, beside the code that owns it, as a view type whose fields
// carry their type and offset; a caller reads and writes a field by name and
// never picks a width or a signedness:
//
//     struct car_stats : guest::record<car_stats, 228> {
//         using record::record;
//         auto health() const { return field<int32_t, 160>(); }
//     };
//     car_stats s{address};
//     s.health() = s.health() - 10;
//
// A field's address reaches guest memory as every guest address does: masked
// to the 64 MB block.
#pragma once
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace guest {

namespace detail {
// A guest address reaches the block masked to its 64 MB, as every guest
// access does; a field across the block's end wraps byte by byte.
template <class T>
[[gnu::always_inline]] inline T load(uint32_t a)
{
    T v;
    if (g_room(a) >= sizeof(T)) [[likely]] {
        memcpy(&v, rt_base + (a & GUEST_MASK), sizeof(T));
    } else {
        uint8_t b[sizeof(T)];
        for (uint32_t i = 0; i < sizeof(T); i++)
            b[i] = rt_base[(a + i) & GUEST_MASK];
        memcpy(&v, b, sizeof(T));
    }
    return v;
}
template <class T>
[[gnu::always_inline]] inline void store(uint32_t a, T v)
{
    if (g_room(a) >= sizeof(T)) [[likely]] {
        memcpy(rt_base + (a & GUEST_MASK), &v, sizeof(T));
    } else {
        uint8_t b[sizeof(T)];
        memcpy(b, &v, sizeof(T));
        for (uint32_t i = 0; i < sizeof(T); i++)
            rt_base[(a + i) & GUEST_MASK] = b[i];
    }
}
} // namespace detail

// A field of type T at a guest address. It converts to T and takes a T; it
// is a reference, so assigning one field to another copies the value.
template <class T>
class ref {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit constexpr ref(uint32_t at) : at_(at) {}
    constexpr ref(const ref&) = default;

    [[gnu::always_inline]] T get() const { return detail::load<T>(at_); }
    [[gnu::always_inline]] void set(T v) const { detail::store<T>(at_, v); }

    [[gnu::always_inline]] operator T() const { return get(); }
    [[gnu::always_inline]] const ref& operator=(T v) const
    {
        set(v);
        return *this;
    }
    const ref& operator=(const ref& other) const
    {
        set(other.get());
        return *this;
    }

    // The game's stores keep the field's width: a sum is cut to T.
    template <class V>
    const ref& operator+=(V v) const
    {
        set(T(get() + v));
        return *this;
    }
    template <class V>
    const ref& operator-=(V v) const
    {
        set(T(get() - v));
        return *this;
    }
    template <class V>
    const ref& operator|=(V v) const
    {
        set(T(get() | v));
        return *this;
    }
    template <class V>
    const ref& operator&=(V v) const
    {
        set(T(get() & v));
        return *this;
    }

    constexpr uint32_t address() const { return at_; }

private:
    uint32_t at_;
};

// N fields of type T one after another from a guest address; an index is not
// limited to N (the game indexes its tables by its own counts), only to the
// guest block.
template <class T, size_t N>
class array {
public:
    explicit constexpr array(uint32_t at) : at_(at) {}
    [[gnu::always_inline]] ref<T> operator[](size_t i) const { return ref<T>(at_ + uint32_t(i * sizeof(T))); }
    static constexpr size_t size() { return N; }
    constexpr uint32_t address() const { return at_; }

private:
    uint32_t at_;
};

// The base of a record's view: R is the record's view type, SIZE its size in
// bytes. Every field and block is checked at compile time to lie inside it.
template <class R, uint32_t SIZE>
class record {
public:
    static constexpr uint32_t size = SIZE;
    constexpr record() = default;
    explicit constexpr record(uint32_t at) : at_(at) {}
    constexpr uint32_t address() const { return at_; }
    explicit constexpr operator bool() const { return at_ != 0; }

    // The record of index i of an array of them from this one's address.
    constexpr R next(int32_t i = 1) const { return R(at_ + uint32_t(int64_t(i) * SIZE)); }

protected:
    template <class T, uint32_t OFFSET>
    [[gnu::always_inline]] constexpr ref<T> field() const
    {
        static_assert(OFFSET + sizeof(T) <= SIZE, "a field lies inside its record");
        return ref<T>(at_ + OFFSET);
    }
    template <class T, uint32_t OFFSET, size_t N>
    [[gnu::always_inline]] constexpr array<T, N> fields() const
    {
        static_assert(OFFSET + N * sizeof(T) <= SIZE, "an array field lies inside its record");
        return array<T, N>(at_ + OFFSET);
    }
    template <class B, uint32_t OFFSET>
    [[gnu::always_inline]] constexpr B block() const
    {
        static_assert(OFFSET + B::size <= SIZE, "a block lies inside its record");
        return B(at_ + OFFSET);
    }
    // A block whose place depends on the record's layout (the car records'
    // human and computer layouts): its fields are checked against the guest
    // block when they are reached.
    template <class B>
    constexpr B block_at(uint32_t offset) const
    {
        return B(at_ + offset);
    }

private:
    uint32_t at_ = 0;
};

// Index i of an array of records of view type R from guest address at.
template <class R>
constexpr R element(uint32_t at, int32_t i)
{
    return R(at + uint32_t(int64_t(i) * R::size));
}

} // namespace guest
