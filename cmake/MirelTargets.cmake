# Helpers that give every target of ours the same warnings and layout.

# Warnings of our own targets; errors in CI and in every preset.
set(MIREL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wnull-dereference -Wimplicit-fallthrough)
option(MIREL_WERROR "Treat warnings as errors" ON)

function(mirel_apply_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${MIREL_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE ${MIREL_WARNINGS} $<$<BOOL:${MIREL_WERROR}>:-Werror>)
  endif()
endfunction()

# mirel_library(name SOURCES ... DEPS ...): one folder, one library target.
# Headers are included as "folder/file.h" from src/, so the include root is src/.
function(mirel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  mirel_apply_warnings(${name})
endfunction()

# mirel_test(name SOURCES ... DEPS ... [LABELS ...] [options]): one GoogleTest
# executable, registered with CTest (each test case a CTest test, on the offscreen Qt
# platform). Options for whole-program tests:
#   JACK               needs a JACK server of its own (tests/support/jack): label jack,
#                      runs alone, ThreadSanitizer told about libjack's races (its
#                      tests draw nothing, so they do without the offscreen platform)
#   SERIAL             runs alone (RUN_SERIAL)
#   WHOLE              one CTest test for the whole program (one server start for all
#                      its cases) instead of one per case; needed for more than one
#                      label or environment entry, which CMake 3.25's test discovery
#                      cannot pass on
#   TIMEOUT s          CTest's time limit per test
#   ENVIRONMENT a=b…   more environment for the tests
#   DEFINITIONS a=b…   compile definitions (a program's path, a folder)
#   NEEDS target…      targets to build first (a program the tests start)
function(mirel_test name)
  cmake_parse_arguments(ARG "JACK;SERIAL;WHOLE" "TIMEOUT" "SOURCES;DEPS;LABELS;ENVIRONMENT;DEFINITIONS;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  mirel_apply_warnings(${name})

  set(labels ${ARG_LABELS})
  set(environment ${ARG_ENVIRONMENT})
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  set(whole ${ARG_WHOLE})
  if(ARG_JACK)
    target_link_libraries(${name} PRIVATE jack_test_support)
    list(APPEND labels jack)
    list(APPEND environment "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/jack/jack.tsan.supp")
    set(serial TRUE)
  endif()
  set(timeout 1500)  # CTest's own default
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()

  if(whole)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${environment}"
                         RUN_SERIAL ${serial} TIMEOUT ${timeout})
    if(labels)
      set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
  else()
    # Test discovery flattens every property value into the list of properties, so
    # a second label or environment entry would silently become a property name.
    list(LENGTH labels label_count)
    list(LENGTH environment environment_count)
    if(label_count GREATER 1 OR (environment AND NOT ARG_JACK) OR environment_count GREATER 1)
      message(FATAL_ERROR "mirel_test(${name}): several labels or an environment need WHOLE")
    endif()
    if(NOT environment)
      set(environment "QT_QPA_PLATFORM=offscreen")
    endif()
    # An empty value would vanish and shift the rest: the label goes last.
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${environment}" RUN_SERIAL ${serial} TIMEOUT ${timeout} LABELS "${labels}")
  endif()
endfunction()
