# The HID device list: the interface's property readers, the simulated backend and the Linux
# backend over libudev (which stays private: no public header includes it), with the report
# descriptor reader the Linux HID families share.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HidDeviceLister.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimHidDeviceLister.cpp)
target_sources(lumaro_platform_linux_formats PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/HidDeviceFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/HidReportDescriptor.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/UdevHandles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linux/UdevHidDeviceLister.cpp)
target_link_libraries(lumaro_platform_linux PRIVATE PkgConfig::LIBUDEV)
