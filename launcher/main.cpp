/*
 * Hands the arguments after the program name to launcher_main, first asking for huge pages when
 * those arguments open a window.
 */
#include <string>
#include <vector>

#include "launcher/cli.hpp"
#include "launcher/gui/window_entry.hpp"
#include "launcher/platform/memory.hpp"
#include "launcher/startup.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (quell::opens_window(args)) quell::platform::use_huge_pages_for_large_blocks(argv);
  return quell::launcher_main(args, quell::gui::run_window);
}
