/* The stb image reader and PNG writer compiled once for the browser build; the desktop links
   Debian's libstb, which holds the same code. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
/* Ogg Vorbis, under the names web/compat/stb_vorbis.h gives it. */
#include <stb_vorbis.h>
