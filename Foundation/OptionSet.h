#pragma once

// A set of options over the bits of an integer raw value, with the usual set algebra. A set type
// derives from it and names its members, each one bit:
//
//   struct Capabilities : lumaro::OptionSet<Capabilities> {
//     using OptionSet::OptionSet;
//     static const Capabilities voice;
//   };
//   inline constexpr Capabilities Capabilities::voice{1};
//
// Plain value; any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace lumaro {

template <class Derived>
struct OptionSet {
  std::int64_t rawValue = 0;

  constexpr OptionSet() = default;
  constexpr explicit OptionSet(std::int64_t raw) : rawValue(raw) {}
  constexpr OptionSet(std::initializer_list<Derived> members) {
    for (const Derived& member : members) {
      rawValue |= member.rawValue;
    }
  }

  constexpr bool isEmpty() const { return rawValue == 0; }
  constexpr bool contains(Derived member) const {
    return (rawValue & member.rawValue) == member.rawValue;
  }
  constexpr bool isSubset(Derived other) const { return (rawValue & ~other.rawValue) == 0; }
  constexpr bool isSuperset(Derived other) const { return other.isSubset(self()); }
  constexpr bool isDisjoint(Derived other) const { return (rawValue & other.rawValue) == 0; }

  // Union, intersection, symmetric difference and subtraction.
  friend constexpr Derived operator|(Derived a, Derived b) {
    return Derived(a.rawValue | b.rawValue);
  }
  friend constexpr Derived operator&(Derived a, Derived b) {
    return Derived(a.rawValue & b.rawValue);
  }
  friend constexpr Derived operator^(Derived a, Derived b) {
    return Derived(a.rawValue ^ b.rawValue);
  }
  friend constexpr Derived operator-(Derived a, Derived b) {
    return Derived(a.rawValue & ~b.rawValue);
  }

  // Each answers whether the set changed.
  constexpr bool insert(Derived member) {
    const bool added = !contains(member);
    rawValue |= member.rawValue;
    return added;
  }
  constexpr bool remove(Derived member) {
    const bool removed = (rawValue & member.rawValue) != 0;
    rawValue &= ~member.rawValue;
    return removed;
  }
  // Adds the member's bits; answers those of them that were present before, if any.
  constexpr std::optional<Derived> update(Derived member) {
    const std::int64_t present = rawValue & member.rawValue;
    rawValue |= member.rawValue;
    return present == 0 ? std::nullopt : std::optional<Derived>(Derived(present));
  }

  friend constexpr bool operator==(const OptionSet&, const OptionSet&) = default;

 private:
  constexpr Derived self() const { return Derived(rawValue); }
};

}  // namespace lumaro

// Hashed by the raw value.
template <class T>
requires std::is_base_of_v<lumaro::OptionSet<T>, T>
struct std::hash<T> {
  std::size_t operator()(const T& set) const noexcept {
    return std::hash<std::int64_t>()(set.rawValue);
  }
};
