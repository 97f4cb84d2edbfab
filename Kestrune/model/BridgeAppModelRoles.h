#pragma once

// The coordinator's role objects, as its assembly (CoordinatorAssembly::roles()) hands them out:
// each offers its operations and queries, never its state. The coordinator's own tests and its
// benchmarks reach a role here; everyone else uses the coordinator's members.

namespace kestrune {

class AudioPath;
class BluetoothRemotes;
class ButtonRoad;
class ChromecastRemote;
class CompanionRemotes;
class MacMicrophoneFront;
class RecordingsAndTranscripts;
class Lifecycle;
class VoiceRoad;

struct BridgeAppModelRoles {
  AudioPath& audioPath;
  BluetoothRemotes& bluetoothRemotes;
  ButtonRoad& buttonRoad;
  ChromecastRemote& chromecastRemote;
  CompanionRemotes& companionRemotes;
  MacMicrophoneFront& macMicrophoneFront;
  RecordingsAndTranscripts& recordingsAndTranscripts;
  Lifecycle& lifecycle;
  VoiceRoad& voiceRoad;
};

}  // namespace kestrune
