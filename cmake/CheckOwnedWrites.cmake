# Reads every source under src/ and fails on a line that writes a field of a session state
# group (state/SessionState.h) from outside the group's owner: another unit changes that
# state only through a named operation of the group (f.receive.skipTabEcho(), ...), so that
# every cross-unit effect is a call grep can find.
#
# A write is an assignment to a field or to an element of it (f.upgrade.alo = 0,
# f.keyLine.keybuf[i] = c, f.page.yien += 1), an increment or decrement, a call that changes
# a field (f.mac.macConfirmation.disarm(), f.script.bsline.clear(), ...) or a non-const
# reference bound to a group or a field. Passing a field as an output argument cannot be
# told from a read here; no function takes one.
#
# Run as: cmake -DSRC=<src> -P CheckOwnedWrites.cmake
cmake_minimum_required(VERSION 3.25)

# The owners of each group: folders (ending in /) or files under src/. The group's own
# operations in state/SessionState.h and .cpp are every group's.
set(groups keyLine receive mode page script upgrade mac)
set(owners_keyLine keyboard/)
set(owners_receive terminal/ReceivePath.cpp)
set(owners_mode modes/ModeButtons.cpp modes/Layout.cpp session/PortSelection.cpp
    state/ControlMode.cpp)
set(owners_page textlog/PagePrinter.cpp textlog/LineSplitters.cpp)
set(owners_script modes/ModeButtons.cpp modes/ScriptSender.cpp textlog/LineSplitters.cpp)
set(owners_upgrade automation/UpgradeSequencer.cpp)
set(owners_mac automation/MacProgramming.cpp automation/MacListQuery.cpp
    automation/MacListSplit.cpp automation/MacPreflight.cpp automation/FactoryRegistry.cpp)
set(common_owners state/SessionState.h state/SessionState.cpp)

set(session "(^|[^A-Za-z0-9_])(f|form|m_form)(\\.|->)")
# Lines are read as a list: their ";", "[" and "]" stand as @SC@, @LB@ and @RB@.
set(field "\\.[A-Za-z_][A-Za-z0-9_]*(@LB@[^@]*@RB@)*[ \t]*")
set(changing_call
    "\\.(reset|resetStages|clear|resize|assign|append|push_back|insert|erase|swap|arm|disarm|feed|storeChar|emptySlots)\\(")

function(owned source group result)
    set(${result} FALSE PARENT_SCOPE)
    foreach(owner ${owners_${group}} ${common_owners})
        if(owner MATCHES "/$")
            string(FIND "${source}" "${owner}" at)
            if(at EQUAL 0)
                set(${result} TRUE PARENT_SCOPE)
                return()
            endif()
        elseif(source STREQUAL owner)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

set(bad "")
set(count 0)
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
foreach(source ${sources})
    file(READ ${SRC}/${source} content)
    string(REPLACE ";" "@SC@" content "${content}")
    string(REPLACE "[" "@LB@" content "${content}")
    string(REPLACE "]" "@RB@" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "(f|form)(\\.|->)(keyLine|receive|mode|page|script|upgrade|mac)(\\.| |@SC@)")
            continue()
        endif()
        foreach(group ${groups})
            set(hit FALSE)
            if(line MATCHES "${session}${group}${field}([-+*/|&]?=([^=]|$)|\\+\\+|--|${changing_call})")
                set(hit TRUE)
            elseif(line MATCHES "(\\+\\+|--)[ \t]*(f|form|m_form)(\\.|->)${group}\\.")
                set(hit TRUE)
            elseif(line MATCHES "&[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*(f|form|m_form)(\\.|->)${group}(\\.|@SC@)"
                   AND NOT line MATCHES "const[ \t]")
                set(hit TRUE)
            endif()
            if(hit)
                owned(${source} ${group} mine)
                if(NOT mine)
                    string(STRIP "${line}" text)
                    string(REPLACE "@SC@" "\\;" text "${text}")
                    string(REPLACE "@LB@" "[" text "${text}")
                    string(REPLACE "@RB@" "]" text "${text}")
                    list(APPEND bad "${source}:${number}: writes ${group}: ${text}")
                    math(EXPR count "${count} + 1")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(bad)
    list(JOIN bad "\n  " text)
    message(FATAL_ERROR "${count} lines write another unit's state:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "${n} sources write only the state they own")
