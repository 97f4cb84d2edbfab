# Bluetooth Low Energy: the central role's vocabulary and the simulated host with its devices and
# the simulated voice remotes (Xiaomi and Chromecast) over their shared ATVV side, with the
# voice they stream read from WAV files.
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
