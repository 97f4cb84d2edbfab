#pragma once

// Feeds one change signal from the did-change announcements of a role's published fields, as the
// settings window's roles do for its stateChanged(). Main queue only.

#include <vector>

#include "Foundation/Signal.h"

namespace kestrune {

template <class... Properties>
void relayDidChange(const lumaro::Signal<>& changed, std::vector<lumaro::Subscription>& into,
                    const Properties&... properties) {
  (into.push_back(properties.onDidChange([&changed](const auto&) { changed.emit(); })), ...);
}

}  // namespace kestrune
