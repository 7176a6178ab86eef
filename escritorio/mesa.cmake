# La mesa de pruebas de vadrilo-escritorio: la zona donde el ratón de verdad entra en el mundo,
# el documento que mueve lo entregado y las gráficas en directo (el SVG de sesion/graficas,
# pintado con QtSvg). Biblioteca aparte: la usan el programa y sus pruebas.
find_package(nlohmann_json 3 REQUIRED)
find_package(Qt6 6.2 REQUIRED COMPONENTS Svg Concurrent)
# La curva configurada se mide en un mundo aparte, en otro proceso: en el de la mesa ya está el
# mundo de la sesión, y sólo cabe uno.
add_executable(vadrilo-curva ${CMAKE_SOURCE_DIR}/sesion/vadrilo_curva.cpp)
target_link_libraries(vadrilo-curva PRIVATE vadrilo_sesion)
add_library(vadrilo_mesa STATIC
            ${CMAKE_CURRENT_LIST_DIR}/mesa.cpp ${CMAKE_CURRENT_LIST_DIR}/mesa_area.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mesa_demo.cpp ${CMAKE_CURRENT_LIST_DIR}/mesa_pagina.cpp
            ${CMAKE_CURRENT_LIST_DIR}/mesa_graficas.cpp ${CMAKE_CURRENT_LIST_DIR}/mesa_teclas.cpp)
set_target_properties(vadrilo_mesa PROPERTIES AUTOMOC ON)
target_include_directories(vadrilo_mesa PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vadrilo_mesa PUBLIC vadrilo_sesion Qt6::Widgets
                      PRIVATE Qt6::Svg Qt6::Concurrent nlohmann_json::nlohmann_json)
target_compile_definitions(vadrilo_mesa PRIVATE VADRILO_CURVA="$<TARGET_FILE:vadrilo-curva>")
add_dependencies(vadrilo_mesa vadrilo-curva)
