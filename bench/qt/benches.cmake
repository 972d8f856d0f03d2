# Benchmarks and measuring programs of the Qt window backend (included from bench/).

add_library(veyrol_qt_sample_scene STATIC ${CMAKE_CURRENT_LIST_DIR}/sample_scene.cpp)
target_link_libraries(veyrol_qt_sample_scene PUBLIC veyrol_toolkit Qt::Gui)
target_include_directories(veyrol_qt_sample_scene PUBLIC ${PROJECT_SOURCE_DIR})

# Painting one full frame of the display list into an image.
add_executable(qt_paint_bench ${CMAKE_CURRENT_LIST_DIR}/qt_paint_bench.cpp)
target_link_libraries(qt_paint_bench PRIVATE veyrol_qt veyrol_qt_sample_scene benchmark::benchmark)

# The window with the sample scene, and a bare Qt Quick window to compare its start-up with.
add_executable(qt_sample_window ${CMAKE_CURRENT_LIST_DIR}/sample_window.cpp)
target_link_libraries(qt_sample_window PRIVATE veyrol_qt veyrol_shell veyrol_qt_sample_scene)

# The least Qt Quick window: Qt Quick alone, none of the modules the app loads later.
add_executable(bare_quick_window ${CMAKE_CURRENT_LIST_DIR}/bare_quick_window.cpp)
target_link_libraries(bare_quick_window PRIVATE Qt::Gui Qt::Qml Qt::Quick)
target_include_directories(bare_quick_window PRIVATE ${PROJECT_SOURCE_DIR})

# Starts a program and times it to its first frame, or reads its memory a while after its start
# (tools/bench-qt-startup.sh). No Qt: it must cost the programs it measures nothing.
add_executable(launch_timer ${CMAKE_CURRENT_LIST_DIR}/launch_timer.cpp)

# Painting the app's real screens at 2x.
add_executable(screens_paint_bench ${CMAKE_CURRENT_LIST_DIR}/screens_paint_bench.cpp)
target_link_libraries(screens_paint_bench PRIVATE veyrol_qt veyrol_shell veyrol_headless benchmark::benchmark)
target_compile_definitions(screens_paint_bench PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")

# Entering the Data screen with large notebooks, to its first painted frame.
add_executable(data_screen_bench ${CMAKE_CURRENT_LIST_DIR}/data_screen_bench.cpp)
target_link_libraries(data_screen_bench PRIVATE veyrol_qt veyrol_shell veyrol_headless veyrol_test_support benchmark::benchmark)
target_compile_definitions(data_screen_bench PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")

# Frames per second of the About screen with its particle effect off and on, under Xvfb
# (tools/bench-about-effect.sh).
add_executable(about_effect_fps ${CMAKE_CURRENT_LIST_DIR}/about_effect_fps.cpp)
target_link_libraries(about_effect_fps PRIVATE veyrol_qt veyrol_shell veyrol_headless Qt::Test)
target_compile_definitions(about_effect_fps PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")

# The least Qt Quick Particles program with the About screen's emitter, to compare its CPU per
# frame with (tools/bench-about-effect.sh).
add_executable(least_particles_window ${CMAKE_CURRENT_LIST_DIR}/least_particles_window.cpp)
target_link_libraries(least_particles_window PRIVATE Qt::Gui Qt::Qml Qt::Quick nlohmann_json::nlohmann_json)

# The map view against a loopback tile server: its load, its tiles, the event loop, the cache cap.
add_executable(map_view_window ${CMAKE_CURRENT_LIST_DIR}/map_view_window.cpp)
target_link_libraries(map_view_window PRIVATE veyrol_qt Qt::Test)

# The app in its window: entering the Map screen against the Control screen, memory with it open.
add_executable(app_map_window ${CMAKE_CURRENT_LIST_DIR}/app_map_window.cpp)
target_link_libraries(app_map_window PRIVATE veyrol_qt veyrol_shell veyrol_headless Qt::Test)
target_compile_definitions(app_map_window PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")

# A 2 000 000 character value in the Data screen's value box, beside a plain TextArea.
add_executable(value_box_window ${CMAKE_CURRENT_LIST_DIR}/value_box_window.cpp)
target_link_libraries(value_box_window PRIVATE veyrol_qt veyrol_shell veyrol_headless Qt::Test)
target_compile_definitions(value_box_window PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")

# The window's position source reading an NMEA log full of NUL bytes: the event loop's longest stall.
add_executable(nmea_replay_window ${CMAKE_CURRENT_LIST_DIR}/nmea_replay_window.cpp)
target_link_libraries(nmea_replay_window PRIVATE veyrol_qt Qt::Test)

# One parse of a large data.json and the least Qt Quick window: the app's start-up with that
# notebook against it (tools/bench-notebook.sh).
add_executable(notebook_parse_window ${CMAKE_CURRENT_LIST_DIR}/notebook_parse_window.cpp)
target_link_libraries(notebook_parse_window PRIVATE Qt::Gui Qt::Qml Qt::Quick nlohmann_json::nlohmann_json)

# The Data tab pressed, to the window's next frame, on a given notebook (tools/bench-notebook.sh).
add_executable(data_tab_window ${CMAKE_CURRENT_LIST_DIR}/data_tab_window.cpp)
target_link_libraries(data_tab_window PRIVATE veyrol_qt veyrol_shell veyrol_headless Qt::Test)
target_compile_definitions(data_tab_window PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")

# The Map tab pressed to the first frame with tiles, first and later visits, or the least QML Map
# made on demand (tools/bench-map.sh).
add_executable(map_visit_window ${CMAKE_CURRENT_LIST_DIR}/map_visit_window.cpp)
target_link_libraries(map_visit_window PRIVATE veyrol_qt veyrol_shell veyrol_headless Qt::Test)
target_compile_definitions(map_visit_window PRIVATE VEYROL_ASSET_DIR="${VEYROL_ASSET_DIR}")
