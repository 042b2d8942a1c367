# Host build: platform-free code with AddressSanitizer and UndefinedBehaviorSanitizer, host tools,
# and libFuzzer targets when the compiler is clang.
set(QUIL_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# Generated sources join QUIL_PORTABLE_support, so they come before the libraries.
include(cmake/generated.cmake)

# The platform-free files of each folder as a library of that folder, linked along the layer
# table, and quil_portable<suffix> with all of them: plain (host tools, benchmarks), with
# sanitizers (native tests) and instrumented for fuzzing.
function(quil_portable_layers suffix)
  cmake_parse_arguments(P "" "" "COMPILE;LINK" ${ARGN})
  add_library(quil_portable${suffix} INTERFACE)
  foreach(folder IN LISTS QUIL_LAYERS)
    if(NOT folder IN_LIST QUIL_PORTABLE_FOLDERS)
      continue()
    endif()
    quil_layer(${folder} "${suffix}" ${QUIL_PORTABLE_${folder}})
    target_compile_options(quil_${folder}${suffix} PUBLIC ${P_COMPILE})
    target_link_options(quil_${folder}${suffix} PUBLIC ${P_LINK})
    target_link_libraries(quil_portable${suffix} INTERFACE quil_${folder}${suffix})
  endforeach()
  target_include_directories(quil_support${suffix} PRIVATE ${QUIL_GENERATED}
    PUBLIC ${QUIL_GENERATED_INCLUDE})
  # The PE format of the host tools, beside the layers.
  add_library(quil_pe${suffix} STATIC ${QUIL_PE_FORMAT})
  quil_include_root(tools tools_root)
  target_include_directories(quil_pe${suffix} PUBLIC ${tools_root})
  target_link_libraries(quil_pe${suffix} PUBLIC quil_support${suffix})
  target_compile_options(quil_pe${suffix} PUBLIC ${P_COMPILE})
  target_link_options(quil_pe${suffix} PUBLIC ${P_LINK})
  quil_strict(quil_pe${suffix})
  target_link_libraries(quil_portable${suffix} INTERFACE quil_pe${suffix})
endfunction()

quil_portable_layers("")
quil_portable_layers(_san COMPILE ${QUIL_SANITIZE} LINK ${QUIL_SANITIZE})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE ${QUIL_SANITIZE})
target_compile_options(gtest_main PRIVATE ${QUIL_SANITIZE})

# The native tests: the tests of the platform-free files, wherever they sit, and of the host tools.
set(QUIL_NATIVE_TESTS
  tests/support/ascii_case_test.cpp
  tests/support/attribute_values_test.cpp
  tests/support/calendar_test.cpp
  tests/support/date_format_test.cpp
  tests/support/duration_format_test.cpp
  tests/support/errors_test.cpp
  tests/support/file_name_case_test.cpp
  tests/support/log_target_test.cpp
  tests/support/number_parser_test.cpp
  tests/support/path_syntax_test.cpp
  tests/tools/pe_image_test.cpp
  tests/tools/pe_resource_update_test.cpp
  tests/tools/pe_resources_test.cpp
  tests/tools/pe_version_info_test.cpp
  tests/support/pending_renames_test.cpp
  tests/support/quil_buffer_test.cpp
  tests/support/sha256_test.cpp
  tests/support/text_codecs_test.cpp
  tests/support/unicode_category_test.cpp
  tests/support/value_format_test.cpp
  tests/support/xml_element_test.cpp
  tests/support/xml_reader_test.cpp
  tests/support/xml_writer_test.cpp
  tests/logging/log_line_prefix_test.cpp
  tests/logging/message_text_map_test.cpp
  tests/logging/strings_file_test.cpp
  tests/payload/archive/module_names_test.cpp
  tests/payload/archive/payload_archive_test.cpp
  tests/payload/settings/localized_message_test.cpp
  tests/payload/settings/settings_content_test.cpp
  tests/payload/settings/settings_format_test.cpp
  tests/payload/settings/settings_source_test.cpp
  tests/payload/settings/support_page_test.cpp
  tests/licence/flash_cookie_values_test.cpp
  tests/licence/licence_plain_text_test.cpp
  tests/tools/quil_logread_test.cpp
  tests/tools/quil_pack_tool_test.cpp
  tests/tools/quil_xml_tool_test.cpp
  tests/tools/tool_usage_test.cpp)
list(TRANSFORM QUIL_NATIVE_TESTS PREPEND ${CMAKE_SOURCE_DIR}/)
quil_include_root(tests QUIL_TESTS_ROOT)
add_executable(native_tests ${QUIL_NATIVE_TESTS})
target_link_libraries(native_tests PRIVATE quil_portable_san gtest_main)
target_include_directories(native_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${QUIL_TESTS_ROOT})
quil_strict(native_tests)

# Host tools: each folder tools/<name>/ with a main.cpp becomes out/host/<name>.
quil_include_root(tools QUIL_TOOLS_ROOT)
file(GLOB QUIL_TOOL_DIRS CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tools/*)
foreach(dir IN LISTS QUIL_TOOL_DIRS)
  if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/main.cpp)
    get_filename_component(name ${dir} NAME)
    file(GLOB tool_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    add_executable(${name} ${tool_sources})
    target_link_libraries(${name} PRIVATE quil_portable)
    target_include_directories(${name} PRIVATE ${QUIL_TOOLS_ROOT})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    quil_strict(${name})
  endif()
endforeach()

# The native tests also run the host tools.
target_compile_definitions(native_tests PRIVATE QUIL_HOST_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(native_tests quil-xml quil-pack quil-logread)

# Fuzz targets: tests/fuzz/fuzz_<name>.cpp, each a libFuzzer entry point.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB QUIL_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
  # Undefined behaviour ends the run like a memory error does, so that no fuzz run passes over it.
  quil_portable_layers(_fuzz
    COMPILE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g
    LINK -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  foreach(src IN LISTS QUIL_FUZZERS)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE quil_portable_fuzz)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
  # A target with undefined behaviour on purpose, for the test of the fuzz runner itself.
  add_executable(undefined_behaviour_probe ${CMAKE_SOURCE_DIR}/tests/fuzz/probes/undefined_behaviour_probe.cpp)
  target_link_libraries(undefined_behaviour_probe PRIVATE quil_portable_fuzz)
  target_link_options(undefined_behaviour_probe PRIVATE -fsanitize=fuzzer)
  set_target_properties(undefined_behaviour_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-probes)
endif()

# Benchmarks (Google Benchmark, optimised, no sanitizers): tests/bench/bench_<name>.cpp, run by
# hand or by ./quil bench; never part of the test run.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB QUIL_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/bench_*.cpp)
  foreach(src IN LISTS QUIL_BENCHES)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE quil_portable benchmark::benchmark)
    target_compile_options(${name} PRIVATE -O2)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endif()
