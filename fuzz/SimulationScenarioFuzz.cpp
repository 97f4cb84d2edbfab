// Fuzzes the reader of scripted simulated-remote runs over arbitrary text: a file is read or
// refused with a reason, never with an exception, and what is read runs to its end: the last
// step quits and every step names a remote the scenario has.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "Kestrune/app/scenario/SimulationScenario.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(simulation_scenario)(const std::uint8_t* data, std::size_t size) {
  using namespace kestrune;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto scenario = parseSimulationScenario(text);
  if (!scenario) {
    if (scenario.error().problem.empty()) {
      std::abort();
    }
    return 0;
  }
  if (scenario->remotes.empty() || scenario->steps.empty() ||
      !std::holds_alternative<scenario::Quit>(scenario->steps.back().action)) {
    std::abort();
  }
  for (const ScenarioStep& step : scenario->steps) {
    const bool namesAMissingRemote = std::visit(
        [&](const auto& action) {
          if constexpr (requires { action.remote; }) {
            return scenario->remote(action.remote) == nullptr;
          }
          return false;
        },
        step.action);
    if (namesAMissingRemote) {
      std::abort();
    }
  }
  return 0;
}
