#include "Kestrune/bluetooth/XiaomiBluetoothBridge.h"

// The ATVV voice session of a ready link: the microphone commands, stream start, stop and sync,
// the decoding of audio notifications, the remote's model number and the stream diagnostics.
// Until the session is built here a ready link carries no voice: audio and voice control
// messages are dropped, nothing is ever open, and a session reset has no stream to end.

namespace kestrune {

bool XiaomiBluetoothBridge::requestMicrophoneClose() {
  return true;
}

void XiaomiBluetoothBridge::handleVoiceControl(const ATVVControlMessage& /*message*/,
                                               double /*at*/) {}

void XiaomiBluetoothBridge::handleAudioValue(Peripheral& /*peripheral*/,
                                             std::uint64_t /*generation*/,
                                             const Characteristic& /*characteristic*/,
                                             const Error& /*error*/) {}

void XiaomiBluetoothBridge::handleModelNumber(const lumaro::Bytes& /*value*/) {}

void XiaomiBluetoothBridge::stopStreaming(BluetoothVoiceStopReason /*reason*/) {}

void XiaomiBluetoothBridge::recordStartRejection(std::string_view /*reason*/) {}

void XiaomiBluetoothBridge::endStreamDiagnostics() {}

}  // namespace kestrune
