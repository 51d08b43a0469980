# The WebAssembly build's part of the package (scripts/build.sh web, then
# cmake --install build-web --prefix P, into the prefix of the native install): the same
# libraries built for the page under lib/modex_toolkit/web/, exported as modex_toolkitWebTargets,
# which the config takes under Emscripten's toolchain; the resampler they link; the page's files
# and modex_add_web_page (modex_toolkitWebPage.cmake).

# The web compiler's C++ library lacks <source_location> and <coroutine>, which the headers
# name; web/compat has them, for the programs built against the package as for this tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/web/compat/ DESTINATION ${TOOLKIT_INCLUDE_DIR}/web_compat)
target_include_directories(runtime INTERFACE $<INSTALL_INTERFACE:${TOOLKIT_INCLUDE_DIR}/web_compat>)

install(TARGETS ${TOOLKIT_LIBRARIES}
  EXPORT ${TOOLKIT_PACKAGE}WebTargets
  ARCHIVE DESTINATION ${TOOLKIT_WEB_LIB_DIR}
  INCLUDES DESTINATION ${TOOLKIT_INCLUDE_DIR})
install(EXPORT ${TOOLKIT_PACKAGE}WebTargets
  NAMESPACE ${TOOLKIT_PACKAGE}::
  DESTINATION ${TOOLKIT_CONFIG_DIR})

# The resampler as built for the page (scripts/build_soxr_web.sh), with its licence.
install(FILES ${TOOLKIT_WEB_SOXR}/lib/libsoxr.a DESTINATION ${TOOLKIT_WEB_LIB_DIR})
install(FILES ${TOOLKIT_WEB_SOXR}/share/doc/libsoxr/LICENCE ${TOOLKIT_WEB_SOXR}/share/doc/libsoxr/README
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/web/libsoxr)

include(${PROJECT_SOURCE_DIR}/web/WebPage.cmake)
list(TRANSFORM MODEX_WEB_PAGE_FILES PREPEND ${PROJECT_SOURCE_DIR}/web/ OUTPUT_VARIABLE page_files)
install(FILES ${page_files} DESTINATION ${TOOLKIT_WEB_PAGE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/web/WebPage.cmake
  DESTINATION ${TOOLKIT_CONFIG_DIR} RENAME ${TOOLKIT_PACKAGE}WebPage.cmake)
