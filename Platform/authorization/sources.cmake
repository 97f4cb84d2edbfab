# The authorization rights database: the rules over a table of rights, in memory and as one
# root-owned binary property list.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AuthorizationRightTable.cpp)
target_sources(lumaro_platform_sim PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sim/SimAuthorizationRights.cpp)
target_sources(lumaro_platform_linux PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linux/PlistFileAuthorizationRights.cpp)
