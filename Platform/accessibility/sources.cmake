# The accessibility tree of the desktop: trust, the system-wide element and attribute reads, with
# the simulated backend.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAccessibility.cpp)
