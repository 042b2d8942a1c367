# Windows build: the installer, the client launcher, the Windows tests and the test harness.
set(QUIL_HOST_BUILD "" CACHE PATH "the host build folder (native tests and tools run from there)")
set(QUIL_GC_SOURCE "" CACHE PATH "libgc source tree (Debian source package)")
set(QUIL_OUT_WIN ${CMAKE_SOURCE_DIR}/out/win)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0602 WINVER=0x0602)
# The process functions under the names of psapi.dll, which every system has, not their "K32"
# forms in kernel32, which Windows before 7 lacks (the programs look them up at run time,
# win/process_status.h).
add_compile_definitions(PSAPI_VERSION=1)
# Processor faults become C++ exceptions (crash handling): every trapping instruction may throw.
add_compile_options(-fno-omit-frame-pointer -fnon-call-exceptions -ffunction-sections -fdata-sections)
# Optimised for size: the installer is downloaded, and its speed is bound by files and Windows
# (its own code takes a few per cent of a run under Wine). Interprocedural cloning is left out:
# it copies the same library templates (the text type's members) into every file, 40 KB in all.
string(REPLACE "-O3" "-Os" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-O3" "-Os" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
add_compile_options(-fno-ipa-sra -fno-ipa-cp -fno-declone-ctor-dtor)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
# Link-time optimisation of the installer: the linker drops no single function of an object
# that it links (every function of it stays reachable through the object's unwind table, which
# it must keep whole), so only the compiler, seeing the whole program at the link, leaves out
# what the installer never calls. The objects carry their machine code too, which every other
# program (the tests, the harness) links as it is: without the linker's plugin, which would
# otherwise take their compiler form and clash with the objects of the same templates and
# classes compiled without it. One partition keeps the installer's code the same from build to
# build.
set(QUIL_LTO_COMPILE_OPTIONS -flto -ffat-lto-objects)
set(QUIL_LTO_LINK_OPTIONS -flto -flto-partition=one)
add_link_options(-fno-lto)
include(cmake/reproducible.cmake)

# The collector: the single-file build of libgc with Win32 threads, without the debugging
# allocator and the incremental mode that the program does not use. Without data sections, since
# mingw's compiler puts each zero-filled variable of its own section into .data (the collector's
# 115 KB of tables would then be bytes of the file instead of .bss).
add_library(quil_gc STATIC ${QUIL_GC_SOURCE}/extra/gc.c)
target_include_directories(quil_gc SYSTEM PUBLIC ${QUIL_GC_SOURCE}/include)
target_compile_definitions(quil_gc PUBLIC GC_THREADS GC_WIN32_THREADS
  PRIVATE GC_BUILTIN_ATOMIC NO_EXECUTE_PERMISSION DONT_USE_USER32_DLL NO_DEBUGGING
  GC_DISABLE_INCREMENTAL __USE_MINGW_ANSI_STDIO=0)
target_compile_options(quil_gc PRIVATE -w -fno-data-sections ${QUIL_LTO_COMPILE_OPTIONS})

include(cmake/generated.cmake)

# One library per folder along the layer table; quil_app, the top, brings all of them.
foreach(folder IN LISTS QUIL_LAYERS)
  quil_windows_sources(${folder} sources)
  quil_layer(${folder} "" ${sources})
endforeach()
target_include_directories(quil_support PRIVATE ${QUIL_GENERATED} PUBLIC ${QUIL_GENERATED_INCLUDE})
foreach(folder IN LISTS QUIL_LAYERS)
  target_compile_options(quil_${folder} PRIVATE ${QUIL_LTO_COMPILE_OPTIONS})
endforeach()
# Only libraries that Windows always takes from the system folder (its known DLLs) are imported;
# any other (winmm, psapi, the rich edit and common controls) is loaded from there at run time.
target_link_libraries(quil_win PUBLIC quil_gc shell32 ole32 uuid advapi32 user32)
# The build time that the log header prints comes from the generated source_date_epoch.h.
target_include_directories(quil_logging PRIVATE ${QUIL_GENERATED})
add_dependencies(quil_logging source_date_epoch)

# The strings file: the texts of every message code, joined from the fragments in content/strings.
file(GLOB QUIL_STRINGS_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/strings/*.strings)
list(SORT QUIL_STRINGS_FRAGMENTS)
set(QUIL_STRINGS_FILE ${QUIL_OUT_WIN}/setupwinnative-1406191.strings)
add_custom_command(OUTPUT ${QUIL_STRINGS_FILE}
  COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${QUIL_STRINGS_FILE}" "-DFRAGMENTS=${QUIL_STRINGS_FRAGMENTS}"
    -P ${CMAKE_SOURCE_DIR}/cmake/join_strings.cmake
  DEPENDS ${QUIL_STRINGS_FRAGMENTS} ${CMAKE_SOURCE_DIR}/cmake/join_strings.cmake VERBATIM)
add_custom_target(strings_file ALL DEPENDS ${QUIL_STRINGS_FILE})

# The two resources of the installer, written by the resource builder of the host build.
set(QUIL_PAYLOAD ${CMAKE_BINARY_DIR}/resources/payload.bin)
set(QUIL_SETTINGS ${CMAKE_BINARY_DIR}/resources/settings.bin)
include(cmake/installer_resources.cmake)

# GetTickCount64 in place of the import that the toolchain's thread library makes (Windows XP
# lacks the function): an object linked into every program that ships, ahead of kernel32.
add_library(quil_tick_count OBJECT win/tick_count_64.cpp)
quil_include_root(win QUIL_WIN_ROOT)
target_include_directories(quil_tick_count PRIVATE ${QUIL_WIN_ROOT})
target_compile_options(quil_tick_count PRIVATE ${QUIL_LTO_COMPILE_OPTIONS})
quil_strict(quil_tick_count)

# How the installer programs are linked (the one place for the installer's link options).
# Page-aligned file sections: Windows and Wine then map the sections of the image from the file
# rather than read them into private memory, so the payload resource costs no memory and no
# time until its pages are read, and an uninstallation never reads them.
# The small sections share pages with the others (cmake/installer_sections.cmake).
include(cmake/installer_sections.cmake)
set(QUIL_INSTALLER_LINK_OPTIONS -municode -Wl,--file-alignment,0x1000
  -Wl,-T,${QUIL_INSTALLER_LINKER_SCRIPT} ${QUIL_LTO_LINK_OPTIONS})

# An installer program: the entry point, the code and the resources of `rc`, whose payload and
# settings files are `payload` and `settings`; without symbol table unless KEEP_SYMBOLS follows.
function(quil_installer target rc payload settings)
  add_executable(${target} WIN32 ${CMAKE_SOURCE_DIR}/app/main.cpp ${rc})
  target_link_libraries(${target} PRIVATE quil_tick_count quil_app)
  target_compile_options(${target} PRIVATE ${QUIL_LTO_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${QUIL_INSTALLER_LINK_OPTIONS})
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${QUIL_INSTALLER_LINKER_SCRIPT})
  if(NOT KEEP_SYMBOLS IN_LIST ARGN)
    target_link_options(${target} PRIVATE -s)
  endif()
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${payload};${settings};${CMAKE_SOURCE_DIR}/app/installer.manifest;${CMAKE_SOURCE_DIR}/content/installer.ico")
  quil_strict(${target})
endfunction()

configure_file(app/installer.rc.in ${CMAKE_BINARY_DIR}/installer.rc @ONLY)
quil_installer(QuillavonSetup ${CMAKE_BINARY_DIR}/installer.rc ${QUIL_PAYLOAD} ${QUIL_SETTINGS})
add_dependencies(QuillavonSetup installer_resources)
set_target_properties(QuillavonSetup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUIL_OUT_WIN})
quil_reproducible(QuillavonSetup)

# The installer with the payload the install benchmark puts at bench/payload.bin (built only on
# request, by ./quil bench install).
block()
  set(QUIL_PAYLOAD ${CMAKE_BINARY_DIR}/bench/payload.bin)
  configure_file(app/installer.rc.in ${CMAKE_BINARY_DIR}/bench/installer.rc @ONLY)
endblock()
quil_installer(QuillavonSetupBench ${CMAKE_BINARY_DIR}/bench/installer.rc
  ${CMAKE_BINARY_DIR}/bench/payload.bin ${QUIL_SETTINGS})
# Its linker map shows what brought each piece of the libraries in.
target_link_options(QuillavonSetupBench PRIVATE -Wl,-Map,${CMAKE_BINARY_DIR}/bin/QuillavonSetupBench.map)
add_dependencies(QuillavonSetupBench installer_resources)
set_target_properties(QuillavonSetupBench PROPERTIES EXCLUDE_FROM_ALL TRUE)
# The same program with its symbol table, which names the functions of a profile: after the
# link-time optimisation most of them are local, and a linker map names only the global ones.
# Its code lies where the bench installer's does, whatever the payload.
quil_installer(QuillavonSetupBenchSymbols ${CMAKE_BINARY_DIR}/bench/installer.rc
  ${CMAKE_BINARY_DIR}/bench/payload.bin ${QUIL_SETTINGS} KEEP_SYMBOLS)
add_dependencies(QuillavonSetupBenchSymbols installer_resources)
set_target_properties(QuillavonSetupBenchSymbols PROPERTIES EXCLUDE_FROM_ALL TRUE)

# The sample client launcher that the sample payload carries, with the product's icons.
file(GLOB QUIL_CLIENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/client/*.cpp)
configure_file(client/client.rc.in ${CMAKE_BINARY_DIR}/client.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/client.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/content/installer.ico)
add_executable(QuillavonClient WIN32 ${QUIL_CLIENT_SOURCES} ${CMAKE_BINARY_DIR}/client.rc
  ${CMAKE_SOURCE_DIR}/win/system_library.cpp)
target_include_directories(QuillavonClient PRIVATE ${QUIL_WIN_ROOT})
target_link_libraries(QuillavonClient PRIVATE quil_tick_count user32)
target_link_options(QuillavonClient PRIVATE -municode -s)
set_target_properties(QuillavonClient PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUIL_OUT_WIN})
quil_reproducible(QuillavonClient)
quil_strict(QuillavonClient)

add_subdirectory(tests)
