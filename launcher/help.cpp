/*
 * Holds the launcher's fixed command-line texts: one constant usage page, and a version line built
 * afresh on each call. Neither prints anything itself, and both end in a newline, so a caller can
 * write them out as they are.
 */
#include "launcher/help.hpp"

#include "launcher/version.hpp"

namespace quell {

// Adjacent literals join into one string, so a line of output ends only where a \n stands: the
// --install-dir entry spans two literals and breaks after the second. Descriptions start at column
// 26, which continuation lines reach with 25 spaces. The extern declaration in the header gives
// this const external linkage; without it other files could not link to it.
const std::string_view HELP =
    "Quellmoor launcher\n"
    "\n"
    "USAGE: quellmoor-launcher [OPTIONS]\n"
    "\n"
    "With no action flag the launcher window opens.\n"
    "\n"
    "OPTIONS:\n"
    "  --manifest <url|file>  Release manifest (default: built-in URL)\n"
    "  --install-dir <dir>    Install root; the game goes in <dir>/game (default: per-user app "
    "data)\n"
    "  --platform <key>       Override the platform key (windows-x64, macos-universal)\n"
    "  --force                Reinstall even when up to date\n"
    "  --no-retry             Fail instead of auto-resuming when the connection drops\n"
    "  --auth-url <url>       Sign-in API (default: the manifest's auth_url; env QUELL_AUTH_URL)\n"
    "\n"
    "WINDOW CHECKS (render hidden, save a PNG, exit; for testing the UI without showing it):\n"
    "  --screenshot <out.png> Save a screenshot of the window and exit\n"
    "  --page <name>          Open on home, news, article, worlds, patch, account, settings,\n"
    "                         world-menu, signin or characters\n"
    "  --window-size <WxH>    Window size in points (default 1280x760)\n"
    "  --shot-state <state>   Pretend state: install, update, downloading, verifying, play,\n"
    "                         playing, offline, signin (also fakes world pings; every state\n"
    "                         but signin shows demo characters, never your saved ones)\n"
    "\n"
    "ACTIONS (no window):\n"
    "  --headless-update      Fetch manifest, download, verify and install, printing progress\n"
    "  --verify               Re-hash the installed files against the install record\n"
    "  --repair               Verify, and reinstall if anything is damaged\n"
    "  --rollback             Swap the previous version back in\n"
    "  --print-launch         Show the game command + TARN_WORLDS without starting it\n"
    "  --launch               Start the installed game\n"
    "  --version              Print the launcher version\n";

// Making a std::string of the version first turns both + operators into string concatenation.
std::string version_line() {
  return "quellmoor-launcher " + std::string(LAUNCHER_VERSION) + "\n";
}

}  // namespace quell
