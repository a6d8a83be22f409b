# Profile-guided optimisation of dsx, prxparse and trx (GCC, Release builds).
#
# A run of these programs spends its time in branchy code (the opcode
# groups, the register model, the listing fields, the line classifier, the
# translators) whose hot paths the compiler cannot see. Here instrumented
# copies are built in <build>/pgo-train and run as the pipeline on the
# sample programs of examples/, and their counts (one .gcda file per object,
# at the same place in both trees) steer the optimisation of the real
# build. The training runs again whenever a source of the three changes,
# and every object that uses the counts is then compiled again.
#
# kv_pgo_setup() is called once the targets exist.

option(KV_PGO "Profile-guided optimisation of dsx, prxparse and trx in Release builds (GCC)" ON)
# Set in the training tree only: instrument instead of using counts.
option(KV_PGO_TRAINING "Build the instrumented programs of a training run" OFF)

set(KV_PGO_TARGETS dsxlib common dsx prxparse prxparse_app trx trx_app)

function(kv_pgo_setup)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR KV_SANITIZE OR KV_FUZZ)
    return()
  endif()
  if(KV_PGO_TRAINING)
    foreach(t IN LISTS KV_PGO_TARGETS)
      # One thread runs each program: plain counter updates are exact.
      target_compile_options(${t} PRIVATE -fprofile-generate -fprofile-update=single)
      target_link_options(${t} PRIVATE -fprofile-generate)
    endforeach()
    return()
  endif()
  if(NOT KV_PGO OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()

  set(train_dir ${CMAKE_BINARY_DIR}/pgo-train)
  set(stamp ${CMAKE_BINARY_DIR}/pgo-train.stamp)
  file(GLOB_RECURSE train_sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/dsx/*.cpp ${CMAKE_SOURCE_DIR}/src/dsx/*.h
       ${CMAKE_SOURCE_DIR}/src/common/*.cpp ${CMAKE_SOURCE_DIR}/src/common/*.h
       ${CMAKE_SOURCE_DIR}/src/prxparse/*.cpp ${CMAKE_SOURCE_DIR}/src/prxparse/*.h
       ${CMAKE_SOURCE_DIR}/src/trx/*.cpp ${CMAKE_SOURCE_DIR}/src/trx/*.h)
  list(APPEND train_sources ${CMAKE_SOURCE_DIR}/src/apps/dsx.cpp ${CMAKE_SOURCE_DIR}/src/apps/prxparse.cpp
       ${CMAKE_SOURCE_DIR}/src/apps/trx.cpp)
  file(GLOB samples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.com ${CMAKE_SOURCE_DIR}/examples/*.exe)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${train_dir} -G ${CMAKE_GENERATOR}
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
            # The counts fit only code compiled the same way.
            -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}
            -DKV_TESTS=OFF -DKV_BENCH=OFF -DKV_PGO=OFF -DKV_PGO_TRAINING=ON
    COMMAND ${CMAKE_COMMAND} --build ${train_dir} --target dsx prxparse_app trx_app
    COMMAND ${CMAKE_COMMAND} -DTRAIN_DIR=${train_dir} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DSAMPLES_DIR=${CMAKE_SOURCE_DIR}/examples -P ${CMAKE_SOURCE_DIR}/cmake/pgo_train.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${train_sources} ${samples} ${CMAKE_SOURCE_DIR}/cmake/pgo_train.cmake
    COMMENT "Training run of the instrumented programs for profile-guided optimisation"
    # Alone: the nested build takes as many jobs as a build of its own.
    USES_TERMINAL
    VERBATIM)
  add_custom_target(kv_profile DEPENDS ${stamp})

  foreach(t IN LISTS KV_PGO_TARGETS)
    add_dependencies(${t} kv_profile)
    # Objects the training never ran (code no trained program links) have no
    # counts; new counts make every object be compiled again. Code the small
    # samples never reach (the reachability check of a run that reads as
    # data, which real programs take) is optimised as without counts, not
    # as cold.
    target_compile_options(${t} PRIVATE -fprofile-use -fprofile-correction -fprofile-partial-training -Wno-missing-profile)
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    list(TRANSFORM sources PREPEND ${source_dir}/ REGEX "^[^/]")
    set_property(SOURCE ${sources} TARGET_DIRECTORY ${t} APPEND PROPERTY OBJECT_DEPENDS ${stamp})
  endforeach()
  # The inlining the counts steer makes GCC 12 see copies in fixed-size
  # paths (the listing writer's, prxparse's line classifier's) that no input
  # reaches (false alarms, like its -Wrestrict ones inside std::string).
  foreach(app IN ITEMS dsx prxparse_app trx_app)
    target_link_options(${app} PRIVATE -Wno-stringop-overread -Wno-stringop-overflow)
  endforeach()
endfunction()
