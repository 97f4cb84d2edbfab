#pragma once

// Lets only the newest focus request of one focusing road act: each request takes an
// identifier, which makes every older one stale, and every delayed step asks whether its
// identifier is still current before it does anything. Any thread; each operation holds the
// gate's lock only for the increment or the comparison.

#include <cstdint>
#include <functional>
#include <mutex>

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class ApplicationFocusRequestGate final {
 public:
  ApplicationFocusRequestGate() = default;
  ApplicationFocusRequestGate(const ApplicationFocusRequestGate&) = delete;
  ApplicationFocusRequestGate& operator=(const ApplicationFocusRequestGate&) = delete;

  // A new request: the identifier after the latest one. Identifiers only grow.
  std::uint64_t nextRequestID();
  bool isCurrent(std::uint64_t requestID) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t latestRequestID_ = 0;
};

// Hands a focus result to its completion on the main queue, only while the request is still
// the gate's current one (checked on the main queue). Nothing happens without a completion.
// Any thread; on the main queue itself the completion runs at once. The gate must outlive the
// delivery.
void completeComposerFocus(bool result, std::uint64_t requestID,
                           const ApplicationFocusRequestGate& requestGate,
                           const std::function<void(bool)>& completion,
                           lumaro::MainQueue& mainQueue);

}  // namespace kestrune
