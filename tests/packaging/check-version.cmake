# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0

# The version spellings and release dates of cmake/RanvoVersion.cmake: what each
# version and date becomes, and the ones it refuses rather than spell wrongly.
#
# Usage: cmake -DRANVO_SOURCE_DIR=DIR -P check-version.cmake
# (With -DABOUT=VERSION or -DDATE=YYYY-MM-DD it spells just that one, which is how
# the refusals are checked: each must end its own cmake with an error.)

include(${RANVO_SOURCE_DIR}/cmake/RanvoVersion.cmake)

if(DEFINED ABOUT)
    ranvo_about_version(spelled "${ABOUT}")
    message(STATUS "${spelled}")
    return()
endif()
if(DEFINED DATE)
    ranvo_release_date(spelled "${DATE}")
    message(STATUS "${spelled_EPOCH} ${spelled_RFC2822}")
    return()
endif()

set(failures 0)
macro(expect what actual expected)
    if(NOT "${actual}" STREQUAL "${expected}")
        message(SEND_ERROR "${what}: got \"${actual}\", expected \"${expected}\"")
        math(EXPR failures "${failures} + 1")
    endif()
endmacro()

# version | About box
foreach(row
        "0.0.927.1|0.00.0927.001"
        "0.0.927|0.00.0927.000"           # no tweak: build 000
        "1.2.3.4|1.02.0003.004"
        "12.99.9999.999|12.99.9999.999"   # every part at its widest
        "0.00.0927.001|0.00.0927.001")    # already padded: the same digits
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 version)
    list(GET fields 1 expected)
    ranvo_about_version(spelled "${version}")
    expect("About version of ${version}" "${spelled}" "${expected}")
endforeach()

# date | seconds since 1970 | changelog date | manual page date (as date(1) gives them)
foreach(row
        "1970-01-01|0|Thu, 01 Jan 1970 00:00:00 +0000|January 1970"
        "1972-02-29|68169600|Tue, 29 Feb 1972 00:00:00 +0000|February 1972"
        "2000-02-29|951782400|Tue, 29 Feb 2000 00:00:00 +0000|February 2000"
        "2024-03-01|1709251200|Fri, 01 Mar 2024 00:00:00 +0000|March 2024"
        "2026-12-14|1797206400|Mon, 14 Dec 2026 00:00:00 +0000|December 2026"
        "2100-03-01|4107542400|Mon, 01 Mar 2100 00:00:00 +0000|March 2100")
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 date)
    list(GET fields 1 expected_epoch)
    list(GET fields 2 expected_rfc2822)
    list(GET fields 3 expected_month)
    ranvo_release_date(release "${date}")
    expect("epoch of ${date}" "${release_EPOCH}" "${expected_epoch}")
    expect("changelog date of ${date}" "${release_RFC2822}" "${expected_rfc2822}")
    expect("manual page date of ${date}" "${release_MONTH}" "${expected_month}")
endforeach()

# Refused: a part too wide for the About box, not a version, not a date.
foreach(argument
        "ABOUT=0.100.1" "ABOUT=0.0.10000" "ABOUT=0.0.927.1000" "ABOUT=0.927" "ABOUT=0.0.927-1"
        "DATE=2026-02-29" "DATE=2100-02-29" "DATE=2026-04-31" "DATE=2026-13-01" "DATE=2026-00-10"
        "DATE=1969-12-31" "DATE=2026-1-5")
    execute_process(COMMAND ${CMAKE_COMMAND} -DRANVO_SOURCE_DIR=${RANVO_SOURCE_DIR} -D${argument}
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        message(SEND_ERROR "${argument} was accepted: ${output}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT output MATCHES "(Version|Release date) ")
        message(SEND_ERROR "${argument} failed without saying why: ${output}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} version check(s) failed")
endif()
message(STATUS "version checks passed")
