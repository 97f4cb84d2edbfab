# Bundle information read at run time, the build step that writes it, resource bundles with
# their string tables and the choice of localisations.
target_sources(lumaro_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BundleInformation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferredLocalizations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceBundle.cpp)

set(LUMARO_BUNDLE_IDENTIFIER "com.fernwick.k4t4t" CACHE STRING "CFBundleIdentifier")
set(LUMARO_BUILD_NUMBER "1" CACHE STRING "CFBundleVersion")
set(LUMARO_BUILD_CHANNEL "local" CACHE STRING
    "LumaroBuildChannel: local, release, internalQA, public, private or beta")
set(LUMARO_PRIVATE_PLATFORM_VERSION "${PROJECT_VERSION}" CACHE STRING
    "LumaroPrivatePlatformVersion")
set(LUMARO_DIAGNOSTIC_PUBLIC_KEY "" CACHE STRING
    "LumaroDiagnosticPublicKey (Base64); left out when empty")
option(LUMARO_HCI_CANDIDATE "K4T4THCICandidate" OFF)
# The signing team the application and its helper share; the helper serves only clients of its
# own team, and refuses to start without a team of 10 ASCII letters and digits.
set(LUMARO_TEAM_IDENTIFIER "LUMAROTEAM" CACHE STRING "LumaroTeamIdentifier")

# lumaro_bundle_information_folder(<name> FOLDER <folder> EXECUTABLE <file name>
#                                  [RESOURCES <folder>] [IDENTIFIER <bundle identifier>]): a
# target <name> that writes Info.plist
# into the folder on every build (the file changes only when a value does, the source commit and
# dirty flag included) and links "resources" there to the given folder.
function(lumaro_bundle_information_folder name)
  cmake_parse_arguments(ARG "" "FOLDER;EXECUTABLE;RESOURCES;IDENTIFIER" "" ${ARGN})
  if(NOT ARG_IDENTIFIER)
    set(ARG_IDENTIFIER ${LUMARO_BUNDLE_IDENTIFIER})
  endif()
  if(LUMARO_HCI_CANDIDATE)
    set(hci true)
  else()
    set(hci false)
  endif()
  add_custom_target(${name} ALL
    COMMAND ${CMAKE_COMMAND}
      -DOUTPUT_FOLDER=${ARG_FOLDER}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DRESOURCES=${ARG_RESOURCES}
      -DEXECUTABLE=${ARG_EXECUTABLE}
      -DIDENTIFIER=${ARG_IDENTIFIER}
      -DTEAM=${LUMARO_TEAM_IDENTIFIER}
      -DSHORT_VERSION=${PROJECT_VERSION}
      -DBUILD_NUMBER=${LUMARO_BUILD_NUMBER}
      -DCHANNEL=${LUMARO_BUILD_CHANNEL}
      -DPLATFORM_VERSION=${LUMARO_PRIVATE_PLATFORM_VERSION}
      -DPUBLIC_KEY=${LUMARO_DIAGNOSTIC_PUBLIC_KEY}
      -DHCI_CANDIDATE=${hci}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GenerateBundleInformation.cmake
    COMMENT "Writing the bundle information into ${ARG_FOLDER}"
    VERBATIM)
endfunction()

# lumaro_bundle_information(<target> [RESOURCES <folder>] [IDENTIFIER <bundle identifier>]): the
# bundle information of an executable, written beside it.
function(lumaro_bundle_information target)
  cmake_parse_arguments(ARG "" "RESOURCES;IDENTIFIER" "" ${ARGN})
  lumaro_bundle_information_folder(${target}_bundle_information
    FOLDER $<TARGET_FILE_DIR:${target}>
    EXECUTABLE $<TARGET_FILE_NAME:${target}>
    RESOURCES "${ARG_RESOURCES}"
    IDENTIFIER "${ARG_IDENTIFIER}")
  add_dependencies(${target} ${target}_bundle_information)
endfunction()
