# The version and the date of the release, read before project() from the
# changelog's newest entry, "texfilter (1.0.0) ..." and its
# " -- Name <mail>  Sat, 02 Jan 2027 ..." line: a release is one new entry
# there, and project(VERSION), the Debian package, the man page and the
# Windows README all follow it. Sets TEXFILTER_CHANGELOG_VERSION and
# TEXFILTER_RELEASE_DATE (2027-01-02).
set(TEXFILTER_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/../packaging/changelog.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TEXFILTER_CHANGELOG})
file(STRINGS ${TEXFILTER_CHANGELOG} TEXFILTER_CHANGELOG_HEAD LIMIT_COUNT 1)
string(REGEX REPLACE "^texfilter \\(([^)]+)\\).*" "\\1" TEXFILTER_CHANGELOG_VERSION "${TEXFILTER_CHANGELOG_HEAD}")
file(STRINGS ${TEXFILTER_CHANGELOG} TEXFILTER_CHANGELOG_SIGNATURE REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])" TEXFILTER_DATE_PARTS
       "${TEXFILTER_CHANGELOG_SIGNATURE}")
set(TEXFILTER_DAY "${CMAKE_MATCH_1}")
set(TEXFILTER_YEAR "${CMAKE_MATCH_3}")
set(TEXFILTER_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND TEXFILTER_MONTHS "${CMAKE_MATCH_2}" TEXFILTER_MONTH)
if(TEXFILTER_CHANGELOG_VERSION STREQUAL TEXFILTER_CHANGELOG_HEAD OR TEXFILTER_MONTH LESS 0)
    message(FATAL_ERROR "packaging/changelog.in: no version or no date in its newest entry")
endif()
# project() takes one to four numbers; a Debian revision (1.0.0-1) or a
# pre-release (1.1.0~rc1) would be refused there with a less helpful word.
if(NOT TEXFILTER_CHANGELOG_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "packaging/changelog.in: the newest entry's version \"${TEXFILTER_CHANGELOG_VERSION}\" "
                        "is not numbers and dots (1.0.0), as project(VERSION) takes it")
endif()
math(EXPR TEXFILTER_MONTH "${TEXFILTER_MONTH} + 1")
if(TEXFILTER_MONTH LESS 10)
    set(TEXFILTER_MONTH "0${TEXFILTER_MONTH}")
endif()
set(TEXFILTER_RELEASE_DATE "${TEXFILTER_YEAR}-${TEXFILTER_MONTH}-${TEXFILTER_DAY}")
