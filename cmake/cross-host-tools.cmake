# Read after project() in a cross build: Qt's moc and rcc taken from the build machine, before
# Qt's own package files would point at the target's copies, which cannot run here.
foreach(tool moc rcc)
  if(NOT TARGET Qt5::${tool})
    find_program(VEYROL_HOST_${tool} ${tool} PATHS /usr/lib/qt5/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    add_executable(Qt5::${tool} IMPORTED GLOBAL)
    set_target_properties(Qt5::${tool} PROPERTIES IMPORTED_LOCATION "${VEYROL_HOST_${tool}}")
  endif()
endforeach()
