// A stand-in libopus, opened by the decoder's tests: it counts its calls, refuses the decoder at
// 12 345 Hz, and decodes every packet into as many samples as the packet has bytes, each the
// packet's first byte.

#include <cstdint>

namespace {

int fakeOpusDecodeCalls = 0;
int fakeOpusDestroyCalls = 0;
int fakeOpusState = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* opus_decoder_create(std::int32_t rate, int channels,
                                                                 int* error) {
  if (rate == 12345 || channels != 1) {
    *error = -1;
    return nullptr;
  }
  *error = 0;
  return &fakeOpusState;
}

__attribute__((visibility("default"))) void opus_decoder_destroy(void*) {
  ++fakeOpusDestroyCalls;
}

__attribute__((visibility("default"))) int opus_decode(void*, const unsigned char* data,
                                                       std::int32_t length, std::int16_t* pcm,
                                                       int frameSize, int) {
  ++fakeOpusDecodeCalls;
  if (data == nullptr) {
    for (int i = 0; i < frameSize; ++i) {
      pcm[i] = -1;
    }
    return frameSize;
  }
  if (data[0] == 0xFF) {
    return -4;
  }
  const int count = length < frameSize ? length : frameSize;
  for (int i = 0; i < count; ++i) {
    pcm[i] = data[0];
  }
  return count;
}

__attribute__((visibility("default"))) int fake_opus_decode_calls() {
  return fakeOpusDecodeCalls;
}

__attribute__((visibility("default"))) int fake_opus_destroy_calls() {
  return fakeOpusDestroyCalls;
}

}  // extern "C"
