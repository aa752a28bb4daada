# Run by CPack on the staged files of the Debian packages, before it packs them: Debian ships
# manual pages and changelogs compressed, with gzip -9n so that the package is reproducible.
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "/share/man/man[1-9]/[^/]+\\.[1-9]$|/share/doc/[^/]+/changelog\\.Debian$")
foreach(file IN LISTS staged)
  execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
