#pragma once

// What a feature that plugs into the settings (macros, mapping profiles, button profiles)
// answers when the settings ask it: a button's configured action and interaction mode before
// the stored ones, and the feature's own data carried in complete configuration snapshots.
// The settings hold the feature by reference; it outlives them or is removed first.

#include <optional>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings/AppConfiguration.h"

namespace kestrune {

class ButtonOverrides {
 public:
  virtual ~ButtonOverrides() = default;

  // A button's configured action and hold mode for the trigger; an answer replaces the stored
  // one.
  virtual std::optional<ConfiguredButtonAction> configuredAction(
      const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
      ButtonTrigger trigger) const = 0;
  // A button's interaction mode; an answer replaces the stored one.
  virtual std::optional<std::string> interactionMode(const std::optional<lumaro::Uuid>& profileID,
                                                     RemoteButton button) const = 0;
};

class ConfigurationSupplement {
 public:
  virtual ~ConfigurationSupplement() = default;

  // The feature's data for a snapshot being taken; none: the snapshot carries nothing.
  virtual lumaro::Expected<std::optional<lumaro::Bytes>, ConfigurationSupplementError> snapshot()
      const = 0;
  // Whether a snapshot's data would be accepted, changing nothing.
  virtual lumaro::Expected<void, ConfigurationSupplementError> validate(
      const lumaro::Bytes& data) const = 0;
  virtual lumaro::Expected<void, ConfigurationSupplementError> apply(const lumaro::Bytes& data) = 0;
};

}  // namespace kestrune
