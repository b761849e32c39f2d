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

# mirel_test(name SOURCES ... DEPS ...): one GoogleTest executable, registered with CTest.
function(mirel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  mirel_apply_warnings(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}")
endfunction()
