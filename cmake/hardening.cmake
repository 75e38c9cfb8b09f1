# The hardening a distribution gives the programs it ships: fortified C
# library calls, a stack protector, and relocations resolved and made
# read-only at start. Not for Windows, nor in the sanitizer and fuzz builds,
# which check more and in whose way fortified calls stand.
if(NOT WIN32 AND NOT VARNIDEX_SANITIZE AND NOT VARNIDEX_FUZZ)
  add_compile_options(-fstack-protector-strong
    # Fortified calls need the optimiser; a compiler may fortify already.
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>" "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
