#pragma once

// What one run of the agent configuration command tells the agent: its outcome, the word that
// decided it, the choices made or found, what the agent must choose from, and what a person
// still has to do; and its JSON form, the one the agent reads. Plain values; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"

namespace kestrune {

struct AgentConfigurationResult {
  enum class Status { configured, needsChoice, permissionRequired, notFound, failed };

  Status status = Status::failed;
  // One word naming what decided the outcome ("connected_remote", "write", ...).
  std::optional<std::string> reason{};
  // Raw values of the control source and voice tool chosen or found, and of the gesture of the
  // staged binding ("hold" or "toggle").
  std::optional<std::string> controlSource{};
  std::optional<std::string> voiceTool{};
  std::optional<std::string> gesture{};
  // The raw values the agent must pick from; empty unless the status is needsChoice.
  std::vector<std::string> candidates{};
  // What a person still has to do, in order.
  std::vector<std::string> remaining{};

  // The process's exit status for this outcome: 0 when the configuration is in place (whatever
  // permissions are still missing), 1 otherwise.
  int exitStatus() const;

  friend bool operator==(const AgentConfigurationResult&,
                         const AgentConfigurationResult&) = default;
};

// One JSON object, members in field order, an absent optional member left out (never null),
// both lists always present. Every member is a text or a list of texts (the status by its raw
// value), and only a non-finite number can fail an encoding, so this cannot fail.
std::string encodeJson(const AgentConfigurationResult& result, lumaro::json::Format format = {});
// Requires the status, one of its raw values, and both lists; the optional members may be
// missing.
lumaro::json::DecodeResult<AgentConfigurationResult> decodeJson(
    std::string_view text, lumaro::json::As<AgentConfigurationResult>);

// Why staging or committing a configuration failed; the raw value is the result's reason.
enum class AgentConfigurationFailure {
  stagingDefaults,  // the staging suite could not be created
  write,            // the stage could not be stored, or a staged value did not read back
  commit,           // the application's domain could not be stored or did not read back
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::AgentConfigurationResult::Status> {
  using S = kestrune::AgentConfigurationResult::Status;
  static constexpr std::array entries{
      std::pair{S::configured, std::string_view("configured")},
      std::pair{S::needsChoice, std::string_view("needs_choice")},
      std::pair{S::permissionRequired, std::string_view("permission_required")},
      std::pair{S::notFound, std::string_view("not_found")},
      std::pair{S::failed, std::string_view("failed")},
  };
};

template <>
struct lumaro::json::RecordFields<kestrune::AgentConfigurationResult> {
  using R = kestrune::AgentConfigurationResult;
  static constexpr auto fields =
      std::make_tuple(field("status", &R::status), field("reason", &R::reason),
                      field("controlSource", &R::controlSource), field("voiceTool", &R::voiceTool),
                      field("gesture", &R::gesture), field("candidates", &R::candidates),
                      field("remaining", &R::remaining));
};

template <>
struct lumaro::EnumTable<kestrune::AgentConfigurationFailure> {
  using F = kestrune::AgentConfigurationFailure;
  static constexpr std::array entries{
      std::pair{F::stagingDefaults, std::string_view("staging_defaults")},
      std::pair{F::write, std::string_view("write")},
      std::pair{F::commit, std::string_view("commit")},
  };
};
