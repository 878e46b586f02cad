# The driver's layers, lowest first. Each is one static library of every
# src/<layer>/*.cpp that links only the layer below it, and sees only its own
# headers and those of the layers below it: an include that names a layer
# above does not compile. One that climbs folders with ".." would (the
# compiler follows it from the including file's folder, or through a layer's
# view), so scripts/check-layers.sh refuses those. Files ending in
# _win32.cpp build only for Windows, _posix.cpp only elsewhere; the 14
# exports (src/plugin/exports.cpp) belong to the shared library, not to the
# plugin layer.
#
#   morvane_add_layers(ROOT)  defines morvane_<layer> for each layer over
#                             ROOT/src, and morvane_core: all of them.
set(MORVANE_LAYERS platform rtl baselib framework exchange scale plugin)

function(morvane_layer_sources out root layer)
  file(GLOB sources CONFIGURE_DEPENDS "${root}/src/${layer}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/src/plugin/exports\\.cpp$")
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "(_posix|/posix)\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "(_win32|/win32)\\.cpp$")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(morvane_add_layers root)
  set(below "")
  foreach(layer ${MORVANE_LAYERS})
    # The layer's headers seen through a folder of their own: ROOT/src/<layer>
    # linked as <binary dir>/layers/<layer>/<layer>.
    set(view "${CMAKE_BINARY_DIR}/layers/${layer}")
    file(MAKE_DIRECTORY "${view}")
    file(CREATE_LINK "${root}/src/${layer}" "${view}/${layer}" SYMBOLIC)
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
  target_link_libraries(morvane_core INTERFACE ${below})
  target_include_directories(morvane_core INTERFACE "${root}/src")
endfunction()
