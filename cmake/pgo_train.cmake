# The training run of profile-guided optimisation (cmake -P): the
# instrumented dsx of TRAIN_DIR lists every sample program of SAMPLES_DIR in
# both formats, then each object's counts are copied to the same place in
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
foreach(sample IN LISTS samples)
  get_filename_component(name "${sample}" NAME)
  foreach(format -a -t)
    execute_process(
      COMMAND "${TRAIN_DIR}/src/apps/dsx" -p3 ${format} -o "${out_dir}/${name}${format}.lst" "${sample}"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "training run of dsx on ${name} (${format}) failed: ${status}")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE counts RELATIVE "${TRAIN_DIR}" "${TRAIN_DIR}/*.gcda")
foreach(rel IN LISTS counts)
  get_filename_component(dir "${BUILD_DIR}/${rel}" DIRECTORY)
  file(COPY "${TRAIN_DIR}/${rel}" DESTINATION "${dir}")
endforeach()
