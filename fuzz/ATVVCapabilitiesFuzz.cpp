// Fuzzes the reading of the remote's control notifications: the capabilities answer and every
// other control message.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(atvv_capabilities)(const std::uint8_t* data, std::size_t size) {
  using namespace kestrune;
  const std::span<const std::uint8_t> message(data, size);
  const auto capabilities = ATVVCapabilities::parse(message);
  if (capabilities) {
    const bool wideband = capabilities->codecs & 0x02;
    if (capabilities->frameSize < 1 || capabilities->frameSize > 0xFFFF ||
        capabilities->selectedCodec != (wideband ? 2 : 1) ||
        capabilities->sampleRate != (wideband ? 16000.0 : 8000.0))
      std::abort();
    (void)ATVVProtocol::microphoneOpenCommand(*capabilities);
    (void)ATVVProtocol::microphoneCloseCommand(capabilities->version, 0);
  }
  const auto control = ATVVProtocol::parseControl(message);
  if (control) {
    if (const auto* answer = std::get_if<ATVVCapabilitiesAnswer>(&*control);
        answer && answer->capabilities != capabilities)
      std::abort();
  } else if (capabilities) {
    std::abort();
  }
  return 0;
}
