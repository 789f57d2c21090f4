# Dear ImGui and stb. Debian ships both as built libraries with pkg-config
# files; where no such package exists (macOS), each is built here from a
# source folder named by an option.
set(QUELL_IMGUI_DIR "" CACHE PATH
    "Dear ImGui 1.86 source folder (empty: the system's imgui, through pkg-config)")
set(QUELL_STB_DIR "" CACHE PATH
    "stb source folder (empty: the system's stb library, through pkg-config)")

# quell_stb: stb_image, stb_image_write and stb_image_resize.
if(QUELL_STB_DIR)
  add_library(quell_stb STATIC "${PROJECT_SOURCE_DIR}/cmake/stb_implementation.c")
  # Newer stb keeps stb_image_resize.h under deprecated/.
  target_include_directories(quell_stb SYSTEM PUBLIC "${QUELL_STB_DIR}" "${QUELL_STB_DIR}/deprecated")
  target_compile_options(quell_stb PRIVATE -w)  # their code, not ours to warn about
else()
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  add_library(quell_stb INTERFACE)
  target_link_libraries(quell_stb INTERFACE PkgConfig::STB)
endif()

# quell_imgui_library(): the target quell_imgui, Dear ImGui with its GLFW and
# OpenGL 3 back-ends, FreeType font builder and std::string helpers. Called
# once glfw, OpenGL::GL and PkgConfig::FREETYPE are found.
function(quell_imgui_library)
  if(QUELL_IMGUI_DIR)
    set(dir "${QUELL_IMGUI_DIR}")
    if(NOT EXISTS "${dir}/imgui.cpp" OR NOT EXISTS "${dir}/misc/freetype/imgui_freetype.cpp")
      message(FATAL_ERROR "QUELL_IMGUI_DIR (${dir}) is not a Dear ImGui source folder")
    endif()
    add_library(quell_imgui STATIC
      "${dir}/imgui.cpp" "${dir}/imgui_draw.cpp" "${dir}/imgui_tables.cpp" "${dir}/imgui_widgets.cpp"
      "${dir}/backends/imgui_impl_glfw.cpp" "${dir}/backends/imgui_impl_opengl3.cpp"
      "${dir}/misc/freetype/imgui_freetype.cpp" "${dir}/misc/cpp/imgui_stdlib.cpp")
    target_include_directories(quell_imgui SYSTEM PUBLIC
      "${dir}" "${dir}/backends" "${dir}/misc/freetype" "${dir}/misc/cpp")
    target_link_libraries(quell_imgui PUBLIC glfw OpenGL::GL PkgConfig::FREETYPE)
    target_compile_options(quell_imgui PRIVATE -w)
  else()
    pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
    pkg_get_variable(IMGUI_INCLUDEDIR imgui includedir)
    add_library(quell_imgui INTERFACE)
    target_include_directories(quell_imgui INTERFACE "${IMGUI_INCLUDEDIR}/backends")
    target_link_libraries(quell_imgui INTERFACE PkgConfig::IMGUI)
  endif()
endfunction()
