# Which Qt the window backend builds on. VEYROL_QT=ON takes Qt 6 when it is 6.8 or newer with
# QtLocation and QtPositioning (Debian 13), else Qt 5.15 (Debian 12, whose Qt 6.4 has no
# QtLocation); VEYROL_QT=5 or 6 insists on one. The code links the versionless targets (Qt::Core,
# ...) that both provide; VEYROL_QT_MAJOR says which one was found.
# QtLocation and QtPositioning are only looked for here, on Qt 6, to tell a Qt 6 that can draw the
# map: the map's QML loads them with the first map view, and linking them would load them at
# start-up. Qt 5.15 builds without them, as it always has (its packages bring them at run time).
set(veyrol_qt_components Core Gui Qml Quick QuickControls2 Network DBus Test)
if(VEYROL_QT STREQUAL "6")
  find_package(Qt6 6.8 REQUIRED COMPONENTS ${veyrol_qt_components} Positioning Location)
  set(VEYROL_QT_MAJOR 6)
elseif(VEYROL_QT STREQUAL "5")
  find_package(Qt5 5.15 REQUIRED COMPONENTS ${veyrol_qt_components})
  set(VEYROL_QT_MAJOR 5)
else()
  find_package(Qt6 6.8 QUIET COMPONENTS ${veyrol_qt_components} Positioning Location)
  if(Qt6_FOUND)
    set(VEYROL_QT_MAJOR 6)
  else()
    find_package(Qt5 5.15 REQUIRED COMPONENTS ${veyrol_qt_components})
    set(VEYROL_QT_MAJOR 5)
  endif()
endif()
# Cached for the scripts that read the build's CMakeCache.txt (the package test picks its build
# profile by it).
set(VEYROL_QT_MAJOR ${VEYROL_QT_MAJOR} CACHE INTERNAL "The Qt release the window backend builds on")
message(STATUS "The Qt window backend builds on Qt ${VEYROL_QT_MAJOR}")
