// The Chromecast vocabulary's rules beyond its raw values: which texts make a control, the
// button and canvas identifier of each control, edges, end reasons, link-status keys, the text
// form of declared capabilities and the HCI status from text.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"

namespace kestrune {
namespace {

using Control = ChromecastRemoteControl;

TEST(ChromecastRemoteControl, MadeFromItsSnakeCaseRawValuesOnly) {
  EXPECT_EQ(lumaro::fromRaw<Control>("volume_up"), Control::volumeUp);
  EXPECT_EQ(lumaro::fromRaw<Control>("volume_down"), Control::volumeDown);
  EXPECT_EQ(lumaro::fromRaw<Control>("select"), Control::select);
  for (const char* refused : {"volumeUp", "volumeDown", "Select", "VOLUME_UP", "ok", "menu"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(lumaro::fromRaw<Control>(refused), std::nullopt);
  }
}

TEST(ChromecastRemoteControl, OrderCanvasIdentifierAndButton) {
  const auto controls = lumaro::allCases<Control>();
  ASSERT_EQ(controls.size(), 14U);
  EXPECT_EQ(controls.front(), Control::power);
  EXPECT_EQ(controls.back(), Control::volumeDown);
  std::set<RemoteButton> buttons;
  for (Control control : controls) {
    SCOPED_TRACE(std::string(lumaro::toRaw(control)));
    EXPECT_EQ(canvasControlID(control), lumaro::toRaw(control));
    const RemoteButton button = remoteButton(control);
    EXPECT_TRUE(buttons.insert(button).second) << "two controls share a button";
    // Every control is stored under the button of its own name, but select under ok.
    EXPECT_EQ(lumaro::toRaw(button), control == Control::select ? "ok" : lumaro::toRaw(control));
  }
  for (RemoteButton without : {RemoteButton::menu, RemoteButton::tv, RemoteButton::playPause}) {
    EXPECT_FALSE(buttons.contains(without));
  }
  EXPECT_TRUE(systemReservedControls().empty());
}

TEST(ChromecastRemoteControl, CanvasReserveHonoursTheSwitchAndTheExceptions) {
  using Ids = std::set<std::string>;
  const std::set<Control> reserve{Control::home, Control::volumeUp, Control::power};
  const struct {
    const char* name;
    bool allow;
    Ids exceptions;
    Ids reserved;
  } cases[] = {
      {"switch off", false, {}, {"home", "volume_up", "power"}},
      {"exceptions by raw value", false, {"volume_up", "volumeUp", "netflix"}, {"home", "power"}},
      {"switch on", true, {}, {}},
      {"switch on with exceptions", true, {"home"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canvasReservedControlIDs(reserve, c.allow, c.exceptions), c.reserved);
  }
  // The system itself reserves nothing, whatever the settings say.
  EXPECT_TRUE(canvasReservedControlIDs(false, {}).empty());
  EXPECT_TRUE(canvasReservedControlIDs(true, {"home"}).empty());
  EXPECT_EQ(systemReservedSummaryKey(Control::volumeUp), "chromecast.mapping.system.volume_up");
}

TEST(ChromecastRemoteControlEvent, EqualOnlyWhenEveryFieldIs) {
  const ChromecastRemoteControlEvent cancelled{Control::up, ChromecastRemoteControlPhase::cancelled,
                                               3, "release_timeout"};
  auto otherSequence = cancelled;
  otherSequence.sequence = 4;
  auto otherReason = cancelled;
  otherReason.cancellationReason = "invalid_release";
  auto withoutReason = cancelled;
  withoutReason.cancellationReason.reset();
  EXPECT_EQ(cancelled, ChromecastRemoteControlEvent(cancelled));
  EXPECT_NE(cancelled, otherSequence);
  EXPECT_NE(cancelled, otherReason);
  EXPECT_NE(cancelled, withoutReason);
}

TEST(ChromecastVoiceEndReason, LogTextAndCompletion) {
  using R = ChromecastVoiceEndReason;
  const struct {
    R reason;
    const char* logText;
    const char* completion;
  } cases[] = {
      {R::Cancelled{"tail_timeout"}, "cancelled.tail_timeout", "forced"},
      {R::Cancelled{"host_stop"}, "cancelled.host_stop", "forced"},
      {R::HoldRelease{}, "hold_release", "normal"},
      {R::ToggleSecondTap{}, "toggle_second_tap", "normal"},
      {R::HostStop{}, "host_stop", "forced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logText);
    EXPECT_EQ(c.reason.logText(), c.logText);
    EXPECT_EQ(c.reason.completion(), c.completion);
  }
  EXPECT_NE(R(R::Cancelled{"host_stop"}), R(R::HostStop{}));
  EXPECT_NE(R(R::Cancelled{"tail_timeout"}), R(R::Cancelled{"audio_timeout"}));
  EXPECT_EQ(R(R::Cancelled{"tail_timeout"}), R(R::Cancelled{"tail_timeout"}));
}

TEST(ChromecastLinkStatus, KeyNamesTheCaseAndEqualityTheText) {
  using S = ChromecastLinkStatus;
  const struct {
    S status;
    const char* key;
  } cases[] = {
      {S::Unsupported{"invalid_capabilities"}, "chromecast.status.unsupported"},
      {S::Connected{"Chromecast Remote"}, "chromecast.status.connected"},
      {S::Unavailable{}, "chromecast.status.unavailable"},
      {S::Disabled{}, "chromecast.status.disabled"},
      {S::Searching{}, "chromecast.status.searching"},
      {S::Connecting{}, "chromecast.status.connecting"},
      {S::Unauthorized{}, "chromecast.status.unauthorized"},
      {S::Disconnected{}, "chromecast.status.disconnected"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.localizationKey(), c.key);
  }
  EXPECT_EQ(S(), S(S::Disabled{}));
  EXPECT_NE(S(S::Connected{"A"}), S(S::Connected{"B"}));
  EXPECT_EQ(S(S::Connected{"A"}).localizationKey(), S(S::Connected{"B"}).localizationKey());
}

TEST(ChromecastDeclaredCapabilities, TextFormListsMembersInBitOrder) {
  using C = ChromecastDeclaredCapabilities;
  const struct {
    std::int64_t raw;
    const char* text;
  } cases[] = {
      {0, "none"},
      {3, "control_edges+voice_stream"},
      {31, "control_edges+voice_stream+touch_surface+battery+toggle_voice"},
      {20, "touch_surface+toggle_voice"},
      {8, "battery"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(C(c.raw).text(), c.text);
  }
  EXPECT_EQ((C{C::controlEdges, C::voiceStream}).rawValue, 3);
  EXPECT_EQ((C::voiceStream | C::controlEdges).text(), "control_edges+voice_stream");
}

TEST(K4T4THCIStatus, UnknownRawValueMakesNoStatus) {
  EXPECT_EQ(lumaro::fromRaw<K4T4THCIStatus>("waiting_for_stream"),
            K4T4THCIStatus::waitingForStream);
  EXPECT_EQ(lumaro::allCases<K4T4THCIStatus>().size(), 18U);
  for (const char* unknown : {"waitingForStream", "unknown", "Disabled", ""}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(lumaro::fromRaw<K4T4THCIStatus>(unknown), std::nullopt);
  }
  EXPECT_FALSE(K4T4THCIStartupAuthorization().attempted);
}

}  // namespace
}  // namespace kestrune
