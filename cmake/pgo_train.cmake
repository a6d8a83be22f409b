# The training run of profile-guided optimisation (cmake -P): the
# instrumented dsx of TRAIN_DIR lists every sample program of SAMPLES_DIR in
# both formats, and the instrumented prxparse and trx turn each .ASM listing
# into its C file; then each object's counts are copied to the same place in
# BUILD_DIR, where the optimising compile looks for them.

file(GLOB_RECURSE stale "${TRAIN_DIR}/*.gcda")
if(stale)
  file(REMOVE ${stale})
endif()

file(GLOB samples "${SAMPLES_DIR}/*.com" "${SAMPLES_DIR}/*.exe")
if(NOT samples)
  message(FATAL_ERROR "no sample programs in ${SAMPLES_DIR}")
endif()
set(out_dir "${TRAIN_DIR}/listings")
file(MAKE_DIRECTORY "${out_dir}")
function(train what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "training run of ${what} failed: ${status}")
  endif()
endfunction()

set(apps "${TRAIN_DIR}/src/apps")
foreach(sample IN LISTS samples)
  get_filename_component(name "${sample}" NAME)
  string(MAKE_C_IDENTIFIER "${name}" base)
  set(base "${out_dir}/${base}")
  train("dsx on ${name} (.LST)" "${apps}/dsx" -p3 -t -o "${base}.LST" "${sample}")
  train("dsx on ${name} (.ASM)" "${apps}/dsx" -p3 -a -o "${base}.ASM" "${sample}")
  file(REMOVE "${base}.r")
  train("prxparse on ${name}" "${apps}/prxparse" "${base}" "${base}.r")
  train("trx on ${name}" "${apps}/trx" "${base}" "${base}.r")
endforeach()

# Counts an earlier training left in BUILD_DIR for an object that this one
# made none for (one no trained program links any more) would not fit its
# code: they go first.
file(GLOB_RECURSE old_counts "${BUILD_DIR}/*.gcda")
foreach(old IN LISTS old_counts)
  string(FIND "${old}" "${TRAIN_DIR}/" in_train)
  if(NOT in_train EQUAL 0)
    file(REMOVE "${old}")
  endif()
endforeach()

file(GLOB_RECURSE counts RELATIVE "${TRAIN_DIR}" "${TRAIN_DIR}/*.gcda")
foreach(rel IN LISTS counts)
  get_filename_component(dir "${BUILD_DIR}/${rel}" DIRECTORY)
  file(COPY "${TRAIN_DIR}/${rel}" DESTINATION "${dir}")
endforeach()
