# The HID event system: its services and their properties, with the simulated backend.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimHidEventSystem.cpp)
