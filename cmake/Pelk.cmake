# Helpers shared by every area's CMakeLists.txt.

# pelk_module(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A shared library: one copy of each process-wide object however many libraries link it.
function(pelk_module name)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} SHARED ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_PUBLIC_LIBS} PRIVATE ${M_PRIVATE_LIBS})
endfunction()

# pelk_test(NAME LABEL area SOURCES ... [LIBS ...] [ENVIRONMENT ...] [RESOURCE_LOCK name])
# One GoogleTest program whose cases CTest lists one by one under the area's label; cases that
# hold one RESOURCE_LOCK run one at a time.
function(pelk_test name)
  cmake_parse_arguments(T "" "LABEL;RESOURCE_LOCK" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  set(extra)
  if(T_RESOURCE_LOCK)
    set(extra RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    PELK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # A table case is named by its suite's name generator alone; the printed value would add a
  # dump of its bytes to the name.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${PELK_TEST_TIMEOUT} ENVIRONMENT "MARLOWEN_TEST=1" ${extra})
  # Discovery passes a list property on as separate words, so only a first entry would
  # survive: a file read after discovery's own sets the whole environment of every case.
  if(T_ENVIRONMENT)
    set(env "MARLOWEN_TEST=1" ${T_ENVIRONMENT})
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${file}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()
