# Writes <OUTPUT_FOLDER>/Info.plist (an XML property list) from the values passed with -D, and
# links <OUTPUT_FOLDER>/resources to RESOURCES. Run at build time by
# lumaro_bundle_information_folder.

function(xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(entries "")
macro(add_string key value)
  xml_escape(escaped "${value}")
  string(APPEND entries "\t<key>${key}</key>\n\t<string>${escaped}</string>\n")
endmacro()
macro(add_boolean key value)
  string(APPEND entries "\t<key>${key}</key>\n\t<${value}/>\n")
endmacro()

# The source commit and whether tracked files differ from it; both left out without git.
find_package(Git QUIET)
set(commit "")
set(dirty "")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE commitResult ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain
                          --untracked-files=no
                  OUTPUT_VARIABLE changes RESULT_VARIABLE statusResult ERROR_QUIET)
  if(NOT commitResult EQUAL 0)
    set(commit "")
  endif()
  if(statusResult EQUAL 0)
    if(changes STREQUAL "")
      set(dirty false)
    else()
      set(dirty true)
    endif()
  endif()
endif()

add_string(CFBundleIdentifier "${IDENTIFIER}")
add_string(CFBundleName "Kestrune")
add_string(CFBundleExecutable "${EXECUTABLE}")
add_string(CFBundleShortVersionString "${SHORT_VERSION}")
add_string(CFBundleVersion "${BUILD_NUMBER}")
add_string(LumaroBuildChannel "${CHANNEL}")
add_string(LumaroPrivatePlatformVersion "${PLATFORM_VERSION}")
if(NOT commit STREQUAL "")
  add_string(LumaroSourceCommit "${commit}")
endif()
if(NOT dirty STREQUAL "")
  add_boolean(LumaroSourceDirty ${dirty})
endif()
if(NOT PUBLIC_KEY STREQUAL "")
  add_string(LumaroDiagnosticPublicKey "${PUBLIC_KEY}")
endif()
add_boolean(K4T4THCICandidate ${HCI_CANDIDATE})
if(NOT TEAM STREQUAL "")
  add_string(LumaroTeamIdentifier "${TEAM}")
endif()

file(CONFIGURE OUTPUT "${OUTPUT_FOLDER}/Info.plist" CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
${entries}</dict>
</plist>
" @ONLY)

if(RESOURCES AND NOT EXISTS "${OUTPUT_FOLDER}/resources")
  file(CREATE_LINK "${RESOURCES}" "${OUTPUT_FOLDER}/resources" SYMBOLIC)
endif()
