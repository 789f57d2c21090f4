/*
 * Paints small procedural landscapes pixel by pixel and encodes them as JPEG bytes in memory. A
 * scene supplies the size, palette, sun position and seed; drawing first tabulates the hill ridges
 * per column, then lays sky, sun, hills and grain over each pixel in that order. Nothing random or
 * stateful is involved, so the same scene gives the same pixels on each call.
 */
#include "tools/builtin_pictures/landscape.hpp"

#include <algorithm>
#include <cmath>

#include <stb_image_write.h>

namespace quell::landscape {

namespace {

Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A ridge line: the height (0 top .. 1 bottom) of hill layer `layer` at x.
double ridge(double x, int layer, double seed) {
  // Layers start at 0.45, 0.59 and 0.73, so nearer hills sit lower; the four waves together move a
  // ridge by at most 0.125.
  const double base = 0.45 + 0.14 * layer;
  double y = base;
  for (int k = 1; k <= 4; ++k) {
    // About f full waves cross the picture: 1.7, 3.4, 5.1 and 6.8 for layer 0, and more for nearer
    // layers.
    const double f = k * (1.7 + 0.9 * layer);
    y += 0.06 / k * std::sin(x * f * 6.2831 + seed * (k + layer));
  }
  return y;
}

// Deterministic grain so the JPEG does not band.
double grain(int x, int y) {
  // Unsigned on purpose: these products wrap, which would be undefined in signed arithmetic.
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xff) / 255.0 - 0.5;
}

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

std::vector<std::uint8_t> draw(const Scene& s) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s.width) * s.height * 3);
  // The ridge lines depend on the column only.
  std::vector<double> ridges(static_cast<std::size_t>(s.width) * 3);
  for (int x = 0; x < s.width; ++x)
    for (int layer = 0; layer < 3; ++layer)
      ridges[static_cast<std::size_t>(x) * 3 + layer] = ridge(double(x) / s.width, layer, s.seed);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const double* ridge_at = &ridges[static_cast<std::size_t>(x) * 3];
      const double u = double(x) / s.width, v = double(y) / s.height;
      Rgb c = mix(s.sky_top, s.sky_bottom, v * 1.3);
      const double aspect = double(s.width) / s.height;
      // Scaling by the aspect measures distance in picture heights, which keeps the sun round in a
      // wide picture.
      const double d = std::hypot((u - s.sun_x) * aspect, v - s.sun_y);
      // The glow fades with distance, to about 0.55 at d = 0.1. Inside the disc the weight passes
      // 1 and mix clamps it to the plain sun colour.
      c = mix(c, s.sun, std::exp(-d * d * 60.0) + (d < 0.06 ? 1.0 : 0.0));
      // Far to near, so a nearer hill paints over the ones behind it.
      for (int layer = 0; layer < 3; ++layer) {
        if (v > ridge_at[layer]) {
          const Rgb hill = mix(s.far_hills, s.near_hills, layer / 2.0);
          // Haze: a quarter sky colour at the crest, none from a third of the picture height below
          // it, where mix clamps the negative weight.
          c = mix(hill, s.sky_bottom, 0.25 * (1.0 - (v - ridge_at[layer]) * 3.0));
        }
      }
      const double g = grain(x, y) * 6.0;
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * s.width + x) * 3];
      // Grain can push a channel past either end, so clamp before the narrowing cast.
      p[0] = static_cast<std::uint8_t>(std::clamp(c.r + g, 0.0, 255.0));
      p[1] = static_cast<std::uint8_t>(std::clamp(c.g + g, 0.0, 255.0));
      p[2] = static_cast<std::uint8_t>(std::clamp(c.b + g, 0.0, 255.0));
    }
  }
  return pixels;
}

std::string jpeg(const Scene& scene, int quality) {
  const std::vector<std::uint8_t> pixels = draw(scene);
  std::string out;
  // The encoder hands over its output in pieces, which append collects in out; an empty string
  // means failure.
  if (!stbi_write_jpg_to_func(append, &out, scene.width, scene.height, 3, pixels.data(), quality))
    return {};
  return out;
}

const std::vector<Scene>& builtin_scenes() {
  constexpr Rgb ember{232, 98, 38}, dusk{38, 24, 40}, night{12, 11, 10}, gold{250, 196, 120};
  // Built once on first call, so the returned reference stays valid. Values follow Scene's field
  // order.
  static const std::vector<Scene> scenes = {
      {"hero", 1600, 702, night, {120, 52, 30}, gold, {46, 30, 28}, {18, 14, 12}, 0.68, 0.42, 1.0},
      {"account",
       1200,
       507,
       dusk,
       {96, 60, 84},
       {240, 170, 150},
       {50, 34, 52},
       {20, 14, 22},
       0.3,
       0.5,
       2.0},
      {"worlds",
       1200,
       508,
       {10, 18, 30},
       {40, 86, 110},
       {210, 236, 240},
       {20, 40, 52},
       {8, 16, 22},
       0.55,
       0.35,
       3.0},
      {"news_opening", 960, 540, night, ember, gold, {60, 28, 18}, {20, 12, 10}, 0.5, 0.5, 4.0},
      {"news_bounty",
       960,
       540,
       {30, 10, 10},
       {150, 40, 30},
       {255, 120, 80},
       {70, 20, 16},
       {26, 8, 8},
       0.25,
       0.45,
       5.0},
      {"news_pets",
       960,
       540,
       {14, 24, 14},
       {90, 130, 70},
       {230, 240, 170},
       {36, 60, 30},
       {14, 26, 12},
       0.7,
       0.4,
       6.0},
      {"news_skills",
       960,
       540,
       {12, 14, 34},
       {70, 80, 160},
       {200, 210, 255},
       {30, 34, 80},
       {12, 12, 34},
       0.4,
       0.38,
       7.0},
      {"news_bikes",
       960,
       540,
       {34, 26, 10},
       {170, 130, 50},
       {255, 230, 150},
       {80, 60, 24},
       {30, 22, 8},
       0.8,
       0.5,
       8.0},
      {"news_members",
       960,
       540,
       {26, 12, 30},
       {120, 70, 20},
       {255, 210, 90},
       {60, 36, 20},
       {22, 12, 10},
       0.5,
       0.3,
       9.0},
  };
  return scenes;
}

}  // namespace quell::landscape
