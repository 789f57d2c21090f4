#include <string>
#include <vector>

#include "launcher/gui/window_entry.hpp"
#include "launcher/startup.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return quell::launcher_main(args, quell::gui::run_window);
}
