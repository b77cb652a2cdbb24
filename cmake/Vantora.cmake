# vantora_include_root(<target> <folder>): the target's public include folder holds only <folder> (a link
# to the source folder), so a library sees the headers of the libraries it links and nothing else:
# "tables/uMesa.h" does not resolve in a library that does not link tables.
function(vantora_include_root target folder)
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(_parent ${_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  if(NOT EXISTS ${_root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${_root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${_root})
endfunction()

# vantora_library(<name> [DEPS folder-libs...] [LIBS other-targets...])
# One static library per folder, from every source in the folder (tests/ excluded).
function(vantora_library name)
  cmake_parse_arguments(V "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(NOT _src)
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${_stub})
      file(WRITE ${_stub} "// no sources yet\n")
    endif()
    list(APPEND _src ${_stub})
  endif()
  add_library(${name} STATIC ${_src})
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vantora_include_root(${name} ${_folder})
  target_link_libraries(${name} PUBLIC ${V_DEPS} ${V_LIBS} Qt6::Core)
endfunction()

# vantora_tests(<name> [LIBS extra...]): tests/*.cpp of the folder in one GoogleTest program.
function(vantora_tests name)
  cmake_parse_arguments(V "" "" "LIBS" ${ARGN})
  file(GLOB _tsrc CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.qrc)
  if(NOT _tsrc)
    return()
  endif()
  add_executable(${name}_tests ${_tsrc})
  target_link_libraries(${name}_tests PRIVATE ${name} testsupport_main ${V_LIBS})
  # The folder's test data: VANTORA_TEST_DATA, unless the environment already names one.
  set(_data ${CMAKE_CURRENT_BINARY_DIR}/${name}_testdata.cpp)
  file(WRITE ${_data}.in "#include <cstdlib>\nstatic const int vantoraTestData = setenv(\"VANTORA_TEST_DATA\", \"${CMAKE_CURRENT_SOURCE_DIR}/tests/data\", 0);\n")
  configure_file(${_data}.in ${_data} COPYONLY)
  target_sources(${name}_tests PRIVATE ${_data})
  gtest_discover_tests(${name}_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
