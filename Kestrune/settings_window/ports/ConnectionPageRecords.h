#pragma once

// The records the connection page's ports carry besides the coordinator's own. Plain values; any
// thread.

namespace kestrune {

// Another tool seems to hold the remote or its voice key: Karabiner-Elements, or some other
// input tool.
enum class ConnectionVoiceKeyWarning { karabiner, otherInputTool };

}  // namespace kestrune
