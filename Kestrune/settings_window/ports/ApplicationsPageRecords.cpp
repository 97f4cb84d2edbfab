#include "Kestrune/settings_window/ports/ApplicationsPageRecords.h"

#include "Foundation/EnumTable.h"

namespace kestrune {

std::string ApplicationBindingRef::id() const {
  return "base-" + std::string(lumaro::toRaw(button)) + "-" + std::string(lumaro::toRaw(trigger));
}

std::string applicationShortcutContextID(const lumaro::Uuid& profileID) {
  return "application-" + profileID.uuidString();
}

}  // namespace kestrune
