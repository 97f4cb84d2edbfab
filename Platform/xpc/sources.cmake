# Connections to a named service: the stream frames are pure; the simulated in-process peers
# and scripted services, and the Unix socket listener and connector, are the backends.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HandledServiceConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceFrames.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimServiceConnector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimServiceListener.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/UnixSocketServiceConnector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/UnixSocketServiceListener.cpp)
