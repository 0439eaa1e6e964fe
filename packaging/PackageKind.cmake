# Read by cpack for each generator: the package of each kind holds the
# files every package holds (the component "Unspecified") and those of its
# own kind (packaging/CMakeLists.txt).
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL Unspecified deb)
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_COMPONENTS_ALL Unspecified rpm)
endif()
