/* The stb functions the launcher uses, compiled once, for systems whose stb
   comes as headers only (see QUELL_STB_DIR in SourceLibraries.cmake). */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
