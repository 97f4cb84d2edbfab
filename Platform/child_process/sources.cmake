# Child processes: scripted, and posix_spawn on Linux.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimChildProcesses.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/PosixSpawnChildProcesses.cpp)
