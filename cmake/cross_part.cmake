# The parts built with a toolchain of their own (KVELDAR.COM, the Windows programs) are
# each switched by one cache variable: AUTO, the default, builds the part where the tools
# are there and skips it with a warning that says why elsewhere; ON insists, OFF skips.

# Declares the switch `variable` with its help text.
function(kveldar_cross_part_option variable help)
    set(${variable} AUTO CACHE STRING "${help}")
    set_property(CACHE ${variable} PROPERTY STRINGS AUTO ON OFF)
endfunction()

# The tools for `part` are missing (`problem` says how; `advice` what to do): a warning
# where `variable` is AUTO, the end of the configuration where it is ON. The caller returns
# after it.
function(kveldar_cross_part_missing variable part problem advice)
    if(${variable} STREQUAL "AUTO")
        message(WARNING "${part} is not built: ${problem}.\n${advice}.")
    else()
        message(FATAL_ERROR "${part} cannot be built: ${problem}.\n${advice}.")
    endif()
endfunction()
