#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Platform/audio/linux/SessionMicrophoneAuthorization.h"
#include "Platform/audio/sim/SimMicrophoneAuthorization.h"

namespace lumaro::platform {
namespace {

TEST(SimMicrophoneAuthorization, AnUndecidedRequestWaitsForTheUsersAnswer) {
  SimMicrophoneAuthorization authorization;
  EXPECT_EQ(authorization.status(), MicrophoneAuthorizationStatus::notDetermined);
  std::vector<bool> answers;
  authorization.requestAccess([&](bool granted) { answers.push_back(granted); });
  authorization.requestAccess([&](bool granted) { answers.push_back(granted); });
  EXPECT_TRUE(answers.empty());

  EXPECT_EQ(authorization.answerRequests(false), 2U);
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_EQ(authorization.status(), MicrophoneAuthorizationStatus::denied);
  EXPECT_EQ(authorization.answerRequests(true), 0U) << "each request is answered once";
  EXPECT_EQ(answers.size(), 2U);
}

TEST(SimMicrophoneAuthorization, ADecidedStatusAnswersAtOnce) {
  const struct {
    MicrophoneAuthorizationStatus status;
    bool granted;
  } cases[] = {{MicrophoneAuthorizationStatus::authorized, true},
               {MicrophoneAuthorizationStatus::denied, false},
               {MicrophoneAuthorizationStatus::restricted, false}};
  for (const auto& c : cases) {
    SimMicrophoneAuthorization authorization;
    authorization.setStatus(c.status);
    std::optional<bool> answer;
    authorization.requestAccess([&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, c.granted);
    EXPECT_EQ(authorization.requestCount(), 1U);
  }
}

TEST(SessionMicrophoneAuthorization, GrantsEveryRequest) {
  SessionMicrophoneAuthorization authorization;
  EXPECT_EQ(authorization.status(), MicrophoneAuthorizationStatus::authorized);
  std::optional<bool> answer;
  authorization.requestAccess([&](bool granted) { answer = granted; });
  EXPECT_EQ(answer, true);
}

}  // namespace
}  // namespace lumaro::platform
