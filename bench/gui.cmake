# The GTK front end's redraw of a whole map view into its backing pixmap on
# a real X server, with the real tilesets and the default rules' terrain.
# Run under xvfb-run where there is no display (make bench does).
if(TARGET zyr_gui_gtk AND TARGET zyr_client_rules)
  add_executable(bench_gui_mapview ${CMAKE_CURRENT_SOURCE_DIR}/bench_gui_mapview.cpp)
  target_link_libraries(bench_gui_mapview PRIVATE zyr_client_rules zyr_gui_gtk
                        zyr_gui_logic zyr_client benchmark::benchmark)
  target_compile_options(bench_gui_mapview PRIVATE -Wno-deprecated-declarations)
  target_compile_definitions(bench_gui_mapview PRIVATE
    ZYR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
