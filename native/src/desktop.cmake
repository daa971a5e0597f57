# The desktop behaviour both shells share: context menu, keys, zoom steps, the remembered view
# state, recovery after the page process ends, profile-folder check and the window icon list.
# Included from this folder's CMakeLists.txt.
add_library(tidewisp_desktop_core STATIC
  "${CMAKE_CURRENT_LIST_DIR}/context_menu_plan.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/ico_images.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/key_plan.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/web_process_recovery.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/view_state.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/zoom_levels.cpp")
target_include_directories(tidewisp_desktop_core PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
# Only the Linux shell checks its folders itself (through POSIX folder handles).
if(NOT WIN32)
  target_sources(tidewisp_desktop_core PRIVATE "${CMAKE_CURRENT_LIST_DIR}/profile_folder.cpp")
endif()
target_link_libraries(tidewisp_desktop_core PUBLIC tidewisp_app_core)
