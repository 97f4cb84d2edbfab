# The user's input events: global monitors of modifier-flag changes and mouse-downs, and the event services
# (posting synthetic events, the keyboard's state, event taps), with their simulated backends.
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimGlobalEventMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimInputSession.cpp)
