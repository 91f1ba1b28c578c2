# The files a machine gets beside the programs: man pages, bash completion, the install tree.
set(packaging_tests ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
if(TARGET vtm)
  add_test(NAME packaging.man_pages
           COMMAND bash ${packaging_tests}/man_pages_test.sh ${PROJECT_BINARY_DIR}/packaging/man
                   $<TARGET_FILE:vtm>)
  add_test(NAME packaging.completion
           COMMAND bash ${packaging_tests}/completion_test.sh
                   ${PROJECT_SOURCE_DIR}/packaging/completion/vtm $<TARGET_FILE:vtm>)
endif()
if(TARGET vtm AND TARGET vtm-recorder-sim AND VTM_BUILD_GUI)
  add_test(NAME packaging.install_tree
           COMMAND bash ${packaging_tests}/install_tree_test.sh ${PROJECT_BINARY_DIR}
                   ${VTM_TEST_DATA_DIR})
endif()
