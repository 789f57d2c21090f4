// Draws the launcher's nine built-in pictures (assets/pictures/*.jpg) with
// the landscape drawing it shares with the demo release (landscape.hpp).
// Not part of the launcher; run it by hand with
//   bash tools/builtin_pictures/make.sh
// when the pictures should change, and commit the JPEG files.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/builtin_pictures/landscape.hpp"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "assets/pictures";
  for (const quell::landscape::Scene& scene : quell::landscape::builtin_scenes()) {
    const std::string bytes = quell::landscape::jpeg(scene);
    const std::string path = out + "/" + scene.name + ".jpg";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (bytes.empty() || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s %dx%d\n", path.c_str(), scene.width, scene.height);
  }
  return 0;
}
