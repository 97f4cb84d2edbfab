#pragma once

// Observable state for the main queue: Signal<Args...> and Published<T>. Main queue only,
// like the state they carry. A subscription lasts as long as its token.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lumaro {

// Ends its subscription when released (destroyed, reset or assigned over).
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
  Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      end_ = std::exchange(other.end_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset() {
    if (auto end = std::exchange(end_, nullptr)) {
      end();
    }
  }
  bool isActive() const { return static_cast<bool>(end_); }

 private:
  std::function<void()> end_;
};

template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(const Args&...)>;

  Signal() : slots_(std::make_shared<Slots>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Subscribers added during an emission first hear the next one; one removed during an
  // emission is not called afterwards.
  [[nodiscard]] Subscription connect(Slot slot) {
    auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
    slots_->push_back(entry);
    std::weak_ptr<Slots> weakSlots = slots_;
    return Subscription([weakSlots, weakEntry = std::weak_ptr<Entry>(entry)] {
      auto entry = weakEntry.lock();
      if (!entry) {
        return;
      }
      entry->active = false;
      if (auto slots = weakSlots.lock()) {
        std::erase(*slots, entry);
      }
    });
  }

  void emit(const Args&... args) const {
    auto snapshot = *slots_;
    for (const auto& entry : snapshot) {
      if (entry->active) {
        entry->slot(args...);
      }
    }
  }

  std::size_t subscriberCount() const { return slots_->size(); }

 private:
  struct Entry {
    Slot slot;
    bool active;
  };
  using Slots = std::vector<std::shared_ptr<Entry>>;
  std::shared_ptr<Slots> slots_;
};

// A value whose every assignment is announced, equal values included: will-change first (the
// old value still readable through get()), then did-change with the new value.
template <class T>
class Published {
 public:
  Published() = default;
  explicit Published(T initial) : value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

  void set(T newValue) {
    willChange_.emit(newValue);
    value_ = std::move(newValue);
    didChange_.emit(value_);
  }
  Published& operator=(T newValue) {
    set(std::move(newValue));
    return *this;
  }

  // Calls the subscriber with the current value at once, then with each new value.
  [[nodiscard]] Subscription subscribe(std::function<void(const T&)> subscriber) const {
    subscriber(value_);
    return didChange_.connect(std::move(subscriber));
  }
  // Called before each assignment with the incoming value; get() still gives the old one.
  [[nodiscard]] Subscription onWillChange(std::function<void(const T&)> observer) const {
    return willChange_.connect(std::move(observer));
  }
  // Called after each assignment with the new value (no initial call).
  [[nodiscard]] Subscription onDidChange(std::function<void(const T&)> observer) const {
    return didChange_.connect(std::move(observer));
  }

 private:
  T value_{};
  // Observing is not a change of the value, so a read-only holder may subscribe.
  mutable Signal<T> willChange_;
  mutable Signal<T> didChange_;
};

}  // namespace lumaro
