# The sd-bus helpers that the Linux backends on a message bus share (logind's notices, BlueZ), and
# the one sd-event loop their connections run on; libsystemd is linked with the workspace family,
# and stays private: no public header includes it.
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/BusEventLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/SdBus.cpp)
