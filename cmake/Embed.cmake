# quell_embed(<target> <symbol> <file>)
# Adds <file> to <target> as a read-only byte array reachable through
#   std::span<const unsigned char> quell::assets::<symbol>();
# The bytes are pulled in by the assembler (.incbin), which is fast for
# large fonts; the file becomes a dependency of the generated source.
function(quell_embed target symbol file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "embedded file missing: ${file} (run scripts/install-deps.sh)")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp")
  file(WRITE "${out}.in"
"#include <cstddef>
#include <span>
extern \"C\" const unsigned char quell_embed_${symbol}_begin[];
extern \"C\" const unsigned char quell_embed_${symbol}_end[];
#if defined(__APPLE__)
#define QUELL_SECTION \".const_data\\n\"
#define QUELL_SYM(n) \"_\" #n
#else
#define QUELL_SECTION \".section .rodata\\n\"
#define QUELL_SYM(n) #n
#endif
__asm__(QUELL_SECTION
        \".global \" QUELL_SYM(quell_embed_${symbol}_begin) \"\\n\"
        \".global \" QUELL_SYM(quell_embed_${symbol}_end) \"\\n\"
        \".balign 16\\n\"
        QUELL_SYM(quell_embed_${symbol}_begin) \":\\n\"
        \".incbin \\\"${file}\\\"\\n\"
        QUELL_SYM(quell_embed_${symbol}_end) \":\\n\"
        \".byte 0\\n\"
        \".text\\n\");
namespace quell::assets {
std::span<const unsigned char> ${symbol}() {
  return {quell_embed_${symbol}_begin,
          static_cast<std::size_t>(quell_embed_${symbol}_end - quell_embed_${symbol}_begin)};
}
}  // namespace quell::assets
")
  configure_file("${out}.in" "${out}" COPYONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
