# Process environment and the preferred-language table.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ProcessEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferredLanguages.cpp)
