# Keeps the layers pointing down: every folder under src/ may include only
# the folders below it, the two faces (app/, the window; cli/, the command
# line) never include each other, and only tornavel/ knows both. Also checks
# that nothing the command line links draws: no Qt Gui or Widgets.
#
#   cmake -DSOURCE_DIR=<tree> -DCLI_LINKS=<a,b,...> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

set(may_use_text      text)
set(may_use_settings  settings text)
set(may_use_db        db text)
set(may_use_inventory inventory db text)
set(may_use_session   session settings db text)
set(may_use_app       app session inventory settings db text)
set(may_use_cli       cli session inventory settings db text)
set(may_use_tornavel  tornavel app cli session)

set(faults "")
file(GLOB layers RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(layer IN LISTS layers)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${layer})
    continue()
  endif()
  if(NOT DEFINED may_use_${layer})
    list(APPEND faults "src/${layer}: a folder the layer check does not know; give it its place")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp
       ${SOURCE_DIR}/src/${layer}/*.in ${SOURCE_DIR}/src/${layer}/*.rc)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" used "${line}")
      if(NOT used IN_LIST may_use_${layer})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(STRIP "${line}" line)
        string(REPLACE ";" " " allowed "${may_use_${layer}}")
        list(APPEND faults "${shown}: ${line} (${layer}/ may use only: ${allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()

string(REPLACE "," ";" cli_links "${CLI_LINKS}")
foreach(lib IN LISTS cli_links)
  if(lib MATCHES "^Qt6?::(Gui|Widgets)$" OR lib MATCHES "^tornavel_app$" OR lib MATCHES "XCB")
    list(APPEND faults "tornavel_cli links ${lib}")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " shown)
  message(FATAL_ERROR "The layers point up or the faces meet:\n  ${shown}")
endif()
list(LENGTH layers n)
message(STATUS "layers: includes point down in all ${n} folders of src/; tornavel_cli links ${CLI_LINKS}")
