# The paired Bluetooth device list: the simulated backend.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimPairedBluetoothDevices.cpp)
