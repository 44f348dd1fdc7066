# The layering check on a small tree of two floors: it passes while every
# include points down and stops on one that points up, naming it.
#   cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P test_check_layers.cmake
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/layers.txt" "# lowest first\ncommon\ndb orders\n")
file(WRITE "${WORK}/src/common/money.h" "#pragma once\n")
file(WRITE "${WORK}/src/db/sql.cpp" "#include \"common/money.h\"\n#include <QString>\n")
file(WRITE "${WORK}/src/orders/order.cpp" "#include \"common/money.h\"\n")

function(run_check expect_ok what)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECK}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: the check failed\n${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "${what}: the check passed")
  endif()
  set(check_output "${err}" PARENT_SCOPE)
endfunction()

run_check(TRUE "every include points down")

file(APPEND "${WORK}/src/common/money.h" "#include \"db/sql.h\"\n")
run_check(FALSE "the ground floor includes the database")
string(REGEX REPLACE "[ \n]+" " " flat "${check_output}")
if(NOT flat MATCHES "common/money.h \\(common\\) includes \"db/sql.h\" \\(db\\), which is not below it")
  message(FATAL_ERROR "the upward include is not named:\n${check_output}")
endif()

file(WRITE "${WORK}/src/common/money.h" "#pragma once\n")
file(APPEND "${WORK}/src/db/sql.cpp" "#include \"orders/order.h\"\n")
run_check(FALSE "a neighbour on the same floor")
