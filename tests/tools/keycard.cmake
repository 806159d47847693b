# The key card: README's table of PC keys is keycard's output, byte for byte,
# and ./run's card comes out (every key of it still mapped).
add_test(NAME keycard_readme_test
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/keycard_readme.sh $<TARGET_FILE:keycard> ${CMAKE_SOURCE_DIR}/README.md)
set_tests_properties(keycard_readme_test PROPERTIES LABELS unit)
