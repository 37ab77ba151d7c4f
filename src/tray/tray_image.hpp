#pragma once

// Tray pictures as 8-bit RGBA pixels, and the status dot drawn onto them.

#include <cstdint>
#include <string>
#include <vector>

#include "tray/tray_status.hpp"
#include "util/result.hpp"

namespace vantrel {

// Row-major from the top-left, 4 bytes per pixel: R, G, B, A.
struct TrayImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// A copy of image with a dot of the colour in its bottom-right corner and a
// transparent ring around it; no anti-aliasing. Pure; any thread.
TrayImage draw_status_dot(const TrayImage& image, RgbaColour colour);

// The embedded figure decoded afresh; 32 x 32 fully transparent when it does
// not decode. Any thread (gdk-pixbuf only, no display).
TrayImage tray_icon_rgba();

// The figure with the dot of the kind's colour.
TrayImage tray_picture(TrayStatusKind kind);

// PNG bytes of an image, for the icon files the indicator reads.
Result<std::string> encode_png(const TrayImage& image);

// Decodes PNG bytes into 8-bit RGBA.
Result<TrayImage> decode_png(const void* bytes, size_t size);

}  // namespace vantrel
