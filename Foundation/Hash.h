#pragma once

// Combines the hashes of a value's parts in order, for the keys of unordered maps.

#include <cstddef>
#include <functional>
#include <string_view>

namespace lumaro {

constexpr std::size_t hashCombine(std::size_t seed, std::size_t hash) {
  return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline std::size_t hashCombine(std::size_t seed, std::string_view text) {
  return hashCombine(seed, std::hash<std::string_view>()(text));
}

}  // namespace lumaro
