# Strict warnings for our own targets; JUCE's headers come in as system headers.
function(tolvane_strict_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
        -Wcast-align -Wunused -Wformat=2
        -Wimplicit-fallthrough -Werror
        # A batch of sources is compiled as one file that includes them: GCC would take each
        # test's fixture in an anonymous namespace for one declared in a header.
        -Wno-subobject-linkage)
endfunction()
