#pragma once
// TSet<E>: a set of the values of an enumeration E (at most 64 values), as Pascal sets are used:
// Include, Exclude, Contains, union (+), difference (-) and intersection (*).
#include <cstdint>
#include <initializer_list>

template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values) {
        for (E v : values) Include(v);
    }
    static constexpr TSet FromBits(uint64_t bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }

    constexpr uint64_t Bits() const { return FBits; }
    constexpr bool Contains(E value) const { return (FBits & Bit(value)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet& Include(E value) {
        FBits |= Bit(value);
        return *this;
    }
    constexpr TSet& Exclude(E value) {
        FBits &= ~Bit(value);
        return *this;
    }

    constexpr TSet operator+(TSet other) const { return FromBits(FBits | other.FBits); }
    constexpr TSet operator-(TSet other) const { return FromBits(FBits & ~other.FBits); }
    constexpr TSet operator*(TSet other) const { return FromBits(FBits & other.FBits); }
    constexpr TSet& operator+=(TSet other) { return *this = *this + other; }
    constexpr TSet& operator-=(TSet other) { return *this = *this - other; }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr uint64_t Bit(E value) {
        const auto n = static_cast<unsigned>(value);
        return n < 64 ? uint64_t{1} << n : 0;
    }
    uint64_t FBits = 0;
};
