// The members one role of the coordinator calls on another whose role has not landed yet. Each
// does nothing and answers a neutral value (false, none, unavailable); one that takes a
// completion calls it exactly once with that value. A role's own file takes its members over.

#include "Kestrune/model/BridgeAppModel.h"

namespace kestrune {}  // namespace kestrune
