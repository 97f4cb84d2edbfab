# The HID manager: matched remotes, their input reports on a chosen loop, and listen access;
# the interface's loop value and the simulated backend.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HidRunLoop.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimHidManagerSystem.cpp)
