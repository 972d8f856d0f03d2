# Benchmarks and measuring programs of the Qt window backend (included from bench/).
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2)

add_library(veyrol_qt_sample_scene STATIC ${CMAKE_CURRENT_LIST_DIR}/sample_scene.cpp)
target_link_libraries(veyrol_qt_sample_scene PUBLIC veyrol_display Qt5::Gui)
target_include_directories(veyrol_qt_sample_scene PUBLIC ${PROJECT_SOURCE_DIR})

# Painting one full frame of the display list into an image.
add_executable(qt_paint_bench ${CMAKE_CURRENT_LIST_DIR}/qt_paint_bench.cpp)
target_link_libraries(qt_paint_bench PRIVATE veyrol_qt veyrol_qt_sample_scene benchmark::benchmark)

# The window with the sample scene, and a bare Qt Quick window to compare its start-up with.
add_executable(qt_sample_window ${CMAKE_CURRENT_LIST_DIR}/sample_window.cpp)
target_link_libraries(qt_sample_window PRIVATE veyrol_qt veyrol_qt_sample_scene veyrol_shell)

add_executable(bare_quick_window ${CMAKE_CURRENT_LIST_DIR}/bare_quick_window.cpp)
target_link_libraries(bare_quick_window PRIVATE Qt5::Gui Qt5::Qml Qt5::Quick Qt5::QuickControls2)

# Painting the app's real screens at 2x.
add_executable(screens_paint_bench ${CMAKE_CURRENT_LIST_DIR}/screens_paint_bench.cpp)
target_link_libraries(screens_paint_bench PRIVATE veyrol_qt veyrol_shell veyrol_headless benchmark::benchmark)
target_compile_definitions(screens_paint_bench PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")
