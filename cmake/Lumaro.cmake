# Shared build settings and the helpers every module uses.

# Compiler cache shared by every checkout: ccache rewrites paths under the source root to paths
# relative to the build folder and leaves the working folder out of its keys, and the prefix map
# keeps the checkout's folder out of debug information and __FILE__, so a clone in another folder
# reuses what any other clone compiled.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(lumaro_compiler_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
                               CCACHE_NOHASHDIR=true ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${lumaro_compiler_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${lumaro_compiler_launcher})
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

# Unity builds: each target's sources compile in batches, so the heavy headers they share
# (GoogleTest, nlohmann-json, Qt, the standard library) are parsed once per batch rather than once
# per file. Files of one target therefore share one translation unit: file-local names (anonymous
# namespaces, static functions, `using` aliases) must not clash across the files of a target.
set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile each target's sources in batches")
set(CMAKE_UNITY_BUILD_BATCH_SIZE 32 CACHE STRING "Source files per unity batch")

# mold links the large sanitizer test programs with a tenth to a sixth less CPU time than lld,
# and lld in half the time of the default linker; the test command installs both, and a tree
# configured without them links with the default one.
find_program(LUMARO_MOLD mold)
find_program(LUMARO_LLD ld.lld)
if(LUMARO_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(LUMARO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# GCC collects its own garbage every time its heap grows by a third past 128 MiB or so; the
# large batches allocate gigabytes, and collecting spends a tenth of their compile time. Letting
# the heap reach 512 MiB before the first collection saves most of that without raising the peak
# a batch needs (the largest already need more).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=524288)
endif()

add_library(lumaro_warnings INTERFACE)
target_compile_options(lumaro_warnings INTERFACE -Wall -Wextra)

# UndefinedBehaviorSanitizer's null and alignment checks are left out of the test build: they
# instrument every member access and together cost a quarter of its compile time, while
# AddressSanitizer already stops at a null dereference and the fuzz build, where outside bytes
# reach the parsers, keeps both.
# Its vptr check is left out too. It instruments every call through a polymorphic object and
# costs a fifteenth of the compile time, while AddressSanitizer already stops at a call into
# freed memory. And it fails sound objects in a process that has run out of descriptors, since it
# probes memory through a pipe; the tests of services that refuse peers then reach that case on
# purpose. The fuzz build keeps it.
if(LUMARO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment,vptr
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LUMARO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The fuzz build optimises (-O1, as its preset says): at -O0 the settings store's targets ran a
# few inputs a second. UBSan's object-size check, which only acts when optimising, is left out:
# AddressSanitizer already catches an access outside its object, and the check nearly doubles the
# optimised compile.
if(LUMARO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=object-size
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lumaro_library(<name> SOURCES ... DEPS ...): one module folder, one static library.
function(lumaro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE lumaro_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# lumaro_test(<name> SOURCES ... DEPS ... [LABELS ...] [LAUNCHER ...] [COST <seconds>]): one
# GoogleTest executable registered with CTest (run through the LAUNCHER command when one is given).
# The label "golden" marks a test that compares with golden files, so that the target
# regenerate_golden_files rewrites them; the label "tsan" a test that the tsan preset builds and
# runs under ThreadSanitizer. COST, about the seconds the test takes on two cores, lets CTest start
# the long tests first in a fresh tree, which has no timings of its own yet, so that none of them
# runs alone at the end.
function(lumaro_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;DEPS;LABELS;LAUNCHER" ${ARGN})
  if(NOT LUMARO_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} lumaro_test_support GTest::gtest GTest::gmock
                                        GTest::gtest_main lumaro_warnings)
  add_dependencies(tests ${name})
  # Paths reach the test at run time, so that nothing compiled names the checkout's folder.
  add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}> --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LUMARO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                          TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(tsan_tests ${name})
  endif()
  if("golden" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY LUMARO_GOLDEN_TESTS ${name})
  endif()
endfunction()

# lumaro_view_test(<name> SOURCES ... DEPS ... [LABELS ...] [COST <seconds>]): a test of views;
# Qt runs on its offscreen platform, sees only the fonts of the test fontconfig file, and gets a
# QApplication before its first case. Left out without the views.
function(lumaro_view_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT LUMARO_BUILD_TESTS OR NOT LUMARO_BUILD_VIEWS)
    return()
  endif()
  lumaro_test(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} lumaro_qt_test_support
              LABELS ${ARG_LABELS} COST ${ARG_COST})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen
               FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/support/fontconfig/fonts.conf)
endfunction()

# lumaro_fuzz_target(<name> SOURCE <file> DEPS ...): a libFuzzer entry point (fuzz/FuzzTarget.h).
# Every entry point of a build goes into one program, made by lumaro_fuzz_programs() once all
# are listed, so their sources compile in unity batches and link once. Under the fuzz build that
# program is the fuzzer, reached as fuzz_<name>; under the test build it is a replay driver, and
# the CTest entry replay_<name> feeds the entry point every named bad input in fuzz/inputs/<name>/.
function(lumaro_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY LUMARO_FUZZ_NAMES ${name})
  set_property(GLOBAL APPEND PROPERTY LUMARO_FUZZ_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
  set_property(GLOBAL APPEND PROPERTY LUMARO_FUZZ_DEPS ${ARG_DEPS})
endfunction()

function(lumaro_fuzz_programs)
  get_property(names GLOBAL PROPERTY LUMARO_FUZZ_NAMES)
  get_property(sources GLOBAL PROPERTY LUMARO_FUZZ_SOURCES)
  get_property(deps GLOBAL PROPERTY LUMARO_FUZZ_DEPS)
  list(REMOVE_DUPLICATES deps)
  set(registry ${PROJECT_SOURCE_DIR}/fuzz/FuzzTarget.cpp)
  if(LUMARO_FUZZ)
    add_executable(lumaro_fuzz ${PROJECT_SOURCE_DIR}/fuzz/FuzzMain.cpp ${registry} ${sources})
    target_link_libraries(lumaro_fuzz PRIVATE ${deps} lumaro_warnings)
    target_link_options(lumaro_fuzz PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers lumaro_fuzz)
    foreach(name IN LISTS names)
      add_custom_command(TARGET lumaro_fuzz POST_BUILD
                         COMMAND ${CMAKE_COMMAND} -E create_symlink lumaro_fuzz fuzz_${name}
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} VERBATIM)
    endforeach()
  elseif(LUMARO_BUILD_TESTS)
    add_executable(fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp ${registry} ${sources})
    target_link_libraries(fuzz_replay PRIVATE ${deps} lumaro_warnings)
    add_dependencies(tests fuzz_replay)
    foreach(name IN LISTS names)
      add_test(NAME replay_${name}
               COMMAND fuzz_replay ${name} ${PROJECT_SOURCE_DIR}/fuzz/inputs/${name})
    endforeach()
  endif()
endfunction()
