# Build helpers shared by every folder of the tree.
#
# korva_engine_library(NAME SOURCES ... [DEPENDS lib ...] [PACKAGES target ...])
#   One object library per engine folder, so static registrations are never
#   dropped by the linker. DEPENDS names other engine libraries whose objects
#   must be linked with this one; PACKAGES names imported system targets.
#   Libraries of PlatformDependent/, Runtime/, Backends/ and Player/ are collected in the global
#   property KORVA_ENGINE_LIBRARIES (test support libraries use this helper
#   too, and are not).
#
# korva_link_engine(TARGET lib ...)
#   Links the objects of the given engine libraries and of everything they
#   depend on, directly, into an executable or shared library.
#
# korva_link_engine_at_end(TARGET lib ...)
#   korva_link_engine, once the whole tree is configured: for targets whose
#   libraries are declared in folders configured after theirs. The name
#   KORVA_ENGINE_LIBRARIES stands for every engine library of the build.
#
# korva_add_test(NAME SOURCES ... ENGINE lib ... [LIBS ...] [LABELS ...] [XVFB] [COST seconds] [GC_STRESS suite ...])
#   A GoogleTest executable run through CTest; its main (Tests/Support) registers
#   every engine class linked into it before the tests run. XVFB runs it on a
#   virtual X display of its own (xvfb-run), for tests of real windows.
#   COST is about how long the program takes on a two-core machine: CTest
#   starts the costly programs first, so the run does not end with one of
#   them alone on a core while the other has nothing left to do.
#   GC_STRESS runs the named test suites (GoogleTest filter patterns such as
#   ManagedWrappers.* or Scripts/Bindings.*) a second time
#   ("<NAME>UnderGCStress", label "gc-stress") with the scripting runtime's
#   collector stress settings: the suites whose managed objects cross into
#   engine code (wrappers, handles, coroutines, fields, bindings).
#
# korva_add_build_refusal(NAME SOURCE file DEFINE macro EXPECT regex ENGINE lib ...)
#   A CTest case for a mistake the build must refuse: it builds `file` with
#   `macro` defined and passes only when the output matches `regex` (the
#   compiler's or linker's words for that mistake).
#
# korva_add_benchmark(NAME SOURCES ... ENGINE lib ... [LIBS ...])
#   A Google Benchmark program, built but never run by CTest.
#
# korva_add_fuzzer(NAME SOURCES ... ENGINE lib ... [COMPILE_OPTIONS ...])
#   A libFuzzer target (clang, KORVA_BUILD_FUZZERS): the sources built and
#   linked with -fsanitize=fuzzer, with the objects of the engine libraries.
#
# korva_add_fake_runtime_library(TARGET name KIND MONO|OPENAL FILE path MISSING name ...)
#   A shared library at `path` that exports every name of the runtime's or the
#   audio library's binding list except the missing ones, for the tests of the
#   libraries' loaders.

function(korva_engine_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PACKAGES" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  # The folders of the engine itself (not test support) make up the player.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^(PlatformDependent|Runtime|Backends)/" OR folder STREQUAL "Player")
    set_property(GLOBAL APPEND PROPERTY KORVA_ENGINE_LIBRARIES ${name})
    _korva_use_precompiled_headers(${name} KorvaEngineHeaders)
  endif()
  set_property(TARGET ${name} PROPERTY KORVA_DEPENDS ${ARG_DEPENDS})
  if(ARG_PACKAGES)
    target_link_libraries(${name} PUBLIC ${ARG_PACKAGES})
  endif()
endfunction()

# korva_add_precompiled_headers(NAME [OBJECT] HEADERS header ... [LIBS target ...])
#   A set of headers compiled once per build tree, which the engine's
#   libraries (KorvaEngineHeaders) or the test programs (KorvaTestHeaders)
#   include first instead of parsing them in every file. A precompiled header
#   serves only files compiled with the flags it was made with, so the set is
#   made in a target like its users: an object library of position-independent
#   code (OBJECT) for the engine, an executable for the tests. Targets with
#   options of their own that change the language (the fuzz targets) do
#   without. LIBS gives the targets whose usage requirements the headers need.
#   Only with clang (the instrumented tree CI builds): g++ 12 reports false
#   bounds warnings in the standard strings when they come in ahead of a
#   file's own includes.
function(korva_add_precompiled_headers name)
  cmake_parse_arguments(ARG "OBJECT" "" "HEADERS;LIBS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(ARG_OBJECT)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled headers ${name}.\n")
    add_library(${name} OBJECT ${source})
  else()
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled headers ${name}.\nint main() { return 0; }\n")
    add_executable(${name} ${source})
  endif()
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  # Without the headers' modification times in it, the precompiled header of
  # one checkout is byte for byte that of another at the same path, so the
  # compiler cache serves the files that include it from either.
  target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

function(_korva_use_precompiled_headers target headers)
  if(TARGET ${headers})
    target_precompile_headers(${target} REUSE_FROM ${headers})
  endif()
endfunction()

# Depth-first closure of engine library dependencies (deferred to use sites,
# so libraries may be declared in any order).
function(_korva_engine_closure out)
  set(result "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending lib)
    if(NOT lib IN_LIST result)
      list(APPEND result ${lib})
      get_property(deps TARGET ${lib} PROPERTY KORVA_DEPENDS)
      list(APPEND pending ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(korva_link_engine target)
  _korva_engine_closure(libs ${ARGN})
  foreach(lib IN LISTS libs)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    get_property(packages TARGET ${lib} PROPERTY INTERFACE_LINK_LIBRARIES)
    if(packages)
      target_link_libraries(${target} PRIVATE ${packages})
    endif()
  endforeach()
endfunction()

function(korva_link_engine_at_end target)
  # A deferred call reads variables when it runs: the arguments go in now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _korva_link_engine_now ${target} ${ARGN})")
endfunction()

function(_korva_link_engine_now target)
  get_property(engine_libraries GLOBAL PROPERTY KORVA_ENGINE_LIBRARIES)
  list(TRANSFORM ARGN REPLACE "^KORVA_ENGINE_LIBRARIES$" "${engine_libraries}")
  korva_link_engine(${target} ${ARGN})
endfunction()

function(korva_add_test name)
  cmake_parse_arguments(ARG "XVFB" "COST" "SOURCES;ENGINE;LIBS;LABELS;GC_STRESS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _korva_use_precompiled_headers(${name} KorvaTestHeaders)
  korva_link_engine(${name} TestMain ${ARG_ENGINE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  set(command $<TARGET_FILE:${name}> --gtest_brief=1)
  if(ARG_XVFB)
    set(command xvfb-run --auto-servernum --server-args=-screen\ 0\ 1280x1024x24 ${command})
  endif()
  add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(labels unit ${ARG_LABELS})
  # Generous: the whole tree's sanitizer runs share the machine, and a program
  # of many managed tests can take minutes there; a hang still ends.
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 1200)
  if(ARG_GC_STRESS)
    # A nursery collection before every managed allocation, with the nursery
    # cleared at each collection: a managed object that engine code keeps
    # where the collector does not see it is moved or freed under it and
    # reads as zeros from then on. A heap check before each collection finds
    # a reference left pointing at such an object, or stored without a write
    # barrier, near where it went wrong. Only the suites whose objects cross
    # into engine code run so: the runtime's start-up alone costs thousands
    # of collections per test. Leaks are the plain run's business: at the
    # exit of a child process the leak checker stops every thread while the
    # stressed collector may be suspending them with its own signals, and its
    # tracer can die there.
    list(JOIN ARG_GC_STRESS ":" suites)
    add_test(NAME ${name}UnderGCStress COMMAND ${command} --gtest_filter=${suites}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}UnderGCStress PROPERTIES
      LABELS "${labels};gc-stress" TIMEOUT 1200
      ENVIRONMENT "MONO_GC_DEBUG=collect-before-allocs=1,clear-at-gc,verify-before-collections;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:intercept_tls_get_addr=0")
  endif()
  if(ARG_COST)
    # The collector-stress twin takes about as long as the plain run.
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    if(ARG_GC_STRESS)
      set_tests_properties(${name}UnderGCStress PROPERTIES COST ${ARG_COST})
    endif()
  endif()
endfunction()

function(korva_add_build_refusal name)
  cmake_parse_arguments(ARG "" "SOURCE;DEFINE;EXPECT" "ENGINE" ${ARGN})
  set(target ${name}Probe)
  add_executable(${target} EXCLUDE_FROM_ALL ${ARG_SOURCE})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINE})
  korva_link_engine(${target} ${ARG_ENGINE})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
  # One build at a time in the build tree.
  set_tests_properties(${name} PROPERTIES LABELS "unit;build" PASS_REGULAR_EXPRESSION "${ARG_EXPECT}"
                                          RESOURCE_LOCK korva_build_tree TIMEOUT 600)
endfunction()

function(korva_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;ENGINE;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  korva_link_engine(${name} ${ARG_ENGINE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

function(korva_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;ENGINE;COMPILE_OPTIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${ARG_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  korva_link_engine(${name} ${ARG_ENGINE})
endfunction()

function(korva_add_fake_runtime_library)
  cmake_parse_arguments(ARG "" "TARGET;KIND;FILE" "MISSING" ${ARGN})
  add_library(${ARG_TARGET} SHARED ${CMAKE_SOURCE_DIR}/Tests/Support/Mono/FakeRuntimeLibrary.cpp)
  set(definitions "")
  if(ARG_KIND STREQUAL "MONO")
    list(APPEND definitions KORVA_FAKE_MONO_LIBRARY)
  endif()
  foreach(name IN LISTS ARG_MISSING)
    list(APPEND definitions ${name}=absent_${name})
  endforeach()
  target_compile_definitions(${ARG_TARGET} PRIVATE ${definitions})
  get_filename_component(directory ${ARG_FILE} DIRECTORY)
  get_filename_component(file ${ARG_FILE} NAME)
  set_target_properties(${ARG_TARGET} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${directory} OUTPUT_NAME ${file} PREFIX "" SUFFIX ""
    CXX_VISIBILITY_PRESET hidden)
endfunction()

# Adds every folder below `dir` that has a CMakeLists.txt, in path order (a
# folder before the folders nested in it), so folders may be added or nested
# by a later change without editing a shared list. A folder's own
# CMakeLists.txt never adds its children: this walk does.
function(korva_add_subdirectories dir)
  file(GLOB_RECURSE listed LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  set(folders "")
  foreach(path IN LISTS listed)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${path} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${path}/CMakeLists.txt)
      list(APPEND folders ${path})
    endif()
  endforeach()
  list(SORT folders)
  foreach(folder IN LISTS folders)
    add_subdirectory(${folder})
  endforeach()
endfunction()
