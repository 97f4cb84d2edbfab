// The command's spine: the options read from the command line, the result as the agent reads it
// (one plain line, or one JSON object and then its line feed in a write of its own), the
// record's decoding, the exit status and the two log lines of a run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/json/JsonText.h"
#include "tests/Kestrune/agent_configuration/AgentConfigurationTestDesk.h"
#include "tests/support/DecodeFailures.h"
#include "tests/support/RawValueTable.h"

namespace kestrune::test {
namespace {

using Options = AgentConfigurationCommand::Options;
using Result = AgentConfigurationResult;
using Status = AgentConfigurationResult::Status;
using Source = OnboardingControlSource;
using Tool = OnboardingVoiceTool;
using Arguments = std::vector<std::string>;

// A descriptor whose reader gets each write as one message, so that tests see how the bytes
// were split into writes.
class WriteRecorder {
 public:
  WriteRecorder() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_) != 0) {
      ADD_FAILURE() << "socketpair failed: errno " << errno;
    }
  }
  ~WriteRecorder() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  WriteRecorder(const WriteRecorder&) = delete;
  WriteRecorder& operator=(const WriteRecorder&) = delete;

  int descriptor() const { return ends_[0]; }

  // Every write so far, in order.
  std::vector<std::string> writes() const {
    std::vector<std::string> messages;
    char buffer[4096];
    for (;;) {
      const ssize_t size = ::recv(ends_[1], buffer, sizeof buffer, MSG_DONTWAIT);
      if (size < 0) {
        break;
      }
      messages.emplace_back(buffer, static_cast<std::size_t>(size));
    }
    return messages;
  }

 private:
  int ends_[2] = {-1, -1};
};

struct ParseCase {
  const char* name;
  Arguments arguments;
  Options expected;
};

TEST(AgentConfigurationCommandLine, ParseReadsEachOptionAndIgnoresTheRest) {
  const ParseCase cases[] = {
      {"nothingButTheCommand", {"--agent-configure"}, {}},
      {"noArgumentsAtAll", {}, {}},
      {"everyFlag",
       {"--auto", "--agent-configure", "--verify", "--json"},
       {.json = true, .verify = true, .automatic = true}},
      {"bothChoices",
       {"--agent-configure", "--control-source", "chromecast_remote", "--voice-tool", "typeless"},
       {.controlSource = Source::chromecastRemote, .voiceTool = Tool::typeless}},
      {"unselectedIsAChoice",
       {"--control-source", "unselected", "--voice-tool", "unselected"},
       {.controlSource = Source::unselected, .voiceTool = Tool::unselected}},
      {"verifyKeepsTheSourceItDoesNotUse",
       {"--agent-configure", "--verify", "--control-source", "siri_remote"},
       {.verify = true, .controlSource = Source::siriRemote}},
      {"aChoiceAsTheLastArgumentEndsTheScan",
       {"--json", "--agent-configure", "--control-source"},
       {.json = true}},
      {"theScanEndsAfterAChoiceWithoutValue",
       {"--voice-tool", "melra", "--control-source"},
       {.voiceTool = Tool::melra}},
      {"anOptionNameIsTakenAsTheValue", {"--agent-configure", "--control-source", "--json"}, {}},
      {"anOptionNameAfterTheToolIsTakenAsTheValue",
       {"--voice-tool", "--verify", "--auto"},
       {.automatic = true}},
      {"anUnknownWordResetsAnEarlierChoice",
       {"--control-source", "xiaomi_remote", "--control-source", "bogus"},
       {}},
      {"aLaterChoiceWins",
       {"--voice-tool", "bogus", "--voice-tool", "doubao", "--voice-tool", "weixin"},
       {.voiceTool = Tool::weixin}},
      {"wordsAreExactAndCaseSensitive",
       {"--JSON", "--verify=true", "--control-source", "Xiaomi_Remote", "--voice-tool", " doubao",
        "--control-source=xiaomi_remote"},
       {}},
      {"aValueIsNeverReadAsAnOption", {"--control-source", "--voice-tool", "doubao"}, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const Options parsed = AgentConfigurationCommand::parse(testCase.arguments);
    EXPECT_EQ(parsed.json, testCase.expected.json);
    EXPECT_EQ(parsed.verify, testCase.expected.verify);
    EXPECT_EQ(parsed.automatic, testCase.expected.automatic);
    EXPECT_EQ(parsed.controlSource, testCase.expected.controlSource);
    EXPECT_EQ(parsed.voiceTool, testCase.expected.voiceTool);
  }
}

TEST(AgentConfigurationCommandLine, ParseTakesEveryCaseByItsRawValue) {
  for (const Source source : lumaro::allCases<Source>()) {
    const std::string raw(lumaro::toRaw(source));
    EXPECT_EQ(AgentConfigurationCommand::parse(Arguments{"--control-source", raw}).controlSource,
              source)
        << raw;
  }
  for (const Tool tool : lumaro::allCases<Tool>()) {
    const std::string raw(lumaro::toRaw(tool));
    EXPECT_EQ(AgentConfigurationCommand::parse(Arguments{"--voice-tool", raw}).voiceTool, tool)
        << raw;
  }
}

struct WriteCase {
  const char* name;
  Result result;
  const char* plain;
  const char* json;
  int exitStatus;
};

// One result of each shape the command produces.
const WriteCase kWriteCases[] = {
    {"notFoundWithoutRemote",
     {.status = Status::notFound, .reason = "connected_remote", .remaining = {"remote"}},
     "not_found: connected_remote\n",
     R"({"status":"not_found","reason":"connected_remote","candidates":[],"remaining":["remote"]})",
     1},
    {"needsChoiceOfSource",
     {.status = Status::needsChoice,
      .reason = "control_source",
      .candidates = {"chromecast_remote", "xiaomi_remote"}},
     "needs_choice: control_source\n",
     R"({"status":"needs_choice","reason":"control_source","candidates":["chromecast_remote","xiaomi_remote"],"remaining":[]})",
     1},
    {"notFoundWithoutDevice",
     {.status = Status::notFound,
      .reason = "audio_device",
      .controlSource = "xiaomi_remote",
      .voiceTool = "other",
      .remaining = {"audio_device"}},
     "not_found: audio_device\n",
     R"({"status":"not_found","reason":"audio_device","controlSource":"xiaomi_remote","voiceTool":"other","candidates":[],"remaining":["audio_device"]})",
     1},
    {"failedWithGesture",
     {.status = Status::failed,
      .reason = "commit",
      .controlSource = "siri_remote",
      .voiceTool = "doubao",
      .gesture = "toggle"},
     "failed: commit\n",
     R"({"status":"failed","reason":"commit","controlSource":"siri_remote","voiceTool":"doubao","gesture":"toggle","candidates":[],"remaining":[]})",
     1},
    {"configuredHasNoReason",
     {.status = Status::configured,
      .controlSource = "xiaomi_remote",
      .voiceTool = "other",
      .gesture = "hold",
      .remaining = {"real_voice_test"}},
     "configured\n",
     R"({"status":"configured","controlSource":"xiaomi_remote","voiceTool":"other","gesture":"hold","candidates":[],"remaining":["real_voice_test"]})",
     0},
    {"permissionRequired",
     {.status = Status::permissionRequired,
      .reason = "permissions",
      .controlSource = "chromecast_remote",
      .voiceTool = "typeless",
      .gesture = "hold",
      .remaining = {"real_voice_test", "bluetooth", "accessibility"}},
     "permission_required: permissions\n",
     R"({"status":"permission_required","reason":"permissions","controlSource":"chromecast_remote","voiceTool":"typeless","gesture":"hold","candidates":[],"remaining":["real_voice_test","bluetooth","accessibility"]})",
     0},
    // Verify's: no reason even with permissions missing.
    {"permissionRequiredByVerify",
     {.status = Status::permissionRequired,
      .controlSource = "xiaomi_remote",
      .voiceTool = "other",
      .gesture = "hold",
      .remaining = {"real_voice_test", "input_monitoring"}},
     "permission_required\n",
     R"({"status":"permission_required","controlSource":"xiaomi_remote","voiceTool":"other","gesture":"hold","candidates":[],"remaining":["real_voice_test","input_monitoring"]})",
     0},
    {"nothingStaged",
     {.status = Status::failed, .reason = "staged_configuration_missing"},
     "failed: staged_configuration_missing\n",
     R"({"status":"failed","reason":"staged_configuration_missing","candidates":[],"remaining":[]})",
     1},
};

TEST(AgentConfigurationCommandLine, WritesOnePlainLineOrTheObjectThenItsLineFeed) {
  for (const auto& testCase : kWriteCases) {
    SCOPED_TRACE(testCase.name);
    WriteRecorder plain;
    EXPECT_TRUE(AgentConfigurationCommand::write(testCase.result, false, plain.descriptor()));
    EXPECT_EQ(plain.writes(), std::vector<std::string>{testCase.plain});

    WriteRecorder json;
    EXPECT_TRUE(AgentConfigurationCommand::write(testCase.result, true, json.descriptor()));
    EXPECT_EQ(json.writes(), (std::vector<std::string>{testCase.json, "\n"}));
    EXPECT_EQ(encodeJson(testCase.result), testCase.json);

    EXPECT_EQ(testCase.result.exitStatus(), testCase.exitStatus);
  }
}

TEST(AgentConfigurationCommandLine, AWriteTheDescriptorRefusesIsReported) {
  const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  errno = 0;
  EXPECT_FALSE(AgentConfigurationCommand::write(kWriteCases[0].result, true, readOnly));
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(AgentConfigurationCommand::write(kWriteCases[0].result, false, readOnly));
  ::close(readOnly);
}

TEST(AgentConfigurationCommandLine, DecodingReadsMembersByNameAndRequiresStatusAndLists) {
  lumaro::test::expectSoundRawValueTable<Status>();
  for (const auto& testCase : kWriteCases) {
    SCOPED_TRACE(testCase.name);
    const auto decoded = lumaro::json::decodeText<Result>(testCase.json);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(*decoded, testCase.result);
  }
  const auto reordered = lumaro::json::decodeText<Result>(
      R"({"remaining":[],"gesture":null,"candidates":["doubao","typeless"],"controlSource":"xiaomi_remote","reason":"voice_tool","status":"needs_choice"})");
  ASSERT_TRUE(reordered) << reordered.error().description();
  EXPECT_EQ(*reordered, (Result{.status = Status::needsChoice,
                                .reason = "voice_tool",
                                .controlSource = "xiaomi_remote",
                                .candidates = {"doubao", "typeless"}}));

  using Kind = lumaro::json::DecodeErrorKind;
  const lumaro::test::DecodeFailure failures[] = {
      {"aSixthStatus", R"({"status":"cancelled","candidates":[],"remaining":[]})",
       Kind::dataCorrupted, "status"},
      {"aStatusInAnotherCase", R"({"status":"Configured","candidates":[],"remaining":[]})",
       Kind::dataCorrupted, "status"},
      {"noStatus", R"({"candidates":[],"remaining":[]})", Kind::keyNotFound, ""},
      {"noCandidates", R"({"status":"failed","remaining":[]})", Kind::keyNotFound, ""},
      {"noRemaining", R"({"status":"failed","candidates":[]})", Kind::keyNotFound, ""},
      {"nullCandidates", R"({"status":"failed","candidates":null,"remaining":[]})",
       Kind::valueNotFound, "candidates"},
      {"aCandidateThatIsNoText", R"({"status":"failed","candidates":[1],"remaining":[]})",
       Kind::typeMismatch, "candidates[0]"},
      {"aReasonThatIsNoText", R"({"status":"failed","reason":2,"candidates":[],"remaining":[]})",
       Kind::typeMismatch, "reason"},
      {"notAnObject", R"(["failed"])", Kind::typeMismatch, ""},
  };
  lumaro::test::expectDecodeFailures<Result>(failures);
}

struct RunCase {
  const char* name;
  std::function<void(AgentConfigurationDesk&)> mac;
  Arguments arguments;
  std::vector<std::string> writes;
  std::vector<std::string> logLines;
  int exitStatus;
};

void oneXiaomiRemoteAndTheVirtualDevice(AgentConfigurationDesk& desk) {
  desk.storeDomain(domainWith({seenOverHid(1, XiaomiRemoteModel::rc001)}));
  desk.addOutputDevice("Dunsalo2ch_UID", "Dunsalo 2ch");
}

TEST(AgentConfigurationCommandLine, RunLogsTheRequestAndOutcomeAndExitsWithTheStatus) {
  const auto nothing = [](AgentConfigurationDesk&) {};
  const RunCase cases[] = {
      {"aFreshDomain",
       nothing,
       {"--agent-configure", "--json"},
       {R"({"status":"not_found","reason":"connected_remote","candidates":[],"remaining":["remote"]})",
        "\n"},
       {"ONBOARDING AI_CONFIG request=true mode=configure",
        "ONBOARDING AI_CONFIG outcome=not_found reason=connected_remote "
        "control_source=unknown tool=unknown"},
       1},
      {"theJsonFlagTakenAsTheSourceValue",
       nothing,
       {"--control-source", "--json", "--agent-configure"},
       {"not_found: connected_remote\n"},
       {"ONBOARDING AI_CONFIG request=true mode=configure",
        "ONBOARDING AI_CONFIG outcome=not_found reason=connected_remote "
        "control_source=unknown tool=unknown"},
       1},
      {"verifyWinsOverTheSource",
       oneXiaomiRemoteAndTheVirtualDevice,
       {"--agent-configure", "--control-source", "siri_remote", "--verify"},
       {"failed: staged_configuration_missing\n"},
       {"ONBOARDING AI_CONFIG request=true mode=verify",
        "ONBOARDING AI_CONFIG outcome=failed reason=staged_configuration_missing "
        "control_source=unknown tool=unknown"},
       1},
      {"configured",
       oneXiaomiRemoteAndTheVirtualDevice,
       {"--agent-configure"},
       {"configured\n"},
       {"ONBOARDING AI_CONFIG request=true mode=configure",
        "ONBOARDING AI_CONFIG outcome=configured reason=none control_source=xiaomi_remote "
        "tool=other"},
       0},
      {"permissionsMissing",
       [](AgentConfigurationDesk& desk) {
         oneXiaomiRemoteAndTheVirtualDevice(desk);
         desk.permissions.accessibility = false;
       },
       {"--agent-configure", "--voice-tool", "other", "--json"},
       {R"({"status":"permission_required","reason":"permissions","controlSource":"xiaomi_remote","voiceTool":"other","gesture":"hold","candidates":[],"remaining":["real_voice_test","accessibility"]})",
        "\n"},
       {"ONBOARDING AI_CONFIG request=true mode=configure",
        "ONBOARDING AI_CONFIG outcome=permission_required reason=permissions "
        "control_source=xiaomi_remote tool=other"},
       0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    testCase.mac(desk);
    lumaro::ScopedLogCapture log;
    WriteRecorder output;
    const auto context = desk.context();
    EXPECT_EQ(AgentConfigurationCommand(context).run(testCase.arguments, output.descriptor()),
              testCase.exitStatus);
    EXPECT_EQ(output.writes(), testCase.writes);
    EXPECT_EQ(log.linesStartingWith("ONBOARDING AI_CONFIG"), testCase.logLines);
  }
}

}  // namespace
}  // namespace kestrune::test
