// Layered hills under a dusk sky, each picture in its own palette: the look
// of the launcher's built-in pictures (assets/pictures, drawn once by
// make_builtin_pictures) and of the pictures the local demo release serves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quell::landscape {

struct Rgb {
  double r, g, b;
};

struct Scene {
  std::string name;
  int width, height;
  Rgb sky_top, sky_bottom, sun, far_hills, near_hills;
  double sun_x, sun_y, seed;  // the sun's centre as fractions of the picture
};

// The picture as 8-bit RGB, rows top first.
std::vector<std::uint8_t> draw(const Scene& scene);
// The picture as a JPEG file's bytes.
std::string jpeg(const Scene& scene, int quality = 88);

// The nine built-in pictures, by the names and sizes the picture cache
// knows them by.
const std::vector<Scene>& builtin_scenes();

}  // namespace quell::landscape
