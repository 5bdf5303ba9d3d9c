# cmake -DSOURCE_DIR=<folder> -P platform_conditionals.cmake
# Fails when more than two files under the folder ask which system they are
# built for: that knowledge belongs to the seam to the operating system
# (src/platform/), whose files the build picks instead.
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(platform_macro "(_WIN32|_WIN64|__MINGW32__|__MINGW64__|_MSC_VER|__CYGWIN__|__APPLE__|__MACH__|__linux__|__unix__|__FreeBSD__|__EMSCRIPTEN__|_POSIX_VERSION)")
set(holders)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif).*${platform_macro}")
  if(lines)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    list(APPEND holders "${name}")
  endif()
endforeach()
list(LENGTH holders count)
if(count GREATER 2)
  list(JOIN holders "\n  " named)
  message(FATAL_ERROR "${count} files ask which system they are built for, at most 2 may:\n  ${named}")
endif()
message(STATUS "files with platform conditionals: ${count}")
