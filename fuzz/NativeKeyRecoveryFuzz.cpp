// Fuzzes the native-key mapper's recovery record, which a later process reads back from the user
// defaults: any bytes either read as a record or are refused, and a record read once writes and
// reads back unchanged.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(native_key_recovery)(const std::uint8_t* data, std::size_t size) {
  using kestrune::RemoteNativeKeyMapper;
  auto record = RemoteNativeKeyMapper::decodeRecoveryState(std::span(data, size));
  if (!record) {
    return 0;
  }
  auto written = RemoteNativeKeyMapper::encodeRecoveryState(*record);
  if (!written) {
    std::abort();
  }
  auto reread = RemoteNativeKeyMapper::decodeRecoveryState(*written);
  if (!reread || *reread != *record) {
    std::abort();
  }
  return 0;
}
