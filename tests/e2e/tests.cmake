# The simulator's own tests, and the end-to-end tests that run the real programs against it.
vtm_test_program(sim_tests ${CMAKE_CURRENT_SOURCE_DIR}/sim vtmsim)
