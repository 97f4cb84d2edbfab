#include "tests/support/atspi/EditorStandIn.h"

#include <signal.h>

#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/LineCommandProcess.h"

namespace lumaro::test {

using lumaro::platform::AccessibilityElement;

EditorStandIn::EditorStandIn(const std::string& program, const Setup& setup) {
  process_ = std::make_unique<LineCommandProcess>(
      std::vector<std::string>{program, "--notes", setup.notes, "--phrase", setup.phrase});
  std::istringstream ready(process_->firstLine());
  std::string word;
  unsigned long long window = 0;
  if (ready >> word >> processIdentifier_ >> window && word == "READY") {
    window_ = static_cast<std::uint32_t>(window);
  } else {
    processIdentifier_ = 0;
  }
}

EditorStandIn::~EditorStandIn() {
  quit();
}

void EditorStandIn::freeze() {
  if (started() && !frozen_) {
    ::kill(processIdentifier_, SIGSTOP);
    frozen_ = true;
  }
}

void EditorStandIn::thaw() {
  if (started() && frozen_) {
    ::kill(processIdentifier_, SIGCONT);
    frozen_ = false;
  }
}

void EditorStandIn::quit() {
  thaw();
  // Its input closes, and it ends.
  process_.reset();
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<AccessibilityElement> findTitled(const lumaro::platform::Accessibility& accessibility,
                                               AccessibilityElement root,
                                               const std::string& title) {
  std::vector<std::pair<AccessibilityElement, int>> pending{{root, 0}};
  for (std::size_t next = 0; next < pending.size(); ++next) {
    const auto [element, depth] = pending[next];
    const auto name = accessibility.attributeValue(element, "AXTitle");
    if (name && *name && (*name)->text() && *(*name)->text() == title) {
      return element;
    }
    const auto children = accessibility.attributeValue(element, "AXChildren");
    if (depth >= 8 || !children || !*children || !(*children)->array()) {
      continue;
    }
    for (const auto& child : *(*children)->array()) {
      if (child.element()) {
        pending.emplace_back(*child.element(), depth + 1);
      }
    }
  }
  return std::nullopt;
}

}  // namespace lumaro::test
