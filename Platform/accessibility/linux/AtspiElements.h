#pragma once

// What the AT-SPI backend keeps of the tree (AtspiAccessibility.h): the identities it gave
// elements, libatspi's objects behind them, what it knows of each application's connection, the
// element last reported focused, the observers and the attribute table. Private to the backend:
// it includes libatspi. The identities of applications are any thread's under `mutex`;
// everything else is the AT-SPI thread's.

#include <atspi/atspi.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/accessibility/linux/AtspiAccessibility.h"
#include "Platform/accessibility/linux/AtspiBus.h"
#include "Platform/accessibility/linux/AtspiTranslation.h"

namespace lumaro::platform {

// A reference to one of libatspi's objects, dropped with it.
struct AtspiObjectRelease {
  void operator()(void* object) const { g_object_unref(object); }
};
using AtspiRef = std::unique_ptr<AtspiAccessible, AtspiObjectRelease>;
// Takes a new reference to a borrowed object.
AtspiRef retainAtspi(AtspiAccessible* object);

// One observer's registrations and where its notifications go; shared by the observer and the
// thread that delivers, guarded by the state's `mutex`.
struct AtspiObserverState {
  std::int32_t processIdentifier = 0;
  Accessibility::ObserverCallback callback;
  std::function<void(std::function<void()>)> deliver;
  std::set<std::pair<std::uint64_t, std::string>> registrations;
};

struct AtspiAccessibility::State : std::enable_shared_from_this<AtspiAccessibility::State> {
  using Clock = std::chrono::steady_clock;
  template <typename T>
  using Result = Expected<T, AccessibilityError>;

  static constexpr std::uint64_t kSystemWide = 1;

  explicit State(AtspiBus& bus) : bus(bus) {}
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  AtspiBus& bus;

  // ---- Any thread ----
  // Whether the process is trusted, as the AT-SPI thread read it last.
  std::atomic<bool> trusted{false};
  // The backend has gone: the trust is read no more.
  std::atomic<bool> closed{false};

  // ---- Any thread, under `mutex` ----
  std::mutex mutex;
  std::uint64_t nextIdentity = kSystemWide + 1;
  std::map<std::int32_t, std::uint64_t> applicationIdentities;
  std::map<std::uint64_t, std::int32_t> applicationProcesses;
  std::set<std::shared_ptr<AtspiObserverState>> observers;

  AccessibilityElement applicationElement(std::int32_t processIdentifier);
  std::optional<std::int32_t> applicationProcess(std::uint64_t identity);
  static AccessibilityElement element(std::uint64_t identity);

  // ---- The AT-SPI thread's ----

  // What one piece of work may still spend: it ends with kCannotComplete once this passes.
  Clock::time_point deadline{};
  void startWork() { deadline = Clock::now() + bus.options().callTimeout; }
  bool pastDeadline() const { return Clock::now() >= deadline; }

  // What an identity stands for.
  struct Target {
    enum class Kind { systemWide, application, node };
    Kind kind = Kind::node;
    std::int32_t processIdentifier = 0;  // application
    AtspiAccessible* object = nullptr;   // node, borrowed from the table
  };
  Result<Target> resolve(AccessibilityElement element);

  // The identity of libatspi's object, the same each time it is met; an application's root
  // stands for the application element of its process.
  AccessibilityElement intern(AtspiAccessible* object);
  // The identity already given to the object, if any.
  std::optional<std::uint64_t> knownIdentity(AtspiAccessible* object) const;

  // The element's states, checked alive: kInvalidElement when DEFUNCT or gone, kCannotComplete
  // when its application does not answer in time.
  Result<atspi::StateBits> liveStates(AtspiAccessible* object);
  // The process of the element's application, remembered per connection.
  Result<std::int32_t> processOf(AtspiAccessible* object);
  // Whether the element's toolkit counts text offsets in UTF-16 units.
  bool countsUtf16(AtspiAccessible* object);

  // The applications on the bus, and the one of a process.
  std::vector<AtspiRef> applications();
  Result<AtspiRef> findApplication(std::int32_t processIdentifier);
  std::vector<AtspiRef> children(AtspiAccessible* object, std::size_t limit);
  // The application's windows, and the ACTIVE one among them.
  std::vector<AtspiRef> windowsOf(AtspiAccessible* application);
  Result<std::optional<AtspiRef>> activeWindowOf(AtspiAccessible* application);
  // The ACTIVE window of whichever application has one.
  Result<std::optional<AtspiRef>> activeWindow();
  // The focused element: of the whole desktop, or of one application.
  Result<std::optional<AtspiRef>> focusedElement(std::optional<std::int32_t> processIdentifier);

  // The attribute table (AtspiAttributes.cpp).
  Result<std::optional<AccessibilityValue>> read(const Target& target, std::string_view attribute);
  Result<void> write(const Target& target, std::string_view attribute,
                     const AccessibilityValue& value);
  Result<std::vector<std::string>> actions(const Target& target);
  Result<void> perform(const Target& target, std::string_view action);
  Result<AccessibilityElement> hitTest(const Target& target, AccessibilityPoint point);

  // Reads whether the process is trusted into `trusted`.
  void readTrust();
  // Starts hearing the bus's events, once connected: from then on the focus is followed and
  // the observers hear their notifications.
  void follow();
  // Hears one event.
  void hear(const AtspiBus::Event& event);

  struct Node {
    AtspiRef object;
    std::uint64_t lastUse = 0;
  };
  struct Peer {
    std::optional<std::int32_t> processIdentifier;
    std::optional<bool> countsUtf16;
  };
  std::map<std::pair<std::string, std::string>, std::uint64_t> identities;
  std::map<std::uint64_t, Node> nodes;
  std::map<std::string, Peer, std::less<>> peers;  // by bus name
  std::uint64_t uses = 0;
  AtspiRef lastFocused;
  std::optional<std::uint64_t> listener;

 private:
  // Forgets the elements used longest ago once the table grows past its bound.
  void trim();
};

}  // namespace lumaro::platform
