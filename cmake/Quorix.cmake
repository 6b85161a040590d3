# Shared build rules: warnings, precompiled headers, MuPDF, test registration.

set(QX_WARNINGS -Wall -Wextra)

# MuPDF is linked statically; its pkg-config file misses the third-party libraries.
add_library(qx_mupdf INTERFACE)
target_link_libraries(qx_mupdf INTERFACE
  mupdf mupdf-third mujs gumbo openjp2 jbig2dec jpeg z freetype harfbuzz m)

# qx_setup_target(<target>): our warnings and the common precompiled header.
function(qx_setup_target target)
  target_compile_options(${target} PRIVATE ${QX_WARNINGS})
  target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
endfunction()

# qx_add_test(<name> SOURCES ... LIBS ...): a GoogleTest program registered with CTest.
function(qx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  qx_setup_target(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QX_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
               TIMEOUT 300)
endfunction()

# Every sub-folder with a CMakeLists.txt is one subsystem.
function(qx_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
