// The companion and Mac-microphone voice lifecycle as one table of transitions: a state, one
// beginStop or completeStop, the answer and the state after it.

#include "Kestrune/model/MobileVoiceLifecycleState.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

namespace kestrune {
namespace {

using Source = MobileVoiceSource;
using Disposition = MobileVoiceStopDisposition;
using Completion = MobileVoiceStopCompletion;
constexpr auto kPhone = Source::nearbyPhone;
constexpr auto kWeb = Source::web;

struct BeginStop {
  Source source;
};
struct CompleteStop {
  Source source;
  std::uint64_t generation;
};

struct LifecycleCase {
  const char* name;
  MobileVoiceLifecycleState before;
  std::variant<BeginStop, CompleteStop> call;
  std::variant<Disposition, Completion> answer;
  MobileVoiceLifecycleState after;
};

std::string describeLifecycle(const MobileVoiceLifecycleState& state) {
  return "active=" + std::string(logToken(state.activeSource)) +
         " stopping=" + std::string(logToken(state.stoppingSource)) +
         " restart=" + std::string(logToken(state.pendingRestartSource)) +
         " generation=" + std::to_string(state.stopGeneration);
}

TEST(MobileVoiceLifecycleState, Transitions) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const LifecycleCase cases[] = {
      {"a stop of the active source begins",
       {kPhone, {}, {}, 4},
       BeginStop{kPhone},
       Disposition::Begin{5},
       {kPhone, kPhone, {}, 5}},
      {"a second beginStop joins the draining stop",
       {kPhone, kPhone, {}, 5},
       BeginStop{kPhone},
       Disposition::AlreadyStopping{false},
       {kPhone, kPhone, {}, 5}},
      {"beginStop drops a pending restart",
       {kPhone, kPhone, kPhone, 5},
       BeginStop{kPhone},
       Disposition::AlreadyStopping{true},
       {kPhone, kPhone, {}, 5}},
      {"beginStop of an idle source", {}, BeginStop{kPhone}, Disposition::NotActive{}, {}},
      {"beginStop of another source than the active one",
       {kWeb, kWeb, kWeb, 2},
       BeginStop{kPhone},
       Disposition::NotActive{},
       {kWeb, kWeb, kWeb, 2}},
      {"the generation wraps around",
       {kPhone, {}, {}, kMax},
       BeginStop{kPhone},
       Disposition::Begin{0},
       {kPhone, kPhone, {}, 0}},
      {"completion of the current stop finishes",
       {kPhone, kPhone, {}, 5},
       CompleteStop{kPhone, 5},
       Completion::Finished{},
       {{}, {}, {}, 5}},
      {"completion with a pending restart restarts the source",
       {kPhone, kPhone, kPhone, 5},
       CompleteStop{kPhone, 5},
       Completion::Restart{kPhone},
       {{}, {}, {}, 5}},
      {"a pending restart of another source stays",
       {kPhone, kPhone, kWeb, 5},
       CompleteStop{kPhone, 5},
       Completion::Finished{},
       {{}, {}, kWeb, 5}},
      {"a late completion of an older stop is stale",
       {kPhone, kPhone, kPhone, 6},
       CompleteStop{kPhone, 5},
       Completion::Stale{},
       {kPhone, kPhone, kPhone, 6}},
      {"a completion of another source is stale",
       {kPhone, kPhone, {}, 5},
       CompleteStop{kWeb, 5},
       Completion::Stale{},
       {kPhone, kPhone, {}, 5}},
      {"a completion while nothing stops is stale",
       {kPhone, {}, {}, 5},
       CompleteStop{kPhone, 5},
       Completion::Stale{},
       {kPhone, {}, {}, 5}},
  };
  for (const LifecycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    MobileVoiceLifecycleState state = c.before;
    using Answer = std::variant<Disposition, Completion>;
    Answer answer = Disposition::NotActive{};
    if (const auto* begin = std::get_if<BeginStop>(&c.call)) {
      answer = state.beginStop(begin->source);
    } else {
      const auto& complete = std::get<CompleteStop>(c.call);
      answer = state.completeStop(complete.source, complete.generation);
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(state, c.after) << describeLifecycle(state);
  }
}

TEST(MobileVoiceLifecycleState, RepeatedStopsDrainOnceAndIgnoreTheirLateCompletions) {
  MobileVoiceLifecycleState state;
  state.activeSource = Source::macMicrophone;
  EXPECT_EQ(state.beginStop(Source::macMicrophone), Disposition(Disposition::Begin{1}));
  EXPECT_EQ(state.beginStop(Source::macMicrophone),
            Disposition(Disposition::AlreadyStopping{false}));
  EXPECT_EQ(state.completeStop(Source::macMicrophone, 1), Completion(Completion::Finished{}));
  // The next session's stop gets the next number; the first stop's completion, arriving twice,
  // no longer belongs to it.
  state.activeSource = Source::macMicrophone;
  EXPECT_EQ(state.beginStop(Source::macMicrophone), Disposition(Disposition::Begin{2}));
  EXPECT_EQ(state.completeStop(Source::macMicrophone, 1), Completion(Completion::Stale{}));
  EXPECT_EQ(state.stoppingSource, Source::macMicrophone);
  EXPECT_EQ(state.completeStop(Source::macMicrophone, 2), Completion(Completion::Finished{}));
}

}  // namespace
}  // namespace kestrune
