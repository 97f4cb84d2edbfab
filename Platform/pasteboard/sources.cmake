# The general pasteboard, with the simulated backend; the toolkit's backend is the shell's.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimPasteboard.cpp)
