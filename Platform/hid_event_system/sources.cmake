# The HID event system: its services and their properties, with the simulated backend and the
# Linux backend over the kernel's event nodes (libudev from hid_devices/sources.cmake).
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimHidEventSystem.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/EvdevHidEventSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/EvdevKeyCodes.cpp)
