# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0

# The project's one version, project(VERSION MAJOR.MINOR.PATCH.TWEAK), in the
# spellings the program and its package show:
#
#   RANVO_RELEASE_VERSION  MAJOR.MINOR.PATCH            0.0.927        the Debian package,
#                                                                      ranvo-setup --version,
#                                                                      manual pages, AppStream
#   RANVO_ABOUT_VERSION    MAJOR.MM.PPPP.TTT            0.00.0927.001  the About box
#
# The About box has always shown the minor part as two digits, the patch as four and
# the tweak (the build of that release) as three; the package version leaves the
# tweak out, so rebuilding a release never looks like a new release to apt.
#
# RANVO_RELEASE_DATE (YYYY-MM-DD, set beside the version) dates the release in the
# changelog, the AppStream data and the manual pages; these are derived from it:
#
#   RANVO_RELEASE_EPOCH    seconds from 1970 to that day, 00:00 UTC (SOURCE_DATE_EPOCH
#                          for tools that date what they write)
#   RANVO_RELEASE_RFC2822  "Mon, 14 Dec 2026 00:00:00 +0000", as a Debian changelog wants
#   RANVO_RELEASE_MONTH    "December 2026", as manual pages are dated

# Sets OUT to VALUE with leading zeros up to WIDTH digits; a value with more digits
# than that is an error, since the About box would then show a different number.
function(ranvo_pad_version_part out value width what)
    string(LENGTH "${value}" length)
    if(length GREATER width)
        message(FATAL_ERROR "Version ${what} ${value} has more than ${width} digits, "
            "which the About box's version text does not have room for")
    endif()
    math(EXPR missing "${width} - ${length}")
    string(REPEAT "0" ${missing} zeros)
    set(${out} "${zeros}${value}" PARENT_SCOPE)
endfunction()

# Sets OUT to the About box's spelling of a MAJOR.MINOR.PATCH[.TWEAK] version.
function(ranvo_about_version out version)
    if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(\\.([0-9]+))?$")
        message(FATAL_ERROR "Version \"${version}\" is not MAJOR.MINOR.PATCH[.TWEAK]")
    endif()
    set(major ${CMAKE_MATCH_1})
    set(tweak 0)
    if(NOT CMAKE_MATCH_5 STREQUAL "")
        set(tweak ${CMAKE_MATCH_5})
    endif()
    ranvo_pad_version_part(minor "${CMAKE_MATCH_2}" 2 "minor part")
    ranvo_pad_version_part(patch "${CMAKE_MATCH_3}" 4 "patch part")
    ranvo_pad_version_part(tweak "${tweak}" 3 "tweak part")
    set(${out} "${major}.${minor}.${patch}.${tweak}" PARENT_SCOPE)
endfunction()

# Sets PREFIX_EPOCH, PREFIX_RFC2822 and PREFIX_MONTH for a YYYY-MM-DD date
# (Gregorian, UTC).
function(ranvo_release_date prefix date)
    if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "Release date \"${date}\" is not YYYY-MM-DD")
    endif()
    set(year_text ${CMAKE_MATCH_1})
    set(day_text ${CMAKE_MATCH_3})
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "${CMAKE_MATCH_2}")
    math(EXPR day "${CMAKE_MATCH_3}")
    if(year LESS 1970)
        message(FATAL_ERROR "Release date \"${date}\" is before 1970")
    endif()
    if(month LESS 1 OR month GREATER 12)
        message(FATAL_ERROR "Release date \"${date}\" is not a date")
    endif()
    math(EXPR by4 "${year} % 4")
    math(EXPR by100 "${year} % 100")
    math(EXPR by400 "${year} % 400")
    set(february 28)
    if((by4 EQUAL 0 AND NOT by100 EQUAL 0) OR by400 EQUAL 0)
        set(february 29)
    endif()
    set(month_days 31 ${february} 31 30 31 30 31 31 30 31 30 31)
    math(EXPR month_index "${month} - 1")
    list(GET month_days ${month_index} longest)
    if(day LESS 1 OR day GREATER longest)
        message(FATAL_ERROR "Release date \"${date}\" is not a date")
    endif()

    # Days since 1970-01-01, counting years from March so that a leap day comes last.
    set(march_year ${year})
    if(month LESS_EQUAL 2)
        math(EXPR march_year "${year} - 1")
        math(EXPR march_month "${month} + 9")
    else()
        math(EXPR march_month "${month} - 3")
    endif()
    math(EXPR era "${march_year} / 400")
    math(EXPR year_of_era "${march_year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    math(EXPR epoch "${days} * 86400")

    # 1970-01-01 was a Thursday.
    set(weekdays Thu Fri Sat Sun Mon Tue Wed)
    math(EXPR weekday_index "${days} % 7")
    list(GET weekdays ${weekday_index} weekday)
    set(months January February March April May June July August September October November December)
    list(GET months ${month_index} month_name)
    string(SUBSTRING ${month_name} 0 3 month_abbreviation)
    set(${prefix}_EPOCH ${epoch} PARENT_SCOPE)
    set(${prefix}_RFC2822 "${weekday}, ${day_text} ${month_abbreviation} ${year_text} 00:00:00 +0000" PARENT_SCOPE)
    set(${prefix}_MONTH "${month_name} ${year_text}" PARENT_SCOPE)
endfunction()

if(DEFINED PROJECT_VERSION AND DEFINED RANVO_RELEASE_DATE)
    set(RANVO_RELEASE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
    ranvo_about_version(RANVO_ABOUT_VERSION "${PROJECT_VERSION}")
    ranvo_release_date(RANVO_RELEASE "${RANVO_RELEASE_DATE}")
endif()
