set(QV_FORM_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/qvform.cmake)

# qv_sources(VAR DIR): the .cpp files directly in DIR (not its tests/ folder).
function(qv_sources var dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# qv_library(NAME [SHARED|OBJECT] DIR dir [LIBS ...]): a library from the sources of DIR.
function(qv_library name)
  cmake_parse_arguments(A "SHARED;OBJECT;STATIC" "DIR" "LIBS" ${ARGN})
  qv_sources(srcs ${A_DIR})
  set(kind SHARED)
  if(A_OBJECT)
    set(kind OBJECT)
  elseif(A_STATIC)
    set(kind STATIC)
  endif()
  if(NOT srcs)
    # A module whose units are not written yet still gives its target, so dependants configure.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(srcs ${empty})
  endif()
  add_library(${name} ${kind} ${srcs})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  file(GLOB forms CONFIGURE_DEPENDS ${A_DIR}/*.form)
  qv_forms(${name} ${forms})
endfunction()

# qv_forms(TARGET FILE...): builds each form file Unit.form (a form's layout in the component text form)
# into TARGET as the resource UnitForm that the form's unit loads (platform/ui/formresource.h). A unit
# name names one form in the whole build, so that no library's resource stands in for another's.
function(qv_forms target)
  foreach(form ${ARGN})
    get_filename_component(unit ${form} NAME_WE)
    get_property(units GLOBAL PROPERTY QV_FORM_UNITS)
    if(unit IN_LIST units)
      message(FATAL_ERROR "A second form file ${form} for the unit ${unit}")
    endif()
    set_property(GLOBAL APPEND PROPERTY QV_FORM_UNITS ${unit})
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${form})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/forms/${unit}.form.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${form} -DOUT=${out} -DUNIT=${unit} -DNAME=${name} -P ${QV_FORM_SCRIPT}
      DEPENDS ${form} ${QV_FORM_SCRIPT} COMMENT "Form ${name}" VERBATIM)
    target_sources(${target} PRIVATE ${out})
  endforeach()
endfunction()

# qv_keep_linked(TARGET): every shared library TARGET names stays linked, even one it calls nothing
# of. Test programs and fuzz harnesses link panel plug-ins for the classes their loading registers;
# the linker's as-needed default (Debian's) would drop such a library in a build whose code happens
# not to reach it.
function(qv_keep_linked target)
  target_link_options(${target} PRIVATE LINKER:--no-as-needed)
endfunction()

# qv_tests(NAME DIR dir [FILES ...] LIBS ... [THREADED file ...] [SHARDS n] [COST s]): one GoogleTest
# program from DIR/tests/*.cpp (or only the named files of DIR/tests, for a folder that holds more than one
# library), registered with CTest. THREADED names the test files (in DIR/tests) whose tests run
# threads: a thread-sanitizer build (QV_TSAN) makes the program of those files alone, and no program of
# a folder without any; all of them belong to the target qv_threaded_tests.
function(qv_tests name)
  if(NOT QV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "DIR;SHARDS;COST" "LIBS;FILES;THREADED" ${ARGN})
  if(QV_TSAN)
    list(TRANSFORM A_THREADED PREPEND ${A_DIR}/tests/ OUTPUT_VARIABLE srcs)
  elseif(A_FILES)
    list(TRANSFORM A_FILES PREPEND ${A_DIR}/tests/ OUTPUT_VARIABLE srcs)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/tests/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  qv_keep_linked(${name})
  # Test code is checks and set-up; unoptimised it compiles in half the time, while the libraries it
  # tests keep the build type's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # QV_TEST_PICTURES: where tests that render leave their PNG and PDF files for a person to look at.
  target_compile_definitions(${name} PRIVATE QV_TEST_DATA="${A_DIR}/tests/data"
                             QV_TEST_PICTURES="${CMAKE_CURRENT_BINARY_DIR}/pictures")
  # SHARDS n: CTest runs the program as n tests, each with every n-th case (GoogleTest's sharding), so
  # that a program whose cases mostly wait on time-outs waits beside the others instead of alone at
  # the end. Its cases must not share files by name.
  set(environment "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  # COST s: about the seconds the program takes in the sanitizer build; CTest starts the costly ones
  # first, so that none of them runs alone at the end.
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  if(A_SHARDS)
    math(EXPR last "${A_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.${shard} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}.${shard} PROPERTIES TIMEOUT 600 COST ${A_COST} ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 COST ${A_COST} ENVIRONMENT "${environment}")
  endif()
  if(A_THREADED)
    if(NOT TARGET qv_threaded_tests)
      add_custom_target(qv_threaded_tests)
    endif()
    add_dependencies(qv_threaded_tests ${name})
  endif()
endfunction()
