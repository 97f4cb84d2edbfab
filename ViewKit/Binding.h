#pragma once

// A two-way binding to a value a view shows and may change: the view reads it on every refresh
// and writes it when the user changes it; the owner keeps the value. Main queue only.

#include <functional>

namespace lumaro::viewkit {

template <typename T>
struct Binding {
  std::function<T()> get;
  std::function<void(const T&)> set;

  T operator()() const { return get(); }

  // A binding over a variable that outlives it.
  static Binding over(T& storage) {
    return {[&storage] { return storage; }, [&storage](const T& value) { storage = value; }};
  }
};

}  // namespace lumaro::viewkit
