/*
 * Builds the tray picture by decoding the embedded PNG to RGBA and painting a status dot over it.
 * tray_picture chains both steps for one kind. Nothing is kept between calls.
 */
#include "tray/tray_image.hpp"

#include <algorithm>
#include <cmath>

#include "tray/tray_icon_png.hpp"

namespace vantrel {

TrayImage draw_status_dot(const TrayImage& image, RgbaColour colour) {
  TrayImage out = image;
  const uint64_t w = out.width;
  const uint64_t h = out.height;
  // The pixel indexing below relies on this size match; without it the copy goes back unpainted.
  if (w == 0 || h == 0 || out.rgba.size() != w * h * 4) return out;

  // Single precision throughout, so the pixel set is the same everywhere.
  const float r = static_cast<float>(std::min(w, h)) * 0.18f;
  const float ring = r + 1.5f;
  // At 32 x 32, r is 5.76, ring 7.26 and the centre 25.74 on both axes, so the dot ends half a
  // pixel inside the right and bottom edges.
  const float cx = static_cast<float>(w) - r - 0.5f;
  const float cy = static_cast<float>(h) - r - 0.5f;
  for (uint64_t y = 0; y < h; ++y) {
    for (uint64_t x = 0; x < w; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      const float dy = static_cast<float>(y) + 0.5f - cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      uint8_t* px = &out.rgba[(y * w + x) * 4];
      if (d <= r) {
        px[0] = colour.r;
        px[1] = colour.g;
        px[2] = colour.b;
        px[3] = colour.a;
      } else if (d <= ring) {
        px[3] = 0;
      }
    }
  }
  return out;
}

TrayImage tray_icon_rgba() {
  const auto png = tray_icon_png();
  auto decoded = decode_png(png.data(), png.size());
  if (decoded) return std::move(decoded).value();
  // The 4096 zero bytes pass the size check in draw_status_dot, so the dot still shows without the
  // figure.
  return TrayImage{32, 32, std::vector<uint8_t>(size_t{32} * 32 * 4, 0)};
}

TrayImage tray_picture(TrayStatusKind kind) {
  return draw_status_dot(tray_icon_rgba(), tray_dot_colour(kind));
}

}  // namespace vantrel
