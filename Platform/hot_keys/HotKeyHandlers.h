#pragma once

// The application event handlers of a hot-key system: installed newest first, each for its event
// types, and asked in that order until one takes an event. Every backend keeps its handlers in
// one of these. Any thread: one lock, never held while a handler runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/hot_keys/GlobalHotKeys.h"

namespace lumaro::platform {

class HotKeyHandlerList {
 public:
  HotKeyHandlerList();
  HotKeyHandlerList(const HotKeyHandlerList&) = delete;
  HotKeyHandlerList& operator=(const HotKeyHandlerList&) = delete;
  ~HotKeyHandlerList();

  // Installs the handler before every one already there; destroying the result removes it (also
  // after the list has gone).
  std::unique_ptr<HotKeyHandlerInstallation> install(std::vector<HotKeyEventType> types,
                                                     HotKeyEventHandler handler);
  // Sends the event to the handlers of its type, newest first, until one takes it; the answer
  // of the last handler asked, or kEventNotHandledError when none was. Handlers may install and
  // remove handlers meanwhile: one installed meanwhile first hears the next event, one removed
  // meanwhile is not asked.
  HotKeyStatus send(const HotKeyEvent& event) const;
  std::size_t size() const;

  struct Shared;

 private:
  bool isInstalled(std::uint64_t number) const;

  std::shared_ptr<Shared> shared_;
};

}  // namespace lumaro::platform
