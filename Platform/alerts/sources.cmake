# Modal alerts with texts, buttons and an optional code accessory, with the simulated backend.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAlerts.cpp)
