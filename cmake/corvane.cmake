# The headers that most test sources include, precompiled once for all test programs when
# CORVANE_PCH is on (the target corvane_test_pch; every test program reuses it). Libraries go
# without: a precompiled header of gcc is some 170 MB, and loading it costs a library source about
# what parsing Qt Core's string headers does.
set(CORVANE_TEST_PCH_HEADERS <QByteArray> <QDir> <QFile> <QList> <QString> <QStringList>
    <QTemporaryDir> <algorithm> <cstdint> <memory> <string> <vector> <gmock/gmock.h>
    <gtest/gtest.h>)

function(_corvane_test_pch target)
    if(NOT CORVANE_PCH)
        return()
    endif()
    if(NOT TARGET corvane_test_pch)
        # The reusing programs must be compiled with the same options, so it links what they do.
        set(source ${CMAKE_BINARY_DIR}/corvane_test_pch.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "")
        add_library(corvane_test_pch OBJECT ${source})
        target_link_libraries(corvane_test_pch PRIVATE Qt6::Core GTest::gtest GTest::gmock)
        target_precompile_headers(corvane_test_pch PRIVATE ${CORVANE_TEST_PCH_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM corvane_test_pch)
endfunction()

# corvane_layer_libraries(VAR): the library of every subsystem in the build, lowest first.
function(corvane_layer_libraries var)
    set(libs "")
    foreach(lib ${CORVANE_LAYERS})
        if(TARGET ${lib})
            list(APPEND libs ${lib})
        endif()
    endforeach()
    set(${var} ${libs} PARENT_SCOPE)
endfunction()

# corvane_library(NAME DEPS ...): a static library of every .cpp in the calling folder.
function(corvane_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# corvane_tests(NAME LIBS ... [THREADS file_test.cpp ...]): one test program of the folder's
# *_test.cpp files, and a second one of the files listed under THREADS, labelled "threads" and run
# again under ThreadSanitizer.
function(corvane_tests name)
    cmake_parse_arguments(ARG "" "" "LIBS;THREADS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    set(plain "")
    set(threaded "")
    foreach(src ${sources})
        get_filename_component(file ${src} NAME)
        if(file IN_LIST ARG_THREADS)
            list(APPEND threaded ${src})
        else()
            list(APPEND plain ${src})
        endif()
    endforeach()
    foreach(file ${ARG_THREADS})
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
            message(FATAL_ERROR "No such threaded test: ${file}")
        endif()
    endforeach()
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    if(plain AND NOT CORVANE_THREAD_TESTS_ONLY)
        _corvane_test_program(${name}_tests "${plain};${support}" "${ARG_LIBS}" "")
    endif()
    if(threaded)
        _corvane_test_program(${name}_threads_tests "${threaded};${support}" "${ARG_LIBS}"
                              threads)
    endif()
endfunction()

function(_corvane_test_program target sources libs labels)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    _corvane_test_pch(${target})
    if(CORVANE_SANITIZE MATCHES "thread")
        # Drops the reports whose every access Qt's own thread pool made.
        set(filter ${PROJECT_SOURCE_DIR}/tests/support/tsan_qt_reports.cpp)
        target_sources(${target} PRIVATE ${filter})
        set_source_files_properties(${filter} TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
        target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
    endif()
    if(CORVANE_UNITY_TESTS)
        # Fixtures in anonymous namespaces are fine in a source that is compiled on its own.
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                              UNITY_BUILD_BATCH_SIZE ${CORVANE_UNITY_BATCH_SIZE})
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(labels)
        list(APPEND properties LABELS "${labels}")
    endif()
    if("threads" IN_LIST labels)
        add_dependencies(thread_tests ${target})
    endif()
    if(CORVANE_WHOLE_TEST_PROGRAMS)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES ${properties})
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
            PROPERTIES ${properties})
    endif()
endfunction()
