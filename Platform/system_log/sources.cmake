# The failure reporter: syslog on Linux; the collecting one is header-only.
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/SyslogFailureReporter.cpp)
