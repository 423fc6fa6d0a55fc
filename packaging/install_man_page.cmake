# Run by `cmake --install` and CPack (install(SCRIPT)), once the prefix of
# this install is known: writes the man page with the shared files' folder
# in it, compressed as Debian keeps its pages, and installs it with
# texfilter-launch.1.gz, a link to it. The variables come from
# packaging/CMakeLists.txt.
if(IS_ABSOLUTE "${TEXFILTER_DATADIR}")
    set(TEXFILTER_SHARED_DIR "${TEXFILTER_DATADIR}/texfilter")
else()
    set(TEXFILTER_SHARED_DIR "${CMAKE_INSTALL_PREFIX}/${TEXFILTER_DATADIR}/texfilter")
endif()
if(IS_ABSOLUTE "${TEXFILTER_MANDIR}")
    set(TEXFILTER_MAN1_DIR "${TEXFILTER_MANDIR}/man1")
else()
    set(TEXFILTER_MAN1_DIR "${CMAKE_INSTALL_PREFIX}/${TEXFILTER_MANDIR}/man1")
endif()

file(READ "${TEXFILTER_MAN_PAGE_IN}" TEXFILTER_MAN_PAGE)
string(CONFIGURE "${TEXFILTER_MAN_PAGE}" TEXFILTER_MAN_PAGE @ONLY)
file(MAKE_DIRECTORY "${TEXFILTER_MAN_PAGE_DIR}")
file(WRITE "${TEXFILTER_MAN_PAGE_DIR}/texfilter.1" "${TEXFILTER_MAN_PAGE}")
execute_process(COMMAND ${TEXFILTER_GZIP} -9 -n -c "${TEXFILTER_MAN_PAGE_DIR}/texfilter.1"
                OUTPUT_FILE "${TEXFILTER_MAN_PAGE_DIR}/texfilter.1.gz" RESULT_VARIABLE TEXFILTER_GZIP_RESULT)
if(NOT TEXFILTER_GZIP_RESULT EQUAL 0)
    message(FATAL_ERROR "cannot compress the man page: ${TEXFILTER_GZIP_RESULT}")
endif()
file(INSTALL "${TEXFILTER_MAN_PAGE_DIR}/texfilter.1.gz" "${TEXFILTER_MAN_LINK}" DESTINATION "${TEXFILTER_MAN1_DIR}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
