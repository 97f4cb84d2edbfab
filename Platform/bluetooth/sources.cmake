# Bluetooth Low Energy: the central role's vocabulary, the simulated host with its devices and
# the simulated voice remotes (Xiaomi and Chromecast) over their shared ATVV side, with the
# voice they stream read from WAV files, and the central over BlueZ's D-Bus API (sd-bus, which
# stays private: no public header includes it).
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BluetoothError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gatt.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/ImaAdpcmEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimATVVRemote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimBluetoothGatt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimBluetoothLowEnergy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimBluetoothWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimChromecastVoiceRemote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimPeripheral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimXiaomiVoiceRemote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/WavAudio.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezBluetoothLowEnergy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezBus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezBusMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezTranslation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezWorldGatt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezWorldLinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezWorldNotifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/BluezWorldObjects.cpp)
