# The HID manager: matched remotes, their input reports on a chosen loop, and listen access;
# the interface's loop value and callback routes, the simulated backend and the Linux backend
# over hidraw and evdev (libudev from hid_devices/sources.cmake).
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HidCallbackRoutes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidRunLoop.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimHidManagerSystem.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/HidrawDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/HidrawHidManagerSystem.cpp)
