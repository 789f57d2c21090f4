// Draws the launcher's nine built-in pictures (assets/pictures/*.jpg) with
// the landscape drawing it shares with the demo release (landscape.hpp).
// Not part of the launcher; run it by hand with
//   bash tools/builtin_pictures/make.sh
// when the pictures should change, and commit the JPEG files.
#include <cstdio>
#include <string>

#include "launcher/file_io.hpp"
#include "tools/builtin_pictures/landscape.hpp"

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "assets/pictures";
  for (const quell::landscape::Scene& scene : quell::landscape::builtin_scenes()) {
    const std::string bytes = quell::landscape::jpeg(scene);
    const std::string path = out + "/" + scene.name + ".jpg";
    // Through a temporary file and a rename, never through a link; readable
    // by all, as the repository's other files.
    const auto written = bytes.empty() ? std::unexpected(std::string("nothing drawn"))
                                       : quell::replace_file(path, bytes, 0644);
    if (!written) {
      std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), written.error().c_str());
      return 1;
    }
    std::printf("%s %dx%d\n", path.c_str(), scene.width, scene.height);
  }
  return 0;
}
