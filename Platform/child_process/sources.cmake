# Child processes: scripted, and posix_spawn on Linux.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimChildProcesses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/PosixSpawnChildProcesses.cpp)
