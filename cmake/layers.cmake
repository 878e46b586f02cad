# The driver's layers, lowest first. Each is one static library of every
# src/<layer>/*.cpp that links only the layer below it, and sees only its own
# headers and those of the layers below it: an include that names a layer
# above does not compile. One that climbs folders with ".." would (the
# compiler follows it from the including file's folder, or through a layer's
# view), so scripts/check-layers.sh refuses those. Files ending in
# _win32.cpp build only for Windows, _posix.cpp only elsewhere.
#
# ROOT/src/hvxdll is the host boundary that every driver builds: the 14
# exports with their .def file and version resource template, which
# morvane_add_driver compiles into each driver itself, and the headers of
# the 14 prototypes and of the host's table of them (morvane_hvxdll, on the
# framework).
#
#   morvane_add_layers(ROOT)  defines morvane_<layer> for each layer over
#                             ROOT/src, morvane_hvxdll, and morvane_core:
#                             all of them.
set(MORVANE_LAYERS platform rtl baselib framework exchange scale plugin)

function(morvane_layer_sources out root layer)
  file(GLOB sources CONFIGURE_DEPENDS "${root}/src/${layer}/*.cpp")
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "(_posix|/posix)\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "(_win32|/win32)\\.cpp$")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The headers of ROOT/src/<folder> seen through a folder of their own:
# linked as <binary dir>/layers/<folder>/<folder>; its path in `out`.
function(morvane_layer_view out root folder)
  set(view "${CMAKE_BINARY_DIR}/layers/${folder}")
  file(MAKE_DIRECTORY "${view}")
  file(CREATE_LINK "${root}/src/${folder}" "${view}/${folder}" SYMBOLIC)
  set(${out} "${view}" PARENT_SCOPE)
endfunction()

function(morvane_add_layers root)
  set(below "")
  foreach(layer ${MORVANE_LAYERS})
    morvane_layer_view(view "${root}" ${layer})
    morvane_layer_sources(sources "${root}" ${layer})
    set(target morvane_${layer})
    if(NOT sources)
      # A layer of headers only.
      add_library(${target} INTERFACE)
      target_include_directories(${target} INTERFACE "$<BUILD_INTERFACE:${view}>")
      if(below)
        target_link_libraries(${target} INTERFACE ${below})
      endif()
    else()
      add_library(${target} STATIC ${sources})
      target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${view}>")
      if(below)
        target_link_libraries(${target} PUBLIC ${below})
      endif()
    endif()
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${layer} OUTPUT_NAME morvane_${layer})
    set(below ${target})
    if(layer STREQUAL "framework")
      morvane_layer_view(view "${root}" hvxdll)
      add_library(morvane_hvxdll INTERFACE)
      target_include_directories(morvane_hvxdll INTERFACE "$<BUILD_INTERFACE:${view}>")
      target_link_libraries(morvane_hvxdll INTERFACE morvane_framework)
      set_target_properties(morvane_hvxdll PROPERTIES EXPORT_NAME hvxdll)
    endif()
  endforeach()
  # What the operating-system layer needs of the system.
  if(WIN32)
    target_link_libraries(morvane_platform PUBLIC shell32 user32 gdi32 comctl32 kernel32)
  else()
    find_package(Threads REQUIRED)
    target_link_libraries(morvane_platform PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
  endif()
  # Tools, tests and benchmarks see the whole driver.
  add_library(morvane_core INTERFACE)
  target_link_libraries(morvane_core INTERFACE ${below} morvane_hvxdll)
  target_include_directories(morvane_core INTERFACE "${root}/src")
endfunction()
