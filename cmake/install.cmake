# The project template of `brask new`, staged beside the executable in the build
# tree (build/share/brask/template), and the install: bin/brask, bin/tracktool,
# share/brask/template and the documentation (GNUInstallDirs), packaged by CPack
# as a .deb and a .tar.gz. The executable finds the template at
# <its directory>/share/brask/template or <its directory>/../share/brask/template.
include(GNUInstallDirs)

set(BRASK_TEMPLATE_STAGE ${CMAKE_BINARY_DIR}/share/brask/template)
file(GLOB_RECURSE BRASK_TEMPLATE_SOURCES CONFIGURE_DEPENDS LIST_DIRECTORIES false
  ${CMAKE_SOURCE_DIR}/template/*)
file(GLOB BRASK_TEMPLATE_ENGINE_DATA CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/data/shaders/*.glsl ${CMAKE_SOURCE_DIR}/data/shaders/include/*.glsl
  ${CMAKE_SOURCE_DIR}/data/scripts/preprocessor.tcl ${CMAKE_SOURCE_DIR}/data/colorlut*.png)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/share/brask/template.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${BRASK_TEMPLATE_STAGE}
          -P ${CMAKE_SOURCE_DIR}/cmake/stage_template.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/share/brask/template.stamp
  DEPENDS ${BRASK_TEMPLATE_SOURCES} ${BRASK_TEMPLATE_ENGINE_DATA} ${CMAKE_SOURCE_DIR}/cmake/stage_template.cmake
  COMMENT "Staging the project template"
  VERBATIM)
add_custom_target(brask_template DEPENDS ${CMAKE_BINARY_DIR}/share/brask/template.stamp)
add_dependencies(brask brask_template)

install(TARGETS brask tracktool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${BRASK_TEMPLATE_STAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/brask USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/ARCHITECTURE.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images ${CMAKE_SOURCE_DIR}/docs/pictures
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs OPTIONAL)

set(CPACK_PACKAGE_NAME brask)
set(CPACK_PACKAGE_VENDOR "brask")
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A real-time demo engine: make demos from scripts, shaders, meshes and music")
set(CPACK_PACKAGE_CONTACT "brask developers <brask@localhost>")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The shared libraries the programs link (SDL2, Tcl, libsndfile, libopenmpt, ...)
# are found by dpkg-shlibdeps; Tcl's script library and ffmpeg (--export) are
# run-time needs of their own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tcl8.6, ffmpeg")
include(CPack)
