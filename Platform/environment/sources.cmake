# Process environment and the preferred-language table.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProcessEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferredLanguages.cpp)
# The processor the build targets, which the process reports as its own architecture.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ProcessEnvironment.cpp PROPERTIES
  COMPILE_DEFINITIONS "LUMARO_BUILD_PROCESSOR=\"${CMAKE_SYSTEM_PROCESSOR}\"")
