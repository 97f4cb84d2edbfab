# The paired Bluetooth device list: the simulated backend and bluetoothd's list over BlueZ.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimPairedBluetoothDevices.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezPairedBluetoothDevices.cpp)
