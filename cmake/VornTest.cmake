# vorn_add_test(<name> LABEL unit|integration|ui|e2e SOURCES ... [DB] [TIMEOUT s] [LIBS ...])
# DB: the test needs the run's MariaDB server (started by the db_start fixture).
# One GoogleTest executable per call, registered with CTest as one test so that
# fixtures that start services start them once per executable.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)

function(vorn_add_test name)
  cmake_parse_arguments(T "DB" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "vorn_add_test(${name}) needs a LABEL")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
  target_link_libraries(${name} PRIVATE vorn_station vorn_test_support GTest::gtest Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(env "VORN_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VORN_BINARY_DIR=${PROJECT_BINARY_DIR}"
          "VORN_SIM=$<TARGET_FILE:vorn-sim>" "VORN_STATION=$<TARGET_FILE:vorn>"
          "VORN_DBFSERVER=$<TARGET_FILE:vorn-dbfserver>" "VORN_PAGE=$<TARGET_FILE:vorn-page>"
          "QT_QPA_PLATFORM=offscreen")
  add_dependencies(${name} vorn vorn-sim vorn-dbfserver)
  if(T_DB)
    list(APPEND env "VORN_TEST_DB_DIR=${VORN_TEST_DB_DIR}" "VORN_TEST_DB_PORT=${VORN_TEST_DB_PORT}")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED vorn_db)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()
