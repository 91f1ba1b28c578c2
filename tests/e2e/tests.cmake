# The simulator's own tests, and the end-to-end tests that run the real programs against it.
vtm_test_program(sim_tests ${CMAKE_CURRENT_SOURCE_DIR}/sim vtmsim)

file(GLOB e2e_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*_test.cpp)
if(e2e_tests AND TARGET vtm AND TARGET vtm-recorder-sim)
  add_executable(e2e_tests ${e2e_tests} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/process.cpp)
  target_link_libraries(e2e_tests PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(e2e_tests PRIVATE
                             VTM_SIM_PROGRAM="$<TARGET_FILE:vtm-recorder-sim>"
                             VTM_CLI_PROGRAM="$<TARGET_FILE:vtm>"
                             VTM_TEST_DATA_DIR="${VTM_TEST_DATA_DIR}")
  add_dependencies(e2e_tests vtm vtm-recorder-sim)
  gtest_discover_tests(e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
endif()

# The record commands of vtm against a simulator served in-process on a pseudo-terminal.
vtm_test_program(e2e_records_tests ${CMAKE_CURRENT_SOURCE_DIR}/e2e/records vtmsim vtmcore)
if(TARGET e2e_records_tests)
  add_dependencies(e2e_records_tests vtm)
endif()
