# morvane_add_driver: a driver the host can load, built on the framework.
#
#   morvane_add_driver(NAME
#     SOURCES file...          the driver's own sources; one defines Sterownik()
#     [VERSION x.y.z]          the version resource's; default PROJECT_VERSION
#     [DESCRIPTION text]       its FileDescription (ASCII); default NAME
#     [PRODUCT text]           its ProductName (ASCII); default NAME
#     [RESOURCE file.rc.in]    a version resource of the driver's own instead
#     [LIBRARIES target...]    what it links; default Morvane::exchange and
#                              so every layer below
#     [ASCII_SOURCES])         the sources and the headers of their folders
#                              hold ASCII only (Polish letters as CP1250
#                              escapes, "\xB3"): no code-page options
#
# On Windows NAME.dll: 32-bit, the 14 HVXDLL functions exported undecorated
# and nothing else, the C++ run-time linked in, so it imports only system
# DLLs, a version resource, stripped and without a link time stamp. Elsewhere libNAME.so with the same sources
# and the same 14 exports, for tests through hostsim.
#
# The host's text is code page 1250. The driver's own sources are therefore
# compiled with -finput-charset=UTF-8 -fexec-charset=CP1250: Polish literals
# are written in UTF-8 and stored as CP1250. Only GCC converts to CP1250;
# with another compiler the driver passes ASCII_SOURCES and writes its
# Polish letters as escapes (the package's bin/cp1250-escape writes them);
# its sources and every header in their folders are then checked to be
# ASCII. The framework's own text is compiled in already.
#
#   morvane_code_page(TARGET)  TARGET's own sources compiled as a driver's
#                              are, for a driver's own test program; GCC only
if(WIN32)
  enable_language(RC)
endif()

function(morvane_driver_default name value)
  get_property(set GLOBAL PROPERTY ${name} SET)
  if(NOT set)
    set_property(GLOBAL PROPERTY ${name} "${value}")
  endif()
endfunction()
# The package's copies; a build of the framework itself sets its own first.
morvane_driver_default(MORVANE_DRIVER_EXPORTS "${CMAKE_CURRENT_LIST_DIR}/exports.cpp")
morvane_driver_default(MORVANE_DRIVER_DEF "${CMAKE_CURRENT_LIST_DIR}/hvxdll.def")
morvane_driver_default(MORVANE_DRIVER_RC "${CMAKE_CURRENT_LIST_DIR}/driver.rc.in")
morvane_driver_default(MORVANE_DRIVER_LIBRARIES Morvane::exchange)
morvane_driver_default(MORVANE_DRIVER_BOUNDARY Morvane::hvxdll)

# FATAL_ERROR naming the first of the files that holds a byte above 127:
# the sources given and the headers of their folders, which they include
# with text of their own.
function(morvane_driver_check_ascii name)
  set(files "")
  foreach(file ${ARGN})
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(folder "${path}" DIRECTORY)
    # A header added to the folder is checked at the next build.
    file(GLOB headers CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.hh" "${folder}/*.hpp"
      "${folder}/*.hxx" "${folder}/*.inc" "${folder}/*.ipp")
    list(APPEND files "${path}" ${headers})
  endforeach()
  list(REMOVE_DUPLICATES files)
  foreach(path ${files})
    # Checked again at the next build once the file changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    file(READ "${path}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" " \\1" bytes "${hex}")
    if(bytes MATCHES " [89a-f]")
      message(FATAL_ERROR "morvane_add_driver(${name} ... ASCII_SOURCES): ${path} holds "
        "bytes that are not ASCII; write its Polish letters as CP1250 escapes (\"\\xB3\" for "
        "\"\\u0142\"; the package's bin/cp1250-escape turns UTF-8 text into such literals) or "
        "leave out ASCII_SOURCES and build with GCC")
    endif()
  endforeach()
endfunction()

function(morvane_code_page target)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "morvane_code_page(${target}): the host's text is code page 1250, and "
      "only GCC stores UTF-8 literals as CP1250 (-fexec-charset=CP1250); "
      "${CMAKE_CXX_COMPILER_ID} cannot. Build ${target} with GCC, or keep its sources ASCII "
      "with Polish letters as CP1250 escapes (\"\\xB3\") and leave out morvane_code_page.")
  endif()
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8;-fexec-charset=CP1250>")
endfunction()

function(morvane_add_driver name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ASCII_SOURCES" "VERSION;DESCRIPTION;PRODUCT;RESOURCE"
    "SOURCES;LIBRARIES")
  if(NOT arg_SOURCES AND NOT arg_LIBRARIES)
    message(FATAL_ERROR "morvane_add_driver(${name}): no SOURCES")
  endif()
  get_property(exports GLOBAL PROPERTY MORVANE_DRIVER_EXPORTS)
  get_property(def GLOBAL PROPERTY MORVANE_DRIVER_DEF)
  get_property(rc GLOBAL PROPERTY MORVANE_DRIVER_RC)
  get_property(boundary GLOBAL PROPERTY MORVANE_DRIVER_BOUNDARY)
  if(NOT arg_LIBRARIES)
    get_property(arg_LIBRARIES GLOBAL PROPERTY MORVANE_DRIVER_LIBRARIES)
  endif()

  add_library(${name} SHARED ${arg_SOURCES} "${exports}")
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} ${boundary})
  if(arg_ASCII_SOURCES)
    morvane_driver_check_ascii(${name} ${arg_SOURCES})
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    morvane_code_page(${name})
  else()
    message(FATAL_ERROR "morvane_add_driver(${name}): the host's text is code page 1250, and "
      "only GCC stores UTF-8 literals as CP1250 (-fexec-charset=CP1250); "
      "${CMAKE_CXX_COMPILER_ID} cannot. Build with GCC, or keep the sources ASCII with "
      "Polish letters as CP1250 escapes (\"\\xB3\") and pass ASCII_SOURCES.")
  endif()

  if(NOT arg_VERSION AND NOT PROJECT_VERSION)
    set(arg_VERSION 0.0.0)
  endif()
  if(WIN32)
    set(MORVANE_DRIVER_NAME ${name})
    set(MORVANE_DRIVER_DESCRIPTION "${name}")
    set(MORVANE_DRIVER_PRODUCT "${name}")
    if(arg_DESCRIPTION)
      set(MORVANE_DRIVER_DESCRIPTION "${arg_DESCRIPTION}")
    endif()
    if(arg_PRODUCT)
      set(MORVANE_DRIVER_PRODUCT "${arg_PRODUCT}")
    endif()
    if(arg_VERSION)
      set(PROJECT_VERSION ${arg_VERSION})
      string(REPLACE "." ";" parts "${arg_VERSION}.0.0")
      list(GET parts 0 PROJECT_VERSION_MAJOR)
      list(GET parts 1 PROJECT_VERSION_MINOR)
      list(GET parts 2 PROJECT_VERSION_PATCH)
    endif()
    if(arg_RESOURCE)
      get_filename_component(rc "${arg_RESOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    configure_file("${rc}" "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc" @ONLY)
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
    target_sources(${name} PRIVATE "${def}" "${CMAKE_CURRENT_BINARY_DIR}/${name}.rc")
    # A driver ships as it is built: without symbols or debug sections,
    # without the link time in its header, and at the linker's fixed base
    # address rather than one hashed from the output path (the DLL carries
    # its relocations, so the system can still move it), so one source links
    # to the same bytes in any build folder. Its header asks for Windows XP
    # (5.1) or later, the oldest Windows the shops' back offices run.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++
      -Wl,--kill-at -Wl,--enable-stdcall-fixup -s -Wl,--no-insert-timestamp
      -Wl,--disable-auto-image-base -Wl,--major-os-version,5 -Wl,--minor-os-version,1
      -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,1)
  else()
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    # Only the 14 functions leave the library: the framework's symbols stay
    # inside, and so do the standard library's templates the driver
    # instantiates, which its headers mark visible.
    set(map "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
    file(WRITE "${map}" "{\n  global: HVXDLL*;\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL "-Wl,--version-script=${map}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()
endfunction()
