#pragma once

// The Siri Remote's facade. The coordinator makes one on first use and keeps it for its life;
// the application switcher of the Siri Remote reaches the remote through it. Main queue only.

namespace kestrune {

class SiriRemoteFeatureIntegration {
 public:
  virtual ~SiriRemoteFeatureIntegration() = default;
};

}  // namespace kestrune
