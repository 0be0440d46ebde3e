# Helpers shared by the project's CMake files.

set(TINTORA_WARNINGS -Wall -Wextra)
# The test programs' own code (assertions, set-ups) is compiled with light optimisation
# and line tables only: that halves the suite's compile time, while the libraries under
# test keep the build type's flags.
set(TINTORA_TEST_CODE_FLAGS $<$<CONFIG:RelWithDebInfo,Release>:-O1 -g1>)

# One static library per source folder; every .cpp of the folder belongs to it.
function(tintora_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT _srcs)
    set(_srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_srcs})
  # moc's step of an incremental build reruns only when a header it already knew
  # changes; a header that the glob picked up since (a new file, a merge) would be left
  # out and its meta-object code missed. When the list of sources changed, drop the
  # step's stamp so that it runs again.
  string(MD5 _list_hash "${_srcs}")
  if(NOT "${_list_hash}" STREQUAL "${TINTORA_SOURCES_HASH_${name}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    set(TINTORA_SOURCES_HASH_${name} "${_list_hash}" CACHE INTERNAL "")
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${TINTORA_WARNINGS})
endfunction()

# Test programs of one folder. File name decides the label:
#   *_test.cpp    headless (no display)
#   *_wtest.cpp   widgets (Qt offscreen platform)
#   *_gltest.cpp  gl (xcb under Xvfb with Mesa)
function(tintora_tests dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_wtest.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_gltest.cpp)
  foreach(_src ${_tests})
    get_filename_component(_stem ${_src} NAME_WE)
    string(REPLACE "/" "_" _prefix ${dir})
    set(_target t_${_prefix}_${_stem})
    add_executable(${_target} ${_src})
    set_target_properties(${_target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_options(${_target} PRIVATE ${TINTORA_WARNINGS} ${TINTORA_TEST_CODE_FLAGS})
    target_link_libraries(${_target} PRIVATE ${T_LIBS} tintora_fixtures GTest::gtest)
    target_include_directories(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    if(_stem MATCHES "_gltest$")
      target_link_libraries(${_target} PRIVATE tintora_qtest_main)
      add_test(NAME ${_prefix}/${_stem} COMMAND ${_target})
      set_tests_properties(${_prefix}/${_stem} PROPERTIES LABELS gl ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    elseif(_stem MATCHES "_wtest$")
      target_link_libraries(${_target} PRIVATE tintora_qtest_main)
      add_test(NAME ${_prefix}/${_stem} COMMAND ${_target})
      set_tests_properties(${_prefix}/${_stem} PROPERTIES LABELS widgets ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
      target_link_libraries(${_target} PRIVATE tintora_test_main)
      add_test(NAME ${_prefix}/${_stem} COMMAND ${_target})
      set_tests_properties(${_prefix}/${_stem} PROPERTIES LABELS headless)
    endif()
  endforeach()
endfunction()

# Collects every library that `target` links, directly or through other targets.
function(_tintora_collect_links target out)
  set(_seen ${${out}})
  foreach(_prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(_libs ${target} ${_prop})
    if(NOT _libs)
      continue()
    endif()
    foreach(_lib ${_libs})
      # Generator expressions such as $<LINK_ONLY:x> name a library inside.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _lib "${_lib}")
      if(_lib IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_lib})
      if(TARGET ${_lib})
        get_target_property(_aliased ${_lib} ALIASED_TARGET)
        if(_aliased)
          list(APPEND _seen ${_aliased})
          set(_lib ${_aliased})
        endif()
        _tintora_collect_links(${_lib} _seen)
      endif()
    endforeach()
  endforeach()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Core libraries hold files, pixels, models and records: they must work without a
# display, so none of them may link Qt Widgets or Qt's OpenGL widgets, however
# indirectly. Configuring fails when one does.
function(tintora_require_core)
  foreach(_core ${ARGN})
    set(_links "")
    _tintora_collect_links(${_core} _links)
    foreach(_ui Qt6::Widgets Qt6::OpenGLWidgets Qt::Widgets Qt::OpenGLWidgets Qt6::Test)
      if(_ui IN_LIST _links)
        message(FATAL_ERROR "${_core} is a core library but links ${_ui}: move the widget code "
                            "to a UI library (controls, */ui, shell).")
      endif()
    endforeach()
  endforeach()
endfunction()
