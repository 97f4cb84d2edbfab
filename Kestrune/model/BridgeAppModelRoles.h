#pragma once

// The coordinator's role objects, as BridgeAppModel::roles() hands them out: each offers its
// operations and queries, never its state. The coordinator's own tests, its benchmarks and the
// adapters between its roles reach a role here; everyone else uses the coordinator's members.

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
