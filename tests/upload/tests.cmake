# The upload room against a contest server mocked on 127.0.0.1 in the same process.
file(GLOB upload_test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp
     ${PROJECT_SOURCE_DIR}/tests/support/mock_contest_server.cpp)
add_executable(upload_tests ${upload_test_srcs} ${CMAKE_CURRENT_LIST_DIR}/upload_test_main.cpp)
set_target_properties(upload_tests PROPERTIES AUTOMOC ON)
target_link_libraries(upload_tests PRIVATE vtmupload GTest::gtest GTest::gmock)
target_include_directories(upload_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(upload_tests PRIVATE VTM_TEST_DATA_DIR="${VTM_TEST_DATA_DIR}"
                           VTM_VERSION_TEXT="${VTM_VERSION_TEXT}")
gtest_discover_tests(upload_tests DISCOVERY_TIMEOUT 60)
