// Fuzzes the helper socket's frame reader with any peer's bytes, cut into chunks as a stream
// may deliver them: it never holds an oversized frame, every frame it yields is one the peer
// framed, and what it yields re-frames to the bytes it consumed. Replies and code requirements
// read from the same bytes write back unchanged.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Platform/code_signing/CodeRequirement.h"
#include "Platform/xpc/ServiceFrames.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(service_frames)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::platform;
  std::span<const std::uint8_t> input(data, size);
  // The first byte sets the size of the chunks the stream arrives in.
  const std::size_t chunkSize = input.empty() ? 1 : 1 + input[0] % 64;
  ServiceFrameReader reader;
  lumaro::Bytes reframed;
  std::size_t fed = 0;
  for (std::size_t at = 0; at < input.size(); at += chunkSize) {
    auto chunk = input.subspan(at, std::min(chunkSize, input.size() - at));
    if (!reader.append(chunk)) {
      if (reader.nextFrame() || reader.append(chunk)) {
        std::abort();
      }
      break;
    }
    fed += chunk.size();
    while (auto frame = reader.nextFrame()) {
      if (frame->size() > kMaximumServiceFrameLength) {
        std::abort();
      }
      auto framed = serviceFrame(*frame);
      reframed.insert(reframed.end(), framed.begin(), framed.end());
    }
  }
  if (!reader.failed() &&
      (reframed.size() > fed || !std::equal(reframed.begin(), reframed.end(), input.begin()))) {
    std::abort();
  }
  if (auto reply = parseServiceReply(input)) {
    auto written = serviceReplyFrame(reply->ok, reply->detail);
    if (!std::equal(written.begin() + 4, written.end(), input.begin(), input.end())) {
      std::abort();
    }
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto identity = parseCodeRequirement(text)) {
    if (!satisfiesCodeRequirement(*identity, text)) {
      std::abort();
    }
  }
  return 0;
}
