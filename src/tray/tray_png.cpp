// PNG through gdk-pixbuf: it ships with GTK and needs no display.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

#include "tray/tray_image.hpp"

namespace vantrel {

namespace {

// Lets unique_ptr drop one GObject reference, so the early returns below release what they hold.
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of error and frees it, so the text is copied out first. A null error, or one
// without a message, gives the fallback.
std::string take_error(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

}  // namespace

// Feeds all the bytes to a loader, closes it to finish decoding, then copies the pixels into a
// tightly packed image. Truncated input may pass the write and fail only at the close, so both
// results count.
Result<TrayImage> decode_png(const void* bytes, size_t size) {
  GError* error = nullptr;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &error));
  if (!loader) return fail(take_error(error, "no PNG loader"));
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), static_cast<const guchar*>(bytes), size, &error);
  // close must run even after a failed write, or the loader complains when freed.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (!written || !closed) return fail(take_error(error, "the PNG does not decode"));
  // Borrowed from the loader, so it is not wrapped in an owning pointer.
  GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!loaded || gdk_pixbuf_get_bits_per_sample(loaded) != 8 ||
      gdk_pixbuf_get_colorspace(loaded) != GDK_COLORSPACE_RGB) {
    return fail("the PNG is not 8-bit RGB");
  }
  // Returns a new pixbuf that has four channels whether or not the source had alpha. FALSE means
  // no colour is turned transparent.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0));
  if (!pixbuf) return fail("the PNG does not decode");

  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  TrayImage image{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  image.rgba.resize(row_bytes * static_cast<size_t>(height));
  // Rows are copied one by one because the stride may exceed width * 4, while TrayImage has no
  // padding between rows.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&image.rgba[static_cast<size_t>(y) * row_bytes],
                pixels + static_cast<ptrdiff_t>(y) * stride, row_bytes);
  }
  return image;
}

// The size check comes first because the pixbuf made below reads width * height * 4 bytes straight
// from the vector.
Result<std::string> encode_png(const TrayImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != size_t{image.width} * image.height * 4) {
    return fail("the picture has no pixels");
  }
  // The pixbuf borrows the pixels without copying and has no destroy callback, so image must stay
  // alive and unchanged until the save is done.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr));
  if (!pixbuf) return fail("cannot hold the picture");
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &error, nullptr)) {
    return fail(take_error(error, "cannot encode the picture"));
  }
  // PNG data contains zero bytes, so the length must be passed explicitly.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace vantrel
