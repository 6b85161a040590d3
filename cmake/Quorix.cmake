# Shared build rules: warnings, precompiled headers, MuPDF, test registration.

set(QX_WARNINGS -Wall -Wextra)

# Libraries only our code uses are linked from their static archives where the system has them:
# each shared library costs the program's start its loading and a place in every symbol look-up
# of the dynamic linker. Those the toolkit loads anyway (zlib, FreeType, HarfBuzz) stay shared,
# one copy for both.
option(QX_STATIC_THIRD_PARTY "Link the libraries only our code uses from static archives" ON)
# qx_third_party(<var> <name>): library <name> as it is linked: its static archive into programs
# (the archives are not all position-independent, so shared libraries and modules take the shared
# library), or its plain name.
function(qx_third_party var name)
  set(${var} ${name} PARENT_SCOPE)
  if(QX_STATIC_THIRD_PARTY)
    find_library(QX_STATIC_LIB_${name} NAMES lib${name}.a)
    if(QX_STATIC_LIB_${name})
      set(${var} "$<IF:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,${QX_STATIC_LIB_${name}},${name}>"
        PARENT_SCOPE)
    endif()
  endif()
endfunction()

# MuPDF is linked statically; its pkg-config file misses the third-party libraries. OpenJPEG
# stays shared: MuPDF defines its allocation functions for its own context, which would replace
# those of a static OpenJPEG for every other user of it.
add_library(qx_mupdf INTERFACE)
set(QX_MUPDF_THIRD_PARTY "")
foreach(lib mujs gumbo jbig2dec jpeg)
  qx_third_party(path ${lib})
  list(APPEND QX_MUPDF_THIRD_PARTY ${path})
endforeach()
target_link_libraries(qx_mupdf INTERFACE
  mupdf mupdf-third ${QX_MUPDF_THIRD_PARTY} openjp2 z freetype harfbuzz m)
# Every run processor MuPDF makes gets a bounded form operator (src/pdfcore/form_nesting.cpp).
target_link_options(qx_mupdf INTERFACE "LINKER:--wrap=pdf_new_run_processor")

# Unity builds: a target's sources are compiled in batches, which keeps a cold build short on few
# cores. cmake/unity_batches.py keeps sources that define the same file-local names apart and
# includes them by paths relative to the build tree, so ccache hits in clones in other folders
# too. A source that cannot share a batch sets SKIP_UNITY_BUILD_INCLUSION before its target is
# made.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  option(QX_UNITY "Compile each target's sources in batches" ON)
else()
  set(QX_UNITY OFF)
endif()
set(QX_UNITY_BATCH 10 CACHE STRING "Sources per unity batch")

function(qx_unity target)
  get_target_property(sources ${target} SOURCES)
  set(batchable "")
  foreach(src ${sources})
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_source_file_property(skip "${path}" SKIP_UNITY_BUILD_INCLUSION)
    if(path MATCHES "\\.(cpp|cc|cxx)$" AND NOT skip)
      list(APPEND batchable "${path}")
    endif()
  endforeach()
  list(LENGTH batchable count)
  if(count LESS 2)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  string(REPLACE ";" "\n" listing "${batchable}")
  file(CONFIGURE OUTPUT ${dir}/sources.txt CONTENT "${listing}\n" @ONLY)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py ${dir}/sources.txt
            ${dir}/batches ${QX_UNITY_BATCH}
    OUTPUT_VARIABLE batches OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "unity batches of ${target} could not be made")
  endif()
  string(REPLACE "\n" ";" batches "${batches}")
  set_source_files_properties(${batchable} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py)
endfunction()

# The common precompiled header is compiled twice, once for the libraries (-fPIC) and once for
# the programs (-fPIE), and every target reuses one of them: GCC accepts a header compiled with
# fewer definitions than its user has. Other compilers get a copy per target.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(QX_SHARED_PCH ON)
  add_library(qx_pch_lib STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_lib.cpp)
  add_executable(qx_pch_exe ${CMAKE_SOURCE_DIR}/cmake/pch_exe.cpp)
  foreach(t qx_pch_lib qx_pch_exe)
    target_link_libraries(${t} PRIVATE Qt6::Core)
    target_precompile_headers(${t} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  endforeach()
else()
  set(QX_SHARED_PCH OFF)
endif()

# qx_setup_target(<target>): our warnings, the common precompiled header and unity batches.
function(qx_setup_target target)
  target_compile_options(${target} PRIVATE ${QX_WARNINGS})
  if(QX_SHARED_PCH)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_precompile_headers(${target} REUSE_FROM qx_pch_exe)
    else()
      target_precompile_headers(${target} REUSE_FROM qx_pch_lib)
    endif()
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  endif()
  if(QX_UNITY)
    qx_unity(${target})
  endif()
endfunction()

# qx_add_test(<name> [LOCK <resource>] SOURCES ... LIBS ...): a GoogleTest program registered
# with CTest; with LOCK its tests never run at the same time as one another (a system-wide
# resource such as a named shared-memory block).
function(qx_add_test name)
  cmake_parse_arguments(T "" "LOCK" "SOURCES;LIBS" ${ARGN})
  set(lock "")
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  # No test program reaches the machine's print server (tests/common/no_machine_printers.cpp).
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/no_machine_printers.cpp)
  qx_setup_target(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The sanitizer tree builds and registers only the test programs of its leg.
  if(QX_SANITIZE AND NOT name IN_LIST QX_SANITIZE_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # One environment entry only: the discovery script writes each list entry as an argument of
    # its own, so a second entry became a property name and the properties after it were lost.
    # The program's name is its tests' label (ctest -L picks whole folders).
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${name} ${lock})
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

# qx_folder_library(<name> [NOMOC] [EXCLUDE <regex>] LIBS <public libs...>): the folder's one
# library, from every *.cpp and *.h in it. Makes nothing while the folder has no sources.
function(qx_folder_library name)
  cmake_parse_arguments(L "NOMOC" "EXCLUDE" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  qx_setup_target(${name})
  if(NOT L_NOMOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# qx_folder_tests(<name> [LOCK <resource>] LIBS <libs...>): every *_test.cpp of the folder in
# one test program, made once the libraries it tests exist.
function(qx_folder_tests name)
  cmake_parse_arguments(T "" "LOCK" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  foreach(lib ${T_LIBS})
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  set(lock "")
  if(T_LOCK)
    set(lock LOCK ${T_LOCK})
  endif()
  qx_add_test(${name} ${lock} SOURCES ${sources} LIBS ${T_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# qx_link_pugixml(<target> <PUBLIC|PRIVATE>): links pugixml, found as a CMake package or through
# pkg-config.
function(qx_link_pugixml target scope)
  qx_third_party(archive pugixml)
  if(NOT archive STREQUAL "pugixml")
    target_link_libraries(${target} ${scope} ${archive})
    return()
  endif()
  find_package(pugixml QUIET)
  if(TARGET pugixml::pugixml)
    target_link_libraries(${target} ${scope} pugixml::pugixml)
  elseif(TARGET pugixml)
    target_link_libraries(${target} ${scope} pugixml)
  else()
    if(NOT TARGET PkgConfig::QX_PUGIXML)
      find_package(PkgConfig REQUIRED)
      pkg_check_modules(QX_PUGIXML REQUIRED IMPORTED_TARGET GLOBAL pugixml)
    endif()
    target_link_libraries(${target} ${scope} PkgConfig::QX_PUGIXML)
  endif()
endfunction()

# qx_folder_strings(<target>): every resources/strings/*.txt of the folder joins the program's
# string table, served under :/qx/strings/.
function(qx_folder_strings target)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/strings/*.txt)
  if(files)
    qt_add_resources(${target} ${target}_strings
      PREFIX /qx/strings
      BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources/strings
      FILES ${files})
  endif()
endfunction()

# qx_folder_png_images(<target>): every resources/png/<number>.png of the folder, served under
# :/png/<number> where the image loaders look for them.
function(qx_folder_png_images target)
  file(GLOB images CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/png/*.png)
  foreach(image ${images})
    get_filename_component(number ${image} NAME_WE)
    set_source_files_properties(${image} PROPERTIES QT_RESOURCE_ALIAS ${number})
  endforeach()
  if(images)
    qt_add_resources(${target} ${target}_png
      PREFIX /png
      BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources/png
      FILES ${images})
  endif()
endfunction()

# qx_soname(<var> <library file>): the name the dynamic loader finds the library by.
function(qx_soname var lib)
  if(TARGET "${lib}")
    get_target_property(lib "${lib}" LOCATION)
  endif()
  get_filename_component(real "${lib}" REALPATH)
  set(so "")
  if(CMAKE_OBJDUMP AND EXISTS "${real}")
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real}" OUTPUT_VARIABLE dump ERROR_QUIET)
    if(dump MATCHES "SONAME +([^ \n]+)")
      set(so "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(NOT so)
    get_filename_component(so "${real}" NAME)
  endif()
  set(${var} "${so}" PARENT_SCOPE)
endfunction()
