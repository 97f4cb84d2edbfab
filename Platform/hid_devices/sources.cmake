# The HID device list: the interface's property readers and the simulated backend.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HidDeviceLister.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimHidDeviceLister.cpp)
