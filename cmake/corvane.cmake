# corvane_library(NAME DEPS ...): a static library of every .cpp in the calling folder.
function(corvane_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# corvane_tests(FOLDER LIBS ...): one test program of the folder's *_test.cpp files, and a second
# one of those whose first line reads "// ctest-labels: threads" (run again under ThreadSanitizer).
function(corvane_tests folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    set(plain "")
    set(threaded "")
    foreach(src ${sources})
        file(STRINGS ${src} first LIMIT_COUNT 1)
        if(first MATCHES "ctest-labels: threads")
            list(APPEND threaded ${src})
        else()
            list(APPEND plain ${src})
        endif()
    endforeach()
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    if(plain AND NOT CORVANE_THREAD_TESTS_ONLY)
        _corvane_test_program(${folder}_tests "${plain};${support}" "${ARG_LIBS}" "")
    endif()
    if(threaded)
        _corvane_test_program(${folder}_threads_tests "${threaded};${support}" "${ARG_LIBS}"
                              threads)
    endif()
endfunction()

function(_corvane_test_program target sources libs labels)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE
        CORVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(labels)
        list(APPEND properties LABELS "${labels}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES ${properties})
endfunction()
