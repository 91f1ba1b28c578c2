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

# vtm login and vtm upload run as programs against the mocked contest.
if(TARGET vtm AND TARGET vtm-recorder-sim)
  file(GLOB upload_e2e_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/upload/*_test.cpp)
  add_executable(upload_e2e_tests ${upload_e2e_srcs} ${PROJECT_SOURCE_DIR}/tests/e2e/process.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/mock_contest_server.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/upload_test_main.cpp)
  target_link_libraries(upload_e2e_tests PRIVATE vtmupload GTest::gtest)
  target_include_directories(upload_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR}/src
                             ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(upload_e2e_tests PRIVATE VTM_CLI_PROGRAM="$<TARGET_FILE:vtm>"
                             VTM_SIM_PROGRAM="$<TARGET_FILE:vtm-recorder-sim>"
                             VTM_TEST_DATA_DIR="${VTM_TEST_DATA_DIR}"
                             VTM_VERSION_TEXT="${VTM_VERSION_TEXT}")
  add_dependencies(upload_e2e_tests vtm)
  gtest_discover_tests(upload_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
endif()
