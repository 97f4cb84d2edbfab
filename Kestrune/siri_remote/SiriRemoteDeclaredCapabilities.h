#pragma once

// What a Siri Remote declares it can deliver: a set of bits whose meaning is not fixed yet; the
// coordinator only asks whether it is empty and whether it holds the value 2. Plain value; any
// thread.

#include "Foundation/OptionSet.h"

namespace kestrune {

struct SiriRemoteDeclaredCapabilities : lumaro::OptionSet<SiriRemoteDeclaredCapabilities> {
  using OptionSet::OptionSet;
};

}  // namespace kestrune
