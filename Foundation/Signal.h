#pragma once

// Observable state for the main queue: Signal<Args...> and Published<T>. Main queue only,
// like the state they carry. A subscription lasts as long as its token.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lumaro {

// Ends its subscription when released (destroyed, reset or assigned over).
namespace detail {

// One subscriber's place in a signal; ending it takes the subscriber off the signal.
class SignalConnection {
 public:
  virtual void disconnect() = 0;

 protected:
  ~SignalConnection() = default;
};

}  // namespace detail

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> end) : end_(std::move(end)), active_(true) {}
  explicit Subscription(std::weak_ptr<detail::SignalConnection> connection)
      : connection_(std::move(connection)), active_(true) {}
  Subscription(Subscription&& other) noexcept
      : end_(std::exchange(other.end_, nullptr)),
        connection_(std::exchange(other.connection_, {})),
        active_(std::exchange(other.active_, false)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      end_ = std::exchange(other.end_, nullptr);
      connection_ = std::exchange(other.connection_, {});
      active_ = std::exchange(other.active_, false);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset() {
    active_ = false;
    if (auto end = std::exchange(end_, nullptr)) {
      end();
    }
    // Held while it ends, so that the place outlives its own removal.
    if (auto connection = std::exchange(connection_, {}).lock()) {
      connection->disconnect();
    }
  }
  bool isActive() const { return active_; }

 private:
  std::function<void()> end_;
  std::weak_ptr<detail::SignalConnection> connection_;
  bool active_ = false;
};

// The subscribers' list is made at the first connection, so a signal nobody hears costs
// nothing. An emission walks the list in place: a subscriber ended meanwhile is only marked,
// and the list is compacted when the outermost emission ends.
template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(const Args&...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Subscribers added during an emission first hear the next one; one removed during an
  // emission is not called afterwards.
  [[nodiscard]] Subscription connect(Slot slot) {
    if (!list_) {
      list_ = std::make_shared<List>();
    }
    auto entry = std::make_shared<Entry>(std::move(slot), list_);
    list_->entries.push_back(entry);
    return Subscription(std::weak_ptr<detail::SignalConnection>(entry));
  }

  void emit(const Args&... args) const {
    if (!list_ || list_->entries.empty()) {
      return;
    }
    // Kept here: a subscriber may end the signal itself.
    const std::shared_ptr<List> list = list_;
    const Emission emission(*list);
    const std::size_t count = list->entries.size();
    for (std::size_t index = 0; index < count; ++index) {
      Entry& entry = *list->entries[index];
      if (entry.active) {
        entry.slot(args...);
      }
    }
  }

  std::size_t subscriberCount() const {
    if (!list_) {
      return 0;
    }
    std::size_t count = 0;
    for (const auto& entry : list_->entries) {
      count += entry->active ? 1 : 0;
    }
    return count;
  }

 private:
  struct List;
  struct Entry final : detail::SignalConnection {
    Entry(Slot subscriber, const std::shared_ptr<List>& owner)
        : slot(std::move(subscriber)), list(owner) {}
    void disconnect() override {
      active = false;
      if (auto owner = list.lock()) {
        owner->remove(this);
      }
    }
    Slot slot;
    std::weak_ptr<List> list;
    bool active = true;
  };
  struct List {
    void remove(const Entry* entry) {
      if (emissions > 0) {
        hasEnded = true;
      } else {
        std::erase_if(entries, [entry](const auto& held) { return held.get() == entry; });
      }
    }
    std::vector<std::shared_ptr<Entry>> entries;
    int emissions = 0;
    bool hasEnded = false;
  };
  // Counts an emission under way; the last to end drops the ended subscribers.
  class Emission {
   public:
    explicit Emission(List& list) : list_(list) { ++list_.emissions; }
    ~Emission() {
      if (--list_.emissions == 0 && list_.hasEnded) {
        list_.hasEnded = false;
        std::erase_if(list_.entries, [](const auto& held) { return !held->active; });
      }
    }
    Emission(const Emission&) = delete;
    Emission& operator=(const Emission&) = delete;

   private:
    List& list_;
  };

  std::shared_ptr<List> list_;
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
