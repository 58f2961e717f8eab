# Warnings for our own targets, and the sanitizers chosen by the preset.
if(PINDLE_SANITIZE)
  add_compile_options(-fsanitize=${PINDLE_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PINDLE_SANITIZE})
  # The sanitizers' extra code makes GCC 12 report std::optional<std::variant>
  # members as maybe uninitialised, and reads through Qt's shared empty
  # array as out of bounds, where neither can happen; the plain build still
  # checks for both.
  add_compile_options(-Wno-maybe-uninitialized -Wno-array-bounds)
endif()

function(pindle_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(PINDLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
