// The result's exit status and its JSON coding (the library's one coding unit).

#include "Kestrune/agent_configuration/AgentConfigurationResult.h"

#include <concepts>
#include <tuple>

#include "Foundation/json/Json.h"

namespace kestrune {

namespace {

template <class Member>
constexpr bool kEncodesWithoutFailure =
    lumaro::TabledEnum<Member> || std::same_as<Member, std::string> ||
    std::same_as<Member, std::optional<std::string>> ||
    std::same_as<Member, std::vector<std::string>>;

// What makes encodeJson unable to fail: a member that could hold a number would need a path
// that reports the failure.
static_assert(std::apply(
    []<class... Members>(const lumaro::json::Field<AgentConfigurationResult, Members>&...) {
      return (kEncodesWithoutFailure<Members> && ...);
    },
    lumaro::json::RecordFields<AgentConfigurationResult>::fields));

}  // namespace

int AgentConfigurationResult::exitStatus() const {
  return status == Status::configured || status == Status::permissionRequired ? 0 : 1;
}

std::string encodeJson(const AgentConfigurationResult& result, lumaro::json::Format format) {
  // The encoder records failures of non-finite numbers only, which the record cannot hold (see
  // the assertion above).
  lumaro::json::Encoder encoder;
  return lumaro::json::dump(
      lumaro::json::Coder<AgentConfigurationResult>::encode(result, encoder, {}), format);
}

lumaro::json::DecodeResult<AgentConfigurationResult> decodeJson(
    std::string_view text, lumaro::json::As<AgentConfigurationResult>) {
  return lumaro::json::decode<AgentConfigurationResult>(text);
}

}  // namespace kestrune
