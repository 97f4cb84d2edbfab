# The dedicated thread that waits on file descriptors, shared by the backends that read devices,
# sockets and connections as they become ready.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PollThread.cpp)
