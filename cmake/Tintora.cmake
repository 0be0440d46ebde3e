# Helpers shared by the project's CMake files.

set(TINTORA_WARNINGS -Wall -Wextra)
# The test programs' own code (assertions, set-ups) is compiled with light optimisation
# and line tables only: that halves the suite's compile time, while the libraries under
# test keep the build type's flags.
set(TINTORA_TEST_CODE_FLAGS $<$<CONFIG:RelWithDebInfo,Release>:-O1 -g1>)

# How the project's libraries are built. Each source folder is compiled once, into the
# object library <name>_objects. From those objects come
#  - the library <name>, shared, which the tests, benches and build tools link: a change
#    in one file relinks that library alone, and each test program holds its own code
#    only (TINTORA_SHARED_LIBS, on by default);
#  - the program itself, which links every object directly (tintora_link_objects): the
#    installed program is one file that needs no library of ours beside it and no run
#    path, and calls between the subsystems bind at link time.
# With TINTORA_SHARED_LIBS off (the fuzz build: libFuzzer and the sanitizers want one
# program) <name> is a static library of the same objects.
if(TINTORA_SHARED_LIBS)
  set(TINTORA_LIBRARY_TYPE SHARED)
  # A program that links our shared libraries is not relinked when one of them is:
  # nothing in it changed, and it loads the new library when it runs. A change to what
  # a library declares changes the headers, and the programs that include them are
  # recompiled and relinked.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
else()
  set(TINTORA_LIBRARY_TYPE STATIC)
endif()

# One library per source folder; every .cpp of the folder belongs to it. Link it to
# others with tintora_link_libraries, so that its objects and its library get the same
# dependencies.
function(tintora_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT _srcs)
    set(_srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name}_objects OBJECT ${_srcs})
  # moc's step of an incremental build reruns only when a header it already knew
  # changes; a header that the glob picked up since (a new file, a merge) would be left
  # out and its meta-object code missed. When the list of sources changed, drop the
  # step's stamp so that it runs again.
  string(MD5 _list_hash "${_srcs}")
  if(NOT "${_list_hash}" STREQUAL "${TINTORA_SOURCES_HASH_${name}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_objects_autogen/timestamp)
    set(TINTORA_SOURCES_HASH_${name} "${_list_hash}" CACHE INTERNAL "")
  endif()
  target_include_directories(${name}_objects PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name}_objects PRIVATE ${TINTORA_WARNINGS})
  tintora_library_from_objects(${name})
  set_property(GLOBAL APPEND PROPERTY TINTORA_LIBRARIES ${name})
endfunction()

# The library <name> made of the objects of <name>_objects (whose usage requirements it
# passes on).
function(tintora_library_from_objects name)
  if(TINTORA_SHARED_LIBS)
    set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Calls inside a library bind to its own functions, as they do in the program:
    # the compiler may inline them. (Variables are still reached through the global
    # offset table, so each global has one instance, in the library that defines it.)
    target_compile_options(${name}_objects PRIVATE -fno-semantic-interposition)
  endif()
  add_library(${name} ${TINTORA_LIBRARY_TYPE} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PUBLIC ${name}_objects)
  if(TINTORA_SHARED_LIBS)
    # Every library names the libraries it needs: linking fails on a symbol that none
    # of them defines, not the first program that loads it.
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# Links the project's library <name> (and its objects) to others, as target_link_libraries
# does: a library of ours given as a dependency stands for its library at link time and
# for its objects' usage requirements when compiling.
function(tintora_link_libraries name)
  get_property(_ours GLOBAL PROPERTY TINTORA_LIBRARIES)
  set(_scope PUBLIC)
  foreach(_arg ${ARGN})
    if(_arg MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
      set(_scope ${_arg})
    elseif(_arg IN_LIST _ours)
      target_link_libraries(${name}_objects ${_scope} ${_arg}_objects)
      target_link_libraries(${name} ${_scope} ${_arg})
    else()
      target_link_libraries(${name}_objects ${_scope} ${_arg})
    endif()
  endforeach()
endfunction()

# Links every object of the project's libraries into <target> (the program): it needs
# none of the libraries when it runs.
function(tintora_link_objects target)
  get_property(_ours GLOBAL PROPERTY TINTORA_LIBRARIES)
  foreach(_lib ${_ours})
    target_link_libraries(${target} PRIVATE ${_lib}_objects)
  endforeach()
endfunction()

# What the run of a build tool depends on: the tool, and every shared library of ours it
# loads (the tool is not relinked when one changes, but what it writes may change).
function(tintora_tool_depends out tool)
  set(_links "")
  _tintora_collect_links(${tool} _links)
  set(_files ${tool})
  foreach(_lib ${_links})
    if(TARGET ${_lib})
      get_target_property(_type ${_lib} TYPE)
      get_target_property(_imported ${_lib} IMPORTED)
      if(_type STREQUAL "SHARED_LIBRARY" AND NOT _imported)
        list(APPEND _files $<TARGET_FILE:${_lib}>)
      endif()
    endif()
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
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
