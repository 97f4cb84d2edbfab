# A process's own signing information and the code requirements its peers must meet.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CodeRequirement.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/BundleCodeSigning.cpp)
