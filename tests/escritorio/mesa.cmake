# La mesa de pruebas sin pantalla (offscreen): eventos de Qt sintéticos en su zona de pruebas, el
# mundo avanzado a mano.
add_executable(pruebas_mesa ${CMAKE_CURRENT_LIST_DIR}/mesa_test.cpp)
target_link_libraries(pruebas_mesa PRIVATE vadrilo_mesa GTest::gmock GTest::gtest)
include(GoogleTest)
gtest_discover_tests(pruebas_mesa DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
