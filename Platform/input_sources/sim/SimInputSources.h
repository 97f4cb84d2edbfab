#pragma once

// Deterministic keyboard input sources for tests and machines without an input-method framework:
// installed sources in order, each enabled or not and with or without an identifier, one current
// source (or none), and every enable and select a caller makes recorded with its answer. A source
// can refuse to be enabled or selected, and an input method can take effect only some time after
// its selection was accepted. Selecting a source that is not enabled is refused. Main queue only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Platform/input_sources/InputSources.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class SimInputSources final : public InputSources {
 public:
  // Names one installed source, in installation order from 0.
  using SourceHandle = std::size_t;

  // The answer to selecting a source that is not enabled, and the default refusal.
  static constexpr InputSourceStatus kRefusedStatus{-50};

  enum class Action { enable, select };

  // One call a caller made on a source, in the order made.
  struct Request {
    SourceHandle source = 0;
    Action action = Action::select;
    InputSourceStatus status;
    friend bool operator==(const Request&, const Request&) = default;
  };

  // Delayed selections take effect on `mainQueue`, which must outlive this object.
  explicit SimInputSources(MainQueue& mainQueue);
  SimInputSources(const SimInputSources&) = delete;
  SimInputSources& operator=(const SimInputSources&) = delete;
  ~SimInputSources() override;

  std::optional<std::vector<std::unique_ptr<InputSource>>> list(bool includeAllInstalled) override;
  std::unique_ptr<InputSource> currentKeyboardSource() override;

  // Installs a source at the end of the system's list. Without an identifier it models a source
  // whose identifier the system cannot give.
  SourceHandle install(std::optional<std::string> identifier, bool enabled = true);
  // The user enables or disables the source in the system's settings.
  void setEnabled(SourceHandle source, bool enabled);
  bool isEnabled(SourceHandle source) const;

  // The user (or another program) makes the source current now, replacing a delayed selection
  // still pending.
  void makeCurrent(SourceHandle source);
  // The system reports no current keyboard source.
  void clearCurrent();
  std::optional<SourceHandle> current() const;
  // The identifier of the current source; absent without one or when it has none.
  std::optional<std::string> currentIdentifier() const;

  // From now on, enabling or selecting the source answers `status`.
  void refuseEnabling(SourceHandle source, InputSourceStatus status = kRefusedStatus);
  void refuseSelection(SourceHandle source, InputSourceStatus status = kRefusedStatus);
  // From now on, a selection of the source is accepted at once but makes it current only after
  // `delay` on the main queue, unless another selection comes first.
  void activateSelectionAfter(SourceHandle source, Duration delay);

  // list() gives nothing while set.
  void failSourceList(bool failing);

  const std::vector<Request>& requests() const;
  void clearRequests();

 private:
  struct State;
  class Source;

  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
