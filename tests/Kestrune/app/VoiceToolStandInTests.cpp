// The voice tool's stand-in on the simulated desktop, on virtual time: it types its phrase at the
// caret after its key comes up, and, told what the virtual device played, only when the audio
// played while the key was down lasts as long as the voice it stands for.

#include "Kestrune/app/VoiceToolStandIn.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/InputEvent.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/text/Utf16.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityValue;

class StandInTest : public ::testing::Test {
 protected:
  StandInTest() {
    field = accessibility.addElement(
        7, {{"AXRole", AccessibilityValue{std::string("AXTextArea")}},
            {"AXValue", AccessibilityValue{std::string("Note: ")}},
            {"AXSelectedTextRange", AccessibilityValue{lumaro::platform::text::Utf16Range{6, 0}}}});
    accessibility.focus(field);
  }

  void voiceKey(bool down) {
    lumaro::platform::InputEvent event;
    event.type = lumaro::platform::EventType::flagsChanged;
    event.flags = down ? 0x80040 : 0;
    event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, 61);
    session.post(lumaro::platform::EventTapLocation::session, event);
  }

  // The device plays `seconds` of a tone between quiet edges.
  void play(double seconds) {
    std::lock_guard lock(playedLock);
    played.insert(played.end(), 800, 0.0F);
    played.insert(played.end(), static_cast<std::size_t>(seconds * 16000), 0.25F);
    played.insert(played.end(), 800, 0.0F);
  }

  std::string text() const { return *(*accessibility.attributeValue(field, "AXValue"))->text(); }

  VoiceToolStandIn::Setup listening(lumaro::Duration voice) {
    return {.phrase = "lights on",
            .played =
                [this] {
                  std::lock_guard lock(playedLock);
                  return played;
                },
            .voiceLength = voice};
  }

  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSession session;
  lumaro::platform::SimAccessibility accessibility;
  lumaro::platform::AccessibilityElement field;
  std::mutex playedLock;
  std::vector<float> played;
};

TEST_F(StandInTest, TypesItsPhraseAtTheCaretAfterTheKeyComesUp) {
  VoiceToolStandIn tool(queue, session, accessibility, field, {.phrase = "lights on"});
  voiceKey(true);
  voiceKey(false);
  queue.advance(lumaro::fromMilliseconds(399));
  EXPECT_EQ(text(), "Note: ");
  queue.advance(lumaro::fromMilliseconds(1));
  EXPECT_EQ(text(), "Note: lights on");
  EXPECT_EQ(tool.keyUps(), 1u);
  EXPECT_EQ(tool.phrasesTyped(), 1u);
}

TEST_F(StandInTest, TypesOnlyWhenItHeardTheVoicesLengthWhileTheKeyWasDown) {
  struct Case {
    const char* name;
    double playedSeconds;
    bool typed;
  };
  const Case cases[] = {
      {"the whole voice", 1.5, true},
      {"just within the tolerance", 1.59, true},
      {"the voice cut short", 1.3, false},
      {"silence", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(2);  // before the key: not heard
    VoiceToolStandIn tool(queue, session, accessibility, field,
                          listening(lumaro::fromSeconds(1.5)));
    voiceKey(true);
    if (c.playedSeconds > 0) {
      play(c.playedSeconds);
    }
    voiceKey(false);
    queue.advance(lumaro::fromSeconds(1));
    EXPECT_EQ(tool.phrasesTyped(), c.typed ? 1u : 0u);
    EXPECT_EQ(tool.keyUpsNotHeard(), c.typed ? 0u : 1u);
  }
}

TEST(StandInTrimming, MeasuresFromTheFirstToTheLastSampleAboveSilence) {
  std::vector<float> samples(1600, 0.005F);
  samples[100] = -0.5F;
  samples[1500] = 0.5F;
  EXPECT_EQ(VoiceToolStandIn::trimmedLength(samples), lumaro::fromSeconds(1401.0 / 16000));
  EXPECT_EQ(VoiceToolStandIn::trimmedLength(std::vector<float>(100, 0.0F)),
            lumaro::Duration::zero());
}

}  // namespace
}  // namespace kestrune
