# private_bitcode_object(OUT KEEP TARGET...): OUT, one wasm object holding
# the sources of the TARGETs (static libraries of this build), in which every
# symbol they define is internal but KEEP. The program links it beside the
# same libraries built plainly, and neither copy meets the other: internal
# definitions take part in no symbol resolution and in no link-once group.
# What the sources use from elsewhere (the C and C++ libraries, the kit's
# files layer) stays a reference, met by the program's own.
#
# wasm-ld has no renaming and llvm-objcopy only moves sections of a wasm
# object, so this is done on the LLVM bitcode the compiler writes under
# -flto: linked into one module (llvm-link), internalized (opt), then
# compiled into the object with this build's own flags.

# The LLVM tools of the compiler Emscripten runs (Debian's add a version).
execute_process(COMMAND em-config LLVM_ROOT OUTPUT_VARIABLE EM_LLVM_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND em-config LLVM_ADD_VERSION OUTPUT_VARIABLE EM_LLVM_VERSION
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(EM_LLVM_SUFFIX "")
if(EM_LLVM_VERSION AND NOT EM_LLVM_VERSION STREQUAL "None")
  set(EM_LLVM_SUFFIX "-${EM_LLVM_VERSION}")
endif()
find_program(KESTRAVON_LLVM_LINK NAMES llvm-link${EM_LLVM_SUFFIX} llvm-link HINTS ${EM_LLVM_ROOT}
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(KESTRAVON_LLVM_OPT NAMES opt${EM_LLVM_SUFFIX} opt HINTS ${EM_LLVM_ROOT}
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)

function(private_bitcode_object out keep)
  get_filename_component(stem ${out} NAME_WE)
  set(objects)
  set(libraries)
  foreach(part ${ARGN})
    # Each library's sources as it compiles them: its own folders,
    # definitions and options, with those of what it links.
    get_target_property(dir ${part} SOURCE_DIR)
    get_target_property(sources ${part} SOURCES)
    set(absolute)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
      list(APPEND absolute ${source})
    endforeach()
    set(bitcode ${stem}_${part}_bitcode)
    add_library(${bitcode} OBJECT ${absolute})
    target_include_directories(${bitcode} PRIVATE $<TARGET_PROPERTY:${part},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${bitcode} PRIVATE $<TARGET_PROPERTY:${part},COMPILE_DEFINITIONS>)
    target_compile_options(${bitcode} PRIVATE $<TARGET_PROPERTY:${part},COMPILE_OPTIONS> -flto)
    list(APPEND objects $<TARGET_OBJECTS:${bitcode}>)
    list(APPEND libraries ${bitcode})
  endforeach()

  # The object is compiled as the build compiles its sources.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  get_directory_property(options COMPILE_OPTIONS)
  add_custom_command(OUTPUT ${out}
    COMMAND ${KESTRAVON_LLVM_LINK} ${objects} -o ${out}.whole.bc
    COMMAND ${KESTRAVON_LLVM_OPT} -passes=internalize,globaldce -internalize-public-api-list=${keep}
            ${out}.whole.bc -o ${out}.bc
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${options} -c ${out}.bc -o ${out}
    DEPENDS ${libraries} ${objects} ${PROJECT_SOURCE_DIR}/cmake/private_bitcode.cmake
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "${stem}: a private copy of ${ARGN}")
endfunction()
