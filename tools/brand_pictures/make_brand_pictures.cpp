// Draws the launcher's two brand pictures into assets/pictures:
//   icon.png  512 × 512   the application icon: an ember ring with a blade
//                          for a tail around a moor under a crescent moon,
//                          on a dark rounded tile
//   logo.png  1346 × 193  the word "QUELLMOOR" in warm metal with a small
//                          diamond at each end, on a transparent ground
// Shapes are signed distance fields with one pixel of anti-aliasing; the
// word is set in the launcher's own display font (Bebas Neue, from the
// pinned font packages). Not part of the build; run it by hand with
//   bash tools/brand_pictures/make.sh
// when the pictures should change, and commit the PNG files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <stb_image_write.h>
#include <stb_truetype.h>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

Rgba rgb(double r, double g, double b, double a = 1.0) {
  return {r / 255, g / 255, b / 255, a};
}

Rgba mix(Rgba x, Rgba y, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

// A picture in straight-alpha doubles, composited with "over".
struct Canvas {
  int width, height;
  std::vector<Rgba> px;

  Canvas(int w, int h) : width(w), height(h), px(static_cast<std::size_t>(w) * h) {}
  Rgba& at(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }

  void over(int x, int y, Rgba c, double coverage) {
    const double sa = c.a * std::clamp(coverage, 0.0, 1.0);
    if (sa <= 0) return;
    Rgba& d = at(x, y);
    const double oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }

  // Fills where the distance field is negative; `paint` gives the colour at
  // a pixel centre.
  template <class Dist, class Paint>
  void fill(Dist dist, Paint paint) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double px_ = x + 0.5, py = y + 0.5;
        const double cov = std::clamp(0.5 - dist(px_, py), 0.0, 1.0);
        if (cov > 0) over(x, y, paint(px_, py), cov);
      }
  }

  bool write_png(const std::string& path) const {
    std::vector<std::uint8_t> bytes(px.size() * 4);
    for (std::size_t i = 0; i < px.size(); ++i) {
      const Rgba& c = px[i];
      const double v[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k)
        bytes[i * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(v[k], 0.0, 1.0) * 255));
      if (bytes[i * 4 + 3] == 0) bytes[i * 4] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = 0;
    }
    return stbi_write_png(path.c_str(), width, height, 4, bytes.data(), width * 4) != 0;
  }
};

// --- distance fields (negative inside) ----------------------------------

double circle(double x, double y, double cx, double cy, double r) {
  return std::hypot(x - cx, y - cy) - r;
}

double rounded_box(double x, double y, double cx, double cy, double hw, double hh, double r) {
  const double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// A convex polygon, points in clockwise order on screen (y down).
double convex(double x, double y, const std::vector<std::pair<double, double>>& pts) {
  double inside = -1e9;
  double outside = 1e9;
  bool out = false;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto [ax, ay] = pts[i];
    const auto [bx, by] = pts[(i + 1) % pts.size()];
    const double ex = bx - ax, ey = by - ay, len = std::hypot(ex, ey);
    const double side = ((x - ax) * ey - (y - ay) * ex) / len;  // > 0 outside for clockwise
    inside = std::max(inside, side);
    const double t = std::clamp(((x - ax) * ex + (y - ay) * ey) / (len * len), 0.0, 1.0);
    outside = std::min(outside, std::hypot(x - (ax + t * ex), y - (ay + t * ey)));
    if (side > 0) out = true;
  }
  return out ? outside : inside;
}

// A deterministic grain, so that the large gradients do not band.
double grain(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xff) / 255.0 - 0.5;
}

const Rgba EMBER_LIGHT = rgb(255, 176, 96);
const Rgba EMBER = rgb(232, 98, 38);
const Rgba EMBER_DEEP = rgb(150, 46, 18);

// The ember ring with its blade, scaled into a square of side `s` at
// (ox, oy); used by the icon.
void draw_emblem(Canvas& c, double ox, double oy, double s) {
  const double cx = ox + 0.5 * s, cy = oy + 0.47 * s, r = 0.30 * s, w = 0.046 * s;
  auto metal = [&](double, double y) {
    return mix(EMBER_LIGHT, EMBER_DEEP, (y - (cy - r)) / (2.2 * r));
  };

  // Glow behind the ring.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const double d = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r);
      const double g = std::exp(-(d * d) / (2 * (0.06 * s) * (0.06 * s)));
      c.over(x, y, rgb(232, 98, 38, 0.33), g);
    }

  // The moor inside the ring: two ridges, clipped to the ring's inside.
  auto inner = [&](double x, double y) { return circle(x, y, cx, cy, r - w * 0.5); };
  // The night sky inside the ring, warming towards the horizon, with stars.
  c.fill(inner, [&](double, double y) {
    return mix(rgb(22, 17, 26), rgb(92, 40, 22), (y - (cy - r)) / (1.2 * r));
  });
  const double stars[][3] = {{-0.16, -0.17, 0.008}, {-0.07, -0.21, 0.006}, {-0.2, -0.06, 0.005},
                             {0.02, -0.12, 0.005},  {0.19, -0.02, 0.006},  {-0.11, -0.1, 0.004}};
  for (const auto& st : stars)
    c.fill(
        [&](double x, double y) { return circle(x, y, cx + st[0] * s, cy + st[1] * s, st[2] * s); },
        [](double, double) { return rgb(255, 236, 210, 0.9); });
  // A ridge line's height at x; the land lies below it.
  auto ridge = [&](double x, double base, double amp, double f, double phase) {
    const double u = (x - cx) / r;
    return cy + base * s +
           amp * s * (std::cos(u * f + phase) + 0.35 * std::cos(u * f * 2.6 + phase * 2));
  };
  c.fill([&](double x,
             double y) { return std::max(inner(x, y), ridge(x, 0.07, 0.045, 2.1, 0.9) - y); },
         [&](double, double y) { return mix(rgb(110, 46, 24), rgb(46, 22, 15), (y - cy) / r); });
  c.fill(
      [&](double x, double y) { return std::max(inner(x, y), ridge(x, 0.15, 0.03, 1.7, 2.4) - y); },
      [&](double, double y) { return mix(rgb(62, 28, 17), rgb(22, 14, 10), (y - cy) / r); });

  // A crescent moon above the ridges.
  const double mx = cx + 0.10 * s, my = cy - 0.12 * s, mr = 0.075 * s;
  c.fill(
      [&](double x, double y) {
        return std::max(circle(x, y, mx, my, mr),
                        -circle(x, y, mx + 0.035 * s, my - 0.022 * s, mr * 0.9));
      },
      [&](double, double) { return rgb(255, 226, 178); });

  // The ring.
  c.fill([&](double x, double y) { return std::abs(circle(x, y, cx, cy, r)) - w; }, metal);

  // The blade: the ring's tail, from inside the ring out to the lower right.
  const double a = 0.25 * 3.14159265;  // 45 degrees
  const double dx = std::cos(a), dy = std::sin(a), nx = -dy, ny = dx;
  const double bx = cx + dx * (r - 0.06 * s), by = cy + dy * (r - 0.06 * s);
  const double len = 0.30 * s, half = 0.045 * s;
  const std::vector<std::pair<double, double>> blade = {
      {bx + nx * half * 0.6, by + ny * half * 0.6},
      {bx - nx * half * 0.6, by - ny * half * 0.6},
      {bx + dx * len * 0.72 - nx * half, by + dy * len * 0.72 - ny * half},
      {bx + dx * len, by + dy * len},
      {bx + dx * len * 0.72 + nx * half, by + dy * len * 0.72 + ny * half},
  };
  // Dark edge first, so the blade stands off the ring.
  c.fill([&](double x, double y) { return convex(x, y, blade) - 0.012 * s; },
         [&](double, double) { return rgb(16, 12, 10, 0.9); });
  c.fill([&](double x, double y) { return convex(x, y, blade); },
         [&](double x, double y) {
           const double t = ((x - bx) * dx + (y - by) * dy) / len;
           const double side = (x - bx) * nx + (y - by) * ny;
           return mix(side > 0 ? rgb(255, 214, 160) : EMBER, EMBER_DEEP, t * 0.8);
         });
  // Cross-guard where the blade leaves the ring.
  const double gx = cx + dx * (r + 0.01 * s), gy = cy + dy * (r + 0.01 * s);
  const double gl = 0.085 * s, gw = 0.02 * s;
  const std::vector<std::pair<double, double>> guard = {
      {gx - nx * gl - dx * gw, gy - ny * gl - dy * gw},
      {gx - nx * gl + dx * gw, gy - ny * gl + dy * gw},
      {gx + nx * gl + dx * gw, gy + ny * gl + dy * gw},
      {gx + nx * gl - dx * gw, gy + ny * gl - dy * gw},
  };
  c.fill([&](double x, double y) { return convex(x, y, guard) - 0.006 * s; },
         [&](double, double y) {
           return mix(rgb(255, 200, 140), EMBER_DEEP, (y - gy + gl) / (2 * gl));
         });
}

bool make_icon(const std::string& path) {
  const int n = 512;
  Canvas c(n, n);
  // The tile: a warm dark gradient with a thin lighter rim.
  const double half = n * 0.5 - 8, radius = 112;
  auto tile = [&](double x, double y) {
    return rounded_box(x, y, n * 0.5, n * 0.5, half, half, radius);
  };
  c.fill(tile, [&](double x, double y) {
    const double d = std::hypot(x - n * 0.5, y - n * 0.42) / (n * 0.7);
    Rgba col = mix(rgb(44, 32, 26), rgb(12, 11, 10), d);
    const double g = grain(static_cast<int>(x), static_cast<int>(y)) * 0.012;
    col.r += g;
    col.g += g;
    col.b += g;
    return col;
  });
  c.fill(
      [&](double x, double y) { return std::abs(tile(x, y) + 2.0) - 1.2; },
      [&](double, double y) { return mix(rgb(120, 86, 60, 0.55), rgb(60, 44, 34, 0.35), y / n); });
  draw_emblem(c, 0, 0, n);
  return c.write_png(path);
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The word set in the font with letter spacing; answers its coverage mask
// (1 byte a pixel) at the given cap height, and its size.
struct Mask {
  int width = 0, height = 0;
  std::vector<double> cov;
};

Mask set_word(const std::vector<unsigned char>& font_bytes, std::string_view word, double cap_px,
              double spacing) {
  stbtt_fontinfo font;
  stbtt_InitFont(&font, font_bytes.data(), stbtt_GetFontOffsetForIndex(font_bytes.data(), 0));
  int x0, y0, x1, y1;
  stbtt_GetCodepointBox(&font, 'H', &x0, &y0, &x1, &y1);
  const float scale = static_cast<float>(cap_px / (y1 - y0));
  // Measure.
  double pen = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    int adv, lsb;
    stbtt_GetCodepointHMetrics(&font, word[i], &adv, &lsb);
    pen += adv * scale +
           (i + 1 < word.size()
                ? spacing + stbtt_GetCodepointKernAdvance(&font, word[i], word[i + 1]) * scale
                : 0);
  }
  Mask m;
  m.width = static_cast<int>(std::ceil(pen)) + 4;
  m.height = static_cast<int>(std::ceil(cap_px)) + 4;
  m.cov.assign(static_cast<std::size_t>(m.width) * m.height, 0.0);
  pen = 2;
  const double baseline = 2 + cap_px;
  for (std::size_t i = 0; i < word.size(); ++i) {
    int adv, lsb;
    stbtt_GetCodepointHMetrics(&font, word[i], &adv, &lsb);
    const float shift = static_cast<float>(pen - std::floor(pen));
    int bw, bh, bx, by;
    unsigned char* bmp = stbtt_GetCodepointBitmapSubpixel(&font, scale, scale, shift, 0, word[i],
                                                          &bw, &bh, &bx, &by);
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x) {
        const int tx = static_cast<int>(std::floor(pen)) + bx + x,
                  ty = static_cast<int>(baseline) + by + y;
        if (tx < 0 || ty < 0 || tx >= m.width || ty >= m.height) continue;
        double& d = m.cov[static_cast<std::size_t>(ty) * m.width + tx];
        d = std::max(d, bmp[y * bw + x] / 255.0);
      }
    stbtt_FreeBitmap(bmp, nullptr);
    pen += adv * scale;
    if (i + 1 < word.size())
      pen += spacing + stbtt_GetCodepointKernAdvance(&font, word[i], word[i + 1]) * scale;
  }
  return m;
}

bool make_logo(const std::string& path, const std::string& font_path) {
  const int w = 1346, h = 193;
  Canvas c(w, h);
  const auto font = read_file(font_path);
  if (font.empty()) {
    std::fprintf(stderr, "font missing: %s (run scripts/install-deps.sh)\n", font_path.c_str());
    return false;
  }
  const double cap = 150;
  const Mask word = set_word(font, "QUELLMOOR", cap, 22);
  const int wx = (w - word.width) / 2, wy = (h - word.height) / 2;
  auto cov_at = [&](int x, int y) {
    x -= wx;
    y -= wy;
    if (x < 0 || y < 0 || x >= word.width || y >= word.height) return 0.0;
    return word.cov[static_cast<std::size_t>(y) * word.width + x];
  };
  // A soft dark shadow under the letters, so they hold on light pictures.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int k = -3; k <= 3; ++k) s = std::max(s, cov_at(x + k, y - 4) * (1 - std::abs(k) / 4.0));
      c.over(x, y, rgb(8, 6, 5, 0.7), s);
    }
  // Warm metal: cream at the top, ember-gold through the middle, bronze below.
  const double top = wy + 2, bottom = wy + 2 + cap;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double cv = cov_at(x, y);
      if (cv <= 0) continue;
      const double t = (y + 0.5 - top) / (bottom - top);
      Rgba col = t < 0.48 ? mix(rgb(255, 240, 214), rgb(246, 184, 112), t / 0.48)
                          : mix(rgb(224, 120, 52), rgb(150, 62, 26), (t - 0.48) / 0.52);
      // A thin bright line where the two halves meet.
      col = mix(col, rgb(255, 226, 180), std::exp(-std::pow((t - 0.5) * 40, 2)) * 0.6);
      c.over(x, y, col, cv);
    }
  // A diamond at each end, on the letters' middle line.
  const double mid = top + cap * 0.5, d = 16;
  for (const double cx : {wx - 44.0, wx + word.width + 40.0}) {
    auto diamond = [&](double x, double y) {
      return (std::abs(x - cx) + std::abs(y - mid)) * 0.7071 - d * 0.7071;
    };
    c.fill([&](double x, double y) { return diamond(x, y) - 3; },
           [](double, double) { return rgb(8, 6, 5, 0.6); });
    c.fill(diamond, [&](double, double y) {
      return mix(rgb(255, 200, 130), EMBER_DEEP, (y - mid + d) / (2 * d));
    });
  }
  return c.write_png(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <output folder> <display font .ttf>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  if (!make_icon(out + "/icon.png")) return 1;
  if (!make_logo(out + "/logo.png", argv[2])) return 1;
  std::printf("%s/icon.png 512x512\n%s/logo.png 1346x193\n", out.c_str(), out.c_str());
  return 0;
}
