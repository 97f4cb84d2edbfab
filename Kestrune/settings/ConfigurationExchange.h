#pragma once

// Carries out the exchange of the settings with configuration files: the export of the user's
// own settings as one document and its import as ConfigurationImportDecision.h plans it, and the
// snapshots a backup carries with the restore that applies one. Owned by the settings store and
// reached as AppSettings::configuration(); it reads and assigns the settings through the role
// stores' public members, so each change is announced and written as any assignment is. Main queue
// only, as the store.

#include <cstdint>
#include <optional>
#include <span>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Kestrune/settings/AppConfiguration.h"

namespace lumaro::platform {
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class AppSettings;
class ConfigurationSupplement;
struct CompleteConfigurationPreferences;

class ConfigurationExchange final {
 public:
  // `workspace` tells whether an imported application profile's application is installed here.
  // Both outlive the exchange.
  ConfigurationExchange(AppSettings& settings, const lumaro::platform::Workspace& workspace);
  ConfigurationExchange(const ConfigurationExchange&) = delete;
  ConfigurationExchange& operator=(const ConfigurationExchange&) = delete;

  // The personalised configuration (ConfigurationExchange.cpp): the user's own settings as one
  // document, pretty printed with sorted keys; nothing is filtered on export.
  ConfigurationResult<lumaro::Bytes> exportedConfigurationData() const;
  // The whole-document check: refuses a document past kConfigurationFileSizeLimit before
  // reading it (invalidValues), decodes, then refuses a version other than 1 or 2 and levels
  // out of range. Changes nothing.
  static ConfigurationResult<PersonalizedConfiguration> validatedConfiguration(
      std::span<const std::uint8_t> bytes);
  // Applies a checked document entry by entry, dropping or neutralising what fails its checks
  // and reporting it in configurationImportNotice. A refused document changes nothing.
  ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> bytes);
  // The last import's report of what it dropped; not stored. The settings window clears it.
  lumaro::Published<std::optional<ConfigurationImportReport>> configurationImportNotice;
  VoiceKeyConfigurationState voiceKeyConfigurationState() const;
  // What an import of the document would leave.
  ConfigurationResult<VoiceKeyConfigurationState> voiceKeyConfigurationState(
      std::span<const std::uint8_t> bytes) const;

  // Complete configuration snapshots (ConfigurationExchangeSnapshots.cpp), compact JSON with
  // sorted keys. The portable snapshot holds everything a restore can set, as it stands here;
  // the complete one is what a backup carries, without what identifies things on this computer.
  ConfigurationResult<lumaro::Bytes> portableLocalSnapshot() const;
  ConfigurationResult<lumaro::Bytes> completeConfigurationSnapshot() const;
  // Checks the snapshot whole, then sets the settings from it in a fixed order. Only the
  // supplement hooks can fail once the first setting has changed; the caller then applies the
  // portable snapshot it took before.
  ConfigurationResult<void> applyPortableLocalSnapshot(std::span<const std::uint8_t> bytes);
  // Checks a snapshot read from a backup file whole (ConfigurationExchangeSnapshotValidation.cpp)
  // and returns it normalised for applyPortableLocalSnapshot, with this computer's identifiers
  // of the remotes it knows put back. Changes nothing.
  ConfigurationResult<lumaro::Bytes> validatedCompleteConfigurationSnapshot(
      std::span<const std::uint8_t> bytes) const;

  // A feature's own data carried in complete configuration snapshots. None is installed in this
  // system; a snapshot that carries a supplement is then refused. Null removes it; it outlives
  // the exchange or is removed first.
  void setConfigurationSupplement(ConfigurationSupplement* supplement) { supplement_ = supplement; }

 private:
  // The device switches and registry that a complete snapshot carries.
  CompleteConfigurationPreferences completeConfigurationPreferences() const;

  AppSettings& settings_;
  const lumaro::platform::Workspace& workspace_;
  ConfigurationSupplement* supplement_ = nullptr;
};

}  // namespace kestrune
