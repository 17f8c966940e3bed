# Reads the #include lines of every source under src/ and fails on one that points up or
# sideways in the layer order:
#   platform -> state -> textlog -> terminal -> keyboard, automation, modes -> session -> app
# (platform/qt, platform/postgres and platform/win are beside state: only app uses them).
# Run as: cmake -DSRC=<src> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_platform platform)
set(allowed_platform_qt platform platform/qt)
set(allowed_platform_postgres platform platform/postgres)
set(allowed_platform_win platform platform/win)
set(allowed_state platform state)
set(allowed_textlog platform state textlog)
set(allowed_terminal platform state textlog terminal)
set(allowed_keyboard platform state textlog terminal keyboard)
set(allowed_automation platform state textlog terminal automation)
set(allowed_modes platform state textlog terminal modes)
set(allowed_session platform state textlog terminal keyboard automation modes session)
set(allowed_app platform platform/qt platform/postgres platform/win state textlog terminal keyboard automation
    modes session app)

set(bad "")
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    string(REPLACE "/" "_" key ${folder})
    if(NOT DEFINED allowed_${key})
        list(APPEND bad "${source}: folder ${folder} has no place in the layer order")
        continue()
    endif()
    file(STRINGS ${SRC}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
        get_filename_component(target ${header} DIRECTORY)
        if(target STREQUAL "")
            set(target ${folder}) # a header beside the source
        endif()
        if(NOT target IN_LIST allowed_${key})
            list(APPEND bad "${source} includes ${header}: ${folder} may use only ${allowed_${key}}")
        endif()
    endforeach()
endforeach()

if(bad)
    list(JOIN bad "\n  " text)
    message(FATAL_ERROR "Includes against the layer order:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources follow the layer order")
