# Keyboard input sources: the enabled and installed sources, the current one, enabling and
# selecting, with the simulated backend.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimInputSources.cpp)
