#pragma once

// Results of operations that can fail. tl::expected rather than std::expected so that the
// parsers also build with clang over libstdc++ 12 for fuzzing.

#include <tl/expected.hpp>

namespace lumaro {

template <class T, class E>
using Expected = tl::expected<T, E>;

template <class E>
using Unexpected = tl::unexpected<E>;

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

}  // namespace lumaro
