# Included by cmake_install.cmake: the manual pages made for the prefix of
# this install (or the Debian package's), compressed, and installed. Set
# before: manual_pages, manual_work, manual_docdir, manual_datadir,
# manual_mandir (as GNUInstallDirs has them), manual_gzip.
foreach(dir manual_docdir manual_datadir manual_mandir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${manual_work}")
foreach(source IN LISTS manual_pages)
  get_filename_component(name "${source}" NAME)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${source}" "-DOUTPUT=${manual_work}/${name}"
                  "-DDOCDIR=${manual_docdir}" "-DDATADIR=${manual_datadir}"
                  -P "${CMAKE_CURRENT_LIST_DIR}/manual_page.cmake" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${manual_gzip}" -9 -n -f "${manual_work}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL "${manual_work}/${name}.gz" DESTINATION "${manual_mandir}/man1")
endforeach()
