# POSIX signals delivered on the main queue.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SignalSources.cpp)
