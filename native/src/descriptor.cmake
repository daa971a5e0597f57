# The platform-neutral application layer every shell shares: descriptor, life cycle, shell
# plan, settings script and the default window icon (decoded from the ICO at build time).
# Included from this folder's CMakeLists.txt.
set(tidewisp_icon_ico "${CMAKE_CURRENT_LIST_DIR}/../icons/Wispkin-icon.ico")
set(tidewisp_icon_script "${CMAKE_CURRENT_LIST_DIR}/../tools/icon/ico_first_image_to_cpp.cmake")
set(tidewisp_icon_cpp "${CMAKE_CURRENT_BINARY_DIR}/default_window_icon.cpp")
add_custom_command(
  OUTPUT "${tidewisp_icon_cpp}"
  COMMAND "${CMAKE_COMMAND}" "-DICO=${tidewisp_icon_ico}" "-DOUT=${tidewisp_icon_cpp}"
          -P "${tidewisp_icon_script}"
  DEPENDS "${tidewisp_icon_ico}" "${tidewisp_icon_script}"
  COMMENT "Decoding the default window icon"
  VERBATIM)

add_library(tidewisp_app_core STATIC
  "${CMAKE_CURRENT_LIST_DIR}/api_key_flow.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/app_descriptor.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/child_environment.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/key_check.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/media_plugin_choice.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/run_application.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/renderer_choice.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/semantic_version.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/service_settings.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/settings_script.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/shell_plan.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/url.cpp"
  "${tidewisp_icon_cpp}")
target_include_directories(tidewisp_app_core PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(tidewisp_app_core PUBLIC tidewisp_core) # UTF-8 repair
