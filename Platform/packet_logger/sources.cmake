# The Bluetooth HCI trace service: the connection's interface and its simulated service.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimPacketLoggerService.cpp)
