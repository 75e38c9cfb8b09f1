# varnidex_json: the nlohmann JSON headers. A cross build cannot take the
# package of the build machine as it is: its target puts /usr/include on the
# include path, whose C headers then shadow the cross compiler's own. It gets
# a copy of the header folder alone instead.
add_library(varnidex_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  find_path(VARNIDEX_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT VARNIDEX_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found (Debian: nlohmann-json3-dev)")
  endif()
  set(copy ${PROJECT_BINARY_DIR}/json-include)
  file(COPY ${VARNIDEX_JSON_INCLUDE}/nlohmann DESTINATION ${copy})
  target_include_directories(varnidex_json SYSTEM INTERFACE ${copy})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(varnidex_json INTERFACE nlohmann_json::nlohmann_json)
endif()
