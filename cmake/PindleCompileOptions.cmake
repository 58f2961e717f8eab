# Warnings for our own targets, and the sanitizers chosen by the preset.
if(PINDLE_SANITIZE)
  add_compile_options(-fsanitize=${PINDLE_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PINDLE_SANITIZE})
endif()

function(pindle_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(PINDLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
