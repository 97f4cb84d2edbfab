#include "Kestrune/siri_remote/SiriRemoteFeatureIntegration.h"

namespace kestrune {

SiriRemoteFeatureIntegration::SiriRemoteFeatureIntegration(const lumaro::LineLogger&) {}

}  // namespace kestrune
