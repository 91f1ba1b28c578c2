# GUI tests: the windows driven offscreen, dialogs answered by fakes, the recorder simulated
# in the same process.
if(TARGET vtmgui AND TARGET vtmsim AND TARGET vtm-recorder-sim AND TARGET vtm)
  find_package(Qt6 REQUIRED COMPONENTS Test Widgets Charts)
  file(GLOB gui_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  # Uploads go to a contest mocked on 127.0.0.1 in the same process.
  add_executable(gui_tests ${gui_test_srcs} ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/mock_contest_server.cpp)
  target_link_libraries(gui_tests PRIVATE vtmgui vtmsim Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(gui_tests PRIVATE
                             VTM_RECORDER_SIM="$<TARGET_FILE:vtm-recorder-sim>"
                             VTM_CLI_PROGRAM="$<TARGET_FILE:vtm>"
                             VTM_GUI_PROGRAM="$<TARGET_FILE:vtmconnect>"
                             VTM_TEST_DATA_DIR="${VTM_TEST_DATA_DIR}")
  add_dependencies(gui_tests vtm-recorder-sim vtm vtmconnect)
  gtest_discover_tests(gui_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
