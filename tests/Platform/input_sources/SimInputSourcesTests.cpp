#include "Platform/input_sources/sim/SimInputSources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;
using Action = SimInputSources::Action;
using Request = SimInputSources::Request;

class SimInputSourcesTest : public ::testing::Test {
 protected:
  std::vector<std::optional<std::string>> listed(bool includeAllInstalled) {
    std::vector<std::optional<std::string>> identifiers;
    const auto list = sources.list(includeAllInstalled);
    for (const auto& source : list.value()) {
      identifiers.push_back(source->identifier());
    }
    return identifiers;
  }

  // The source now at position `index` of the installed list.
  std::unique_ptr<InputSource> installedSource(std::size_t index) {
    return std::move(sources.list(true).value().at(index));
  }

  VirtualMainQueue queue;
  SimInputSources sources{queue};
  SimInputSources::SourceHandle abc = sources.install("com.example.abc");
  SimInputSources::SourceHandle nameless = sources.install(std::nullopt);
  SimInputSources::SourceHandle disabled = sources.install("com.example.disabled", false);
  SimInputSources::SourceHandle slow = sources.install("com.example.slow");
};

TEST_F(SimInputSourcesTest, ListsEnabledOrAllSourcesInInstallationOrder) {
  using Ids = std::vector<std::optional<std::string>>;
  EXPECT_EQ(listed(false), (Ids{"com.example.abc", std::nullopt, "com.example.slow"}));
  EXPECT_EQ(listed(true),
            (Ids{"com.example.abc", std::nullopt, "com.example.disabled", "com.example.slow"}));
  sources.failSourceList(true);
  EXPECT_FALSE(sources.list(true));
}

TEST_F(SimInputSourcesTest, SelectionMakesAnEnabledSourceCurrentAndRecordsEveryRequest) {
  EXPECT_EQ(sources.currentKeyboardSource(), nullptr);
  EXPECT_TRUE(installedSource(abc)->select().succeeded());
  EXPECT_EQ(sources.currentIdentifier(), "com.example.abc");
  EXPECT_EQ(sources.currentKeyboardSource()->identifier(), "com.example.abc");

  EXPECT_EQ(installedSource(disabled)->select(), SimInputSources::kRefusedStatus);
  EXPECT_TRUE(installedSource(disabled)->enable().succeeded());
  EXPECT_TRUE(sources.isEnabled(disabled));
  sources.refuseSelection(disabled, InputSourceStatus{-25});
  EXPECT_EQ(installedSource(disabled)->select(), InputSourceStatus{-25});
  sources.refuseEnabling(nameless);
  EXPECT_EQ(installedSource(nameless)->enable(), SimInputSources::kRefusedStatus);

  EXPECT_EQ(sources.current(), abc);
  EXPECT_EQ(sources.requests(),
            (std::vector<Request>{{abc, Action::select, {}},
                                  {disabled, Action::select, SimInputSources::kRefusedStatus},
                                  {disabled, Action::enable, {}},
                                  {disabled, Action::select, {-25}},
                                  {nameless, Action::enable, SimInputSources::kRefusedStatus}}));
}

TEST_F(SimInputSourcesTest, DelayedSelectionTakesEffectLaterUnlessAnotherSelectionComesFirst) {
  sources.makeCurrent(abc);
  sources.activateSelectionAfter(slow, 300ms);
  EXPECT_TRUE(installedSource(slow)->select().succeeded());
  queue.advance(299ms);
  EXPECT_EQ(sources.current(), abc);
  queue.advance(1ms);
  EXPECT_EQ(sources.current(), slow);

  EXPECT_TRUE(installedSource(slow)->select().succeeded());
  sources.makeCurrent(abc);
  queue.advance(1s);
  EXPECT_EQ(sources.current(), abc);

  EXPECT_TRUE(installedSource(slow)->select().succeeded());
  EXPECT_TRUE(installedSource(nameless)->select().succeeded());
  queue.advance(1s);
  EXPECT_EQ(sources.current(), nameless);
  EXPECT_EQ(sources.currentIdentifier(), std::nullopt);
}

TEST_F(SimInputSourcesTest, AReferenceOutlivesTheSimulation) {
  auto simulation = std::make_unique<SimInputSources>(queue);
  const auto handle = simulation->install("com.example.kept");
  simulation->activateSelectionAfter(handle, 10ms);
  auto source = std::move(simulation->list(false).value().front());
  EXPECT_TRUE(source->select().succeeded());
  simulation.reset();
  queue.advance(1s);
  EXPECT_EQ(source->identifier(), "com.example.kept");
}

}  // namespace
}  // namespace lumaro::platform
