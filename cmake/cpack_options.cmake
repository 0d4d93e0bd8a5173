# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE).
# The Debian packages carry their summary lines in their own descriptions
# (packaging.cmake): without this, CPackDeb writes the project's summary,
# the programs', as the first line of libtrouve-dev's too.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
