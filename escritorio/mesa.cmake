# La mesa de pruebas de vadrilo-escritorio: la zona donde el ratón de verdad entra en el mundo,
# el documento que mueve lo entregado y las gráficas en directo. Biblioteca aparte: la usan el
# programa y sus pruebas.
find_package(nlohmann_json 3 REQUIRED)
add_library(vadrilo_mesa STATIC
            ${CMAKE_CURRENT_LIST_DIR}/mesa.cpp ${CMAKE_CURRENT_LIST_DIR}/mesa_area.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mesa_demo.cpp ${CMAKE_CURRENT_LIST_DIR}/mesa_pagina.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mesa_graficas.cpp ${CMAKE_CURRENT_LIST_DIR}/mesa_teclas.cpp)
set_target_properties(vadrilo_mesa PROPERTIES AUTOMOC ON)
target_include_directories(vadrilo_mesa PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vadrilo_mesa PUBLIC vadrilo_sesion Qt6::Widgets
                      PRIVATE nlohmann_json::nlohmann_json)
