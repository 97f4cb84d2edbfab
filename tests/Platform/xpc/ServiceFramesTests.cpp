// The service socket's frames: cut from a stream however it arrives, capped in length, and the
// reply payload's form.

#include "Platform/xpc/ServiceFrames.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST(ServiceFramesTest, FramesArriveWholeHoweverTheStreamIsCut) {
  Bytes stream = serviceRequestFrame("sealAuthorizationRightWithReply:");
  const Bytes empty = serviceFrame({});
  const Bytes reply = serviceReplyFrame(true, "ready");
  stream.insert(stream.end(), empty.begin(), empty.end());
  stream.insert(stream.end(), reply.begin(), reply.end());
  for (std::size_t chunkSize : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(chunkSize);
    ServiceFrameReader reader;
    std::vector<Bytes> frames;
    for (std::size_t at = 0; at < stream.size(); at += chunkSize) {
      ASSERT_TRUE(
          reader.append(std::span(stream).subspan(at, std::min(chunkSize, stream.size() - at))));
      while (auto frame = reader.nextFrame()) {
        frames.push_back(*frame);
      }
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], bytesOf("sealAuthorizationRightWithReply:"));
    EXPECT_EQ(frames[1], Bytes{});
    EXPECT_EQ(parseServiceReply(frames[2]), (ServiceReplyMessage{true, "ready"}));
    EXPECT_FALSE(reader.hasPartialFrame());
  }
}

TEST(ServiceFramesTest, AnOversizedFrameBreaksTheStreamForGood) {
  ServiceFrameReader reader;
  Bytes largest = serviceFrame(Bytes(kMaximumServiceFrameLength, 'x'));
  ASSERT_TRUE(reader.append(largest));
  EXPECT_EQ(reader.nextFrame()->size(), kMaximumServiceFrameLength);

  // Announced behind a good frame in the same read, and before its bytes have come.
  Bytes stream = serviceRequestFrame("renewButtonConfigurationWithReply:");
  const Bytes tooLong{0x00, 0x00, 0x10, 0x01};
  stream.insert(stream.end(), tooLong.begin(), tooLong.end());
  EXPECT_FALSE(reader.append(stream));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.nextFrame(), std::nullopt);
  EXPECT_FALSE(reader.append(serviceRequestFrame("prepareConfigurationWithReply:")));
}

TEST(ServiceFramesTest, RepliesCarryAFlagByteAndTheDetail) {
  EXPECT_EQ(serviceReplyFrame(false, "lease_unavailable"),
            (Bytes{0,   0,   0,   18,  0,   'l', 'e', 'a', 's', 'e', '_',
                   'u', 'n', 'a', 'v', 'a', 'i', 'l', 'a', 'b', 'l', 'e'}));
  EXPECT_EQ(parseServiceReply(Bytes{1}), (ServiceReplyMessage{true, ""}));
  EXPECT_EQ(parseServiceReply(Bytes{}), std::nullopt);
  EXPECT_EQ(parseServiceReply(Bytes{2, 'x'}), std::nullopt);
}

}  // namespace
}  // namespace lumaro::platform
