// A library that has libopus's decoder creation but not its decode function.

#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) void* opus_decoder_create(std::int32_t, int, int* error) {
  static int state = 0;
  *error = 0;
  return &state;
}

__attribute__((visibility("default"))) void opus_decoder_destroy(void*) {}

}  // extern "C"
