#pragma once

// A feature's button overrides and configuration supplement whose answers a test sets: an
// answer left empty is "nothing" (no override, no supplement data, accepted, applied).

#include <functional>
#include <optional>
#include <string>

#include "Kestrune/settings/SettingsFeatureHooks.h"

namespace kestrune::test {

class StubButtonOverrides final : public ButtonOverrides {
 public:
  std::function<std::optional<ConfiguredButtonAction>(std::optional<lumaro::Uuid>, RemoteButton,
                                                      ButtonTrigger)>
      configuredActionAnswer;
  std::function<std::optional<std::string>(std::optional<lumaro::Uuid>, RemoteButton)>
      interactionModeAnswer;

  std::optional<ConfiguredButtonAction> configuredAction(
      const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
      ButtonTrigger trigger) const override {
    return configuredActionAnswer ? configuredActionAnswer(profileID, button, trigger)
                                  : std::nullopt;
  }
  std::optional<std::string> interactionMode(const std::optional<lumaro::Uuid>& profileID,
                                             RemoteButton button) const override {
    return interactionModeAnswer ? interactionModeAnswer(profileID, button) : std::nullopt;
  }
};

class StubConfigurationSupplement final : public ConfigurationSupplement {
 public:
  std::function<lumaro::Expected<std::optional<lumaro::Bytes>, ConfigurationSupplementError>()>
      snapshotAnswer;
  std::function<lumaro::Expected<void, ConfigurationSupplementError>(const lumaro::Bytes&)>
      validateAnswer;
  std::function<lumaro::Expected<void, ConfigurationSupplementError>(const lumaro::Bytes&)>
      applyAnswer;

  lumaro::Expected<std::optional<lumaro::Bytes>, ConfigurationSupplementError> snapshot()
      const override {
    if (!snapshotAnswer) {
      return std::optional<lumaro::Bytes>();
    }
    return snapshotAnswer();
  }
  lumaro::Expected<void, ConfigurationSupplementError> validate(
      const lumaro::Bytes& data) const override {
    if (!validateAnswer) {
      return {};
    }
    return validateAnswer(data);
  }
  lumaro::Expected<void, ConfigurationSupplementError> apply(const lumaro::Bytes& data) override {
    if (!applyAnswer) {
      return {};
    }
    return applyAnswer(data);
  }
};

}  // namespace kestrune::test
