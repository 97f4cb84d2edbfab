#pragma once

// What the Bluetooth HCI trace shows of the simulated Chromecast remote, written into the
// simulated PacketLogger service as it happens: every read of the remote's serial number as
// the host's Read Request and the remote's Read Response on the remote's connection handle,
// and the remote's button notifications on attribute 0x002B (a consumer usage, 0 for the
// release). Main queue only; the remote and the service outlive the tap.

#include <cstdint>
#include <optional>

#include "Foundation/Signal.h"
#include "Platform/bluetooth/sim/SimChromecastVoiceRemote.h"
#include "Platform/packet_logger/sim/SimPacketLoggerService.h"
#include "tests/support/chromecast_driver/K4T4THCITrace.h"

namespace kestrune::test {

class K4T4TTraceTap {
 public:
  K4T4TTraceTap(lumaro::platform::SimChromecastVoiceRemote& remote,
                lumaro::platform::SimPacketLoggerService& trace, std::uint16_t connectionHandle)
      : remote_(remote), trace_(trace), handle_(connectionHandle) {
    reads_ = remote_.peripheral().readReceived().connect(
        [this](std::uint16_t characteristic, const std::optional<lumaro::Bytes>& answer) {
          if (characteristic != remote_.handles().serialNumber || !answer || missesReads_)
            return;
          trace_.sendPacket(hciSerialReadRequest(handle_));
          trace_.sendPacket(hciSerialResponse(handle_, *answer));
        });
  }
  K4T4TTraceTap(const K4T4TTraceTap&) = delete;
  K4T4TTraceTap& operator=(const K4T4TTraceTap&) = delete;

  // While set, the trace misses the serial reads (as a trace that drops records).
  void missReads(bool missing) { missesReads_ = missing; }
  // The remote notifies a button's usage over its link (0: released).
  void notifyButton(std::uint16_t usage) {
    trace_.sendPacket(hciButtonNotification(handle_, usage));
  }

 private:
  lumaro::platform::SimChromecastVoiceRemote& remote_;
  lumaro::platform::SimPacketLoggerService& trace_;
  std::uint16_t handle_;
  bool missesReads_ = false;
  lumaro::Subscription reads_;
};

}  // namespace kestrune::test
