# The window server's list of windows, with the simulated backend.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimWindowList.cpp)
