#include "Platform/input_sources/sim/SimInputSources.h"

#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro::platform {

// Shared with the source references handed out, which the caller owns and may keep after the
// simulation has gone, and held weakly by delayed selections.
struct SimInputSources::State {
  struct Installed {
    std::optional<std::string> identifier;
    bool enabled = true;
    std::optional<InputSourceStatus> enableAnswer;
    std::optional<InputSourceStatus> selectAnswer;
    std::optional<Duration> activationDelay;
  };

  explicit State(MainQueue& queue) : mainQueue(queue) {}

  MainQueue& mainQueue;
  std::vector<Installed> sources;
  std::optional<SourceHandle> current;
  TimerSlot pendingActivation;
  std::vector<Request> requests;
  bool listFails = false;

  InputSourceStatus record(SourceHandle source, Action action, InputSourceStatus status) {
    requests.push_back(Request{source, action, status});
    return status;
  }

  InputSourceStatus enable(SourceHandle source) {
    Installed& installed = sources.at(source);
    if (installed.enableAnswer) {
      return record(source, Action::enable, *installed.enableAnswer);
    }
    installed.enabled = true;
    return record(source, Action::enable, {});
  }

  InputSourceStatus select(const std::shared_ptr<State>& self, SourceHandle source) {
    const Installed& installed = sources.at(source);
    if (installed.selectAnswer) {
      return record(source, Action::select, *installed.selectAnswer);
    }
    if (!installed.enabled) {
      return record(source, Action::select, kRefusedStatus);
    }
    if (installed.activationDelay) {
      pendingActivation.replace(mainQueue.postAfter(*installed.activationDelay,
                                                    [weak = std::weak_ptr<State>(self), source] {
                                                      if (auto state = weak.lock()) {
                                                        state->current = source;
                                                      }
                                                    }));
    } else {
      pendingActivation.cancel();
      current = source;
    }
    return record(source, Action::select, {});
  }
};

class SimInputSources::Source final : public InputSource {
 public:
  Source(std::shared_ptr<State> state, SourceHandle handle)
      : state_(std::move(state)), handle_(handle) {}

  std::optional<std::string> identifier() const override {
    return state_->sources.at(handle_).identifier;
  }
  InputSourceStatus enable() override { return state_->enable(handle_); }
  InputSourceStatus select() override { return state_->select(state_, handle_); }

 private:
  std::shared_ptr<State> state_;
  SourceHandle handle_;
};

SimInputSources::SimInputSources(MainQueue& mainQueue)
    : state_(std::make_shared<State>(mainQueue)) {}

SimInputSources::~SimInputSources() {
  state_->pendingActivation.cancel();
}

std::optional<std::vector<std::unique_ptr<InputSource>>> SimInputSources::list(
    bool includeAllInstalled) {
  if (state_->listFails) {
    return std::nullopt;
  }
  std::vector<std::unique_ptr<InputSource>> sources;
  for (SourceHandle handle = 0; handle < state_->sources.size(); ++handle) {
    if (includeAllInstalled || state_->sources[handle].enabled) {
      sources.push_back(std::make_unique<Source>(state_, handle));
    }
  }
  return sources;
}

std::unique_ptr<InputSource> SimInputSources::currentKeyboardSource() {
  if (!state_->current) {
    return nullptr;
  }
  return std::make_unique<Source>(state_, *state_->current);
}

SimInputSources::SourceHandle SimInputSources::install(std::optional<std::string> identifier,
                                                       bool enabled) {
  State::Installed installed;
  installed.identifier = std::move(identifier);
  installed.enabled = enabled;
  state_->sources.push_back(std::move(installed));
  return state_->sources.size() - 1;
}

void SimInputSources::setEnabled(SourceHandle source, bool enabled) {
  state_->sources.at(source).enabled = enabled;
}

bool SimInputSources::isEnabled(SourceHandle source) const {
  return state_->sources.at(source).enabled;
}

void SimInputSources::makeCurrent(SourceHandle source) {
  state_->pendingActivation.cancel();
  state_->current = source;
}

void SimInputSources::clearCurrent() {
  state_->pendingActivation.cancel();
  state_->current.reset();
}

std::optional<SimInputSources::SourceHandle> SimInputSources::current() const {
  return state_->current;
}

std::optional<std::string> SimInputSources::currentIdentifier() const {
  if (!state_->current) {
    return std::nullopt;
  }
  return state_->sources.at(*state_->current).identifier;
}

void SimInputSources::refuseEnabling(SourceHandle source, InputSourceStatus status) {
  state_->sources.at(source).enableAnswer = status;
}

void SimInputSources::refuseSelection(SourceHandle source, InputSourceStatus status) {
  state_->sources.at(source).selectAnswer = status;
}

void SimInputSources::activateSelectionAfter(SourceHandle source, Duration delay) {
  state_->sources.at(source).activationDelay = delay;
}

void SimInputSources::failSourceList(bool failing) {
  state_->listFails = failing;
}

const std::vector<SimInputSources::Request>& SimInputSources::requests() const {
  return state_->requests;
}

void SimInputSources::clearRequests() {
  state_->requests.clear();
}

}  // namespace lumaro::platform
