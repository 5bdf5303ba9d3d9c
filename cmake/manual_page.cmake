# cmake -DSOURCE=<page> -DOUTPUT=<page> -DDOCDIR=<dir> -DDATADIR=<dir> -P manual_page.cmake
# cmake -DSOURCE=<page> -DOUTPUT=<page> -DFILES=<fragment> -P manual_page.cmake
#
# The manual pages name the files as the Debian package installs them. With
# DOCDIR and DATADIR the page names them where this install puts them; with
# FILES, a fragment of mdoc, that fragment is the FILES section (the Windows
# zip's, which names the files beside the programs).
cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE}" page)
if(FILES)
  file(READ "${FILES}" section)
  string(FIND "${page}" "\n.Sh FILES\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${SOURCE} has no FILES section")
  endif()
  math(EXPR body "${start} + 1")
  string(SUBSTRING "${page}" ${body} -1 rest)
  string(FIND "${rest}" "\n.Sh " next)
  string(SUBSTRING "${page}" 0 ${body} head)
  math(EXPR next "${next} + 1")
  string(SUBSTRING "${rest}" ${next} -1 tail)
  set(page "${head}${section}${tail}")
else()
  string(REPLACE "/usr/share/doc/gameconv" "${DOCDIR}" page "${page}")
  string(REPLACE "/usr/share/gameconv" "${DATADIR}" page "${page}")
endif()
file(WRITE "${OUTPUT}" "${page}")
