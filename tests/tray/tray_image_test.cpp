/*
 * Checks the pixels behind the tray pictures: the embedded 32 by 32 figure, the status dot drawn
 * over its lower right corner, and the PNG encoding used for the files. Pictures are compared as
 * raw RGBA bytes, four per pixel, row by row from the top. The dot tests draw on plain filled
 * canvases as well as on the figure, because a cleared ring cannot be told from pixels that were
 * transparent already.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "tray/tray_image.hpp"
#include "tray/tray_icon_png.hpp"

namespace vantrel {
namespace {

constexpr RgbaColour k_figure{95, 212, 154, 255};
constexpr RgbaColour k_red{215, 58, 73, 255};
constexpr RgbaColour k_clear{0, 0, 0, 0};

// Does no bounds check, so x and y must lie inside the picture. Pixel (1, 2) of a 32 wide image
// starts at byte (2 * 32 + 1) * 4 = 260.
RgbaColour pixel(const TrayImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.rgba[(size_t{y} * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TrayImage filled(uint32_t w, uint32_t h, RgbaColour colour) {
  TrayImage image{w, h, {}};
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    image.rgba.insert(image.rgba.end(), {colour.r, colour.g, colour.b, colour.a});
  }
  return image;
}

TEST(TrayIcon, EmbeddedFigureMatchesItsRowTable) {
  using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
  struct Rows {
    uint32_t first, last;
    Spans spans;
  };
  // Row ranges and column spans include both ends. Rows 7 to 8, for example, have 4 + 12 + 4 = 20
  // opaque pixels each, so 40 together.
  const std::vector<Rows> table = {
      {0, 4, {}},
      {5, 6, {{0, 1}, {30, 31}}},
      {7, 8, {{0, 3}, {10, 21}, {28, 31}}},
      {9, 10, {{2, 5}, {8, 23}, {26, 29}}},
      {11, 12, {{4, 27}}},
      {13, 16, {{6, 7}, {12, 19}, {24, 25}}},
      {17, 20, {{6, 25}}},
      {21, 22, {{8, 23}}},
      {23, 24, {{8, 11}, {20, 23}}},
      {25, 26, {{6, 11}, {20, 25}}},
      {27, 31, {}},
  };
  const TrayImage icon = tray_icon_rgba();
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
  int opaque = 0;
  for (const Rows& rows : table) {
    for (uint32_t y = rows.first; y <= rows.last; ++y) {
      for (uint32_t x = 0; x < 32; ++x) {
        bool inside = false;
        for (auto [a, b] : rows.spans) inside = inside || (x >= a && x <= b);
        SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
        // The colour is compared along with the alpha, so a transparent pixel must be all zeros
        // and not just invisible.
        EXPECT_EQ(pixel(icon, x, y), inside ? k_figure : k_clear);
        opaque += inside;
      }
    }
  }
  // The spans of the table add up to 8 + 40 + 48 + 48 + 48 + 80 + 32 + 16 + 24 = 344.
  EXPECT_EQ(opaque, 344);
}

TEST(TrayIcon, EmbeddedBytesAreA32By32RgbaPngNotInterlaced) {
  const auto png = tray_icon_png();
  // The signature takes 8 bytes and the IHDR chunk 25, so past 33 bytes every index used below is
  // in range.
  ASSERT_GT(png.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  // IHDR: width, height, bit depth 8, colour type 6 (RGBA), interlace 0.
  EXPECT_EQ(png[19], 32);
  // PNG stores sizes with the high byte first: the width fills bytes 16 to 19 and the height 20 to
  // 23, so the last byte of each holds the 32.
  EXPECT_EQ(png[23], 32);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 6);
  EXPECT_EQ(png[28], 0);
}

TEST(DrawStatusDot, OnTheEmbeddedFigureCovers104PixelsAndClearsA50PixelRing) {
  const TrayImage icon = tray_icon_rgba();
  // On an opaque canvas every ring pixel shows as alpha 0 with its colour kept.
  const TrayImage canvas = draw_status_dot(filled(32, 32, {1, 2, 3, 255}), k_red);
  int dot = 0, ring = 0, untouched = 0;
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const RgbaColour p = pixel(canvas, x, y);
      if (p == k_red) ++dot;
      else if (p == RgbaColour{1, 2, 3, 0}) ++ring;
      else if (p == RgbaColour{1, 2, 3, 255}) ++untouched;
    }
  }
  EXPECT_EQ(dot, 104);
  EXPECT_EQ(ring, 50);
  // Dot and ring together are 104 + 50 = 154 pixels. A blended edge pixel would match none of the
  // three colours and make these sums fall short.
  EXPECT_EQ(untouched, 32 * 32 - 154);

  const TrayImage drawn = draw_status_dot(icon, k_red);
  int red_on_icon = 0;
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) red_on_icon += pixel(drawn, x, y) == k_red;
  }
  EXPECT_EQ(red_on_icon, 104);
  // The dot's edge passes just short of the centres of the last column and row.
  EXPECT_EQ(pixel(drawn, 30, 25), k_red);
  EXPECT_EQ(pixel(drawn, 25, 30), k_red);
  // By the radius and centre formulas in the next test, r is 5.76 and the centre is at 25.74. The
  // middle of this pixel is about 5.765 away, just over r, so it belongs to the ring and not to
  // the dot.
  EXPECT_EQ(pixel(canvas, 31, 25), (RgbaColour{1, 2, 3, 0}));
  EXPECT_EQ(pixel(drawn, 31, 31), k_clear);
  EXPECT_EQ(pixel(drawn, 0, 5), k_figure);
}

TEST(DrawStatusDot, NeverTouchesPixelsOutsideTheRingAndLeavesTheInputAlone) {
  struct Size {
    uint32_t w, h;
  };
  for (Size size : {Size{32, 32}, Size{40, 20}, Size{7, 64}, Size{1, 1}}) {
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
    const TrayImage input = filled(size.w, size.h, {9, 9, 9, 255});
    const TrayImage out = draw_status_dot(input, k_red);
    EXPECT_EQ(input.rgba, filled(size.w, size.h, {9, 9, 9, 255}).rgba);
    ASSERT_EQ(out.rgba.size(), input.rgba.size());
    // The dot scales with the shorter side: 40 by 20 gives r = 3.6 with its centre at (35.9,
    // 15.9).
    const float r = static_cast<float>(std::min(size.w, size.h)) * 0.18f;
    const float cx = static_cast<float>(size.w) - r - 0.5f;
    const float cy = static_cast<float>(size.h) - r - 0.5f;
    for (uint32_t y = 0; y < size.h; ++y) {
      for (uint32_t x = 0; x < size.w; ++x) {
        const float d = std::hypot(static_cast<float>(x) + 0.5f - cx,
                                   static_cast<float>(y) + 0.5f - cy);
        // Only pixels clearly beyond the ring are compared. For 1 by 1 the single pixel is nearer
        // than that, so this size checks just the buffer length and the untouched input.
        if (d > r + 1.6f) {
          EXPECT_EQ(pixel(out, x, y), pixel(input, x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(DrawStatusDot, EmptyPictureComesBackUnchanged) {
  const TrayImage empty{0, 0, {}};
  const TrayImage out = draw_status_dot(empty, k_red);
  EXPECT_EQ(out.width, 0u);
  EXPECT_EQ(out.height, 0u);
  EXPECT_TRUE(out.rgba.empty());
  // A width without rows is a second way to be empty, which a check of the width alone would miss.
  const TrayImage no_rows{5, 0, {}};
  EXPECT_TRUE(draw_status_dot(no_rows, k_red).rgba.empty());
}

TEST(TrayPng, PicturesSurviveEncodingForTheIndicatorFiles) {
  const TrayImage picture = tray_picture(TrayStatusKind::NeedsYou);
  auto png = encode_png(picture);
  ASSERT_TRUE(png) << png.error();
  auto back = decode_png(png->data(), png->size());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->width, 32u);
  EXPECT_EQ(back->height, 32u);
  // Comparing the whole buffer also covers the colour stored under fully transparent pixels, which
  // an encoder could otherwise drop unseen.
  EXPECT_EQ(back->rgba, picture.rgba);
}

TEST(TrayPng, BytesThatAreNoPngDoNotDecode) {
  // The first four bytes agree with a real PNG signature and the fifth does not, so a check of the
  // opening letters alone would let this through.
  const std::string junk = "\x89PNG but not really";
  EXPECT_FALSE(decode_png(junk.data(), junk.size()));
  // A picture without pixels is an error, not an empty file.
  EXPECT_FALSE(encode_png(TrayImage{0, 0, {}}));
}

}  // namespace
}  // namespace vantrel
