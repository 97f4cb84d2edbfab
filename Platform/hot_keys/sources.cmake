# System-wide hot keys: application event handlers and registered key combinations, with the
# simulated backend.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimGlobalHotKeys.cpp)
