# The user's input events: global monitors of modifier-flag changes, with the simulated backend.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimGlobalEventMonitor.cpp)
