// The patch notes page's rules: how note lines are tagged and cleaned,
// when the install box shows, what it says, and when its buttons work.
#include "launcher/gui/pages/patch_notes_page.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quell::gui {
namespace {

TEST(TagNote, TagAndTextByHowTheLineBegins) {
  struct Case {
    const char* line;
    const char* label;
    const char* text;
  };
  const Case cases[] = {
      {"NEW: Added maps", "NEW", "Added maps"},
      {"new: added maps", "NEW", "Added maps"},
      {"nEw:Added maps", "NEW", "Added maps"},
      {"fix:   - crash on start", "FIX", "Crash on start"},
      {"FIX: -:- crash", "FIX", "Crash"},
      {"New skills: fishing", "NEW", "New skills: fishing"},
      {"Added a locker search", "NEW", "Added a locker search"},
      {"Fixed the gate", "FIX", "Fixed the gate"},
      {"BUGFIX: trade total", "FIX", "BUGFIX: trade total"},
      {"fix:", "FIX", ""},
      {"new:", "NEW", ""},
      {"new: - : ", "NEW", ""},
      {"ok", "CHANGE", "ok"},
      {"  new \t", "CHANGE", "new"},  // three bytes once trimmed
      {"Fix crash", "CHANGE", "Fix crash"},
      {"Newer maps", "CHANGE", "Newer maps"},
      {"new skill", "CHANGE", "new skill"},
      {"", "CHANGE", ""},
      // Unicode white space is trimmed; the first letter upper-cases by the
      // Unicode rules, into two letters where it must.
      {"\u00A0new: \u00DFtrasse\u3000", "NEW", "SStrasse"},
      {"fix: \u00E9clair", "FIX", "\u00C9clair"},
      // The prefix is matched lower-cased by the Unicode rules.
      {"\u0130nfo", "CHANGE", "\u0130nfo"},
      {"  Balance: hordes are smaller  ", "CHANGE", "Balance: hordes are smaller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PatchNote n = tag_note(c.line);
    EXPECT_EQ(n.label, c.label);
    EXPECT_EQ(n.text, c.text);
  }
}

TEST(TagNote, ColoursByTag) {
  EXPECT_EQ(tag_note("new: a thing").color, Palette::accent);
  EXPECT_EQ(tag_note("fixed a thing").color, Palette::good);
  EXPECT_EQ(tag_note("tuned a thing").color, Palette::steel);
}

TEST(CleanNoteText, KeepsWhatFollowsTheTagUnchanged) {
  EXPECT_EQ(clean_note_text("new:  -x -y"), "X -y");
  EXPECT_EQ(clean_note_text("fix:1 crash"), "1 crash");
  EXPECT_EQ(clean_note_text("fix:"), "");
  EXPECT_EQ(clean_note_text("fix"), "") << "shorter than the tag";
  // Text that is not well-formed UTF-8 is kept as it is.
  EXPECT_EQ(clean_note_text("new: \xFF"), "\xFF");
}

TEST(InstallBox, ShowsFromAPageWidthOf900) {
  EXPECT_FALSE(shows_install_box(899.9f));
  EXPECT_TRUE(shows_install_box(900));
  EXPECT_FLOAT_EQ(notes_list_width(899), 827);
  EXPECT_FLOAT_EQ(notes_list_width(900), 524);
  EXPECT_FLOAT_EQ(notes_list_width(1188), 812);
}

TEST(InstallBox, RowsFromTheSnapshot) {
  FrameSnapshot s;
  auto rows = install_rows(s, "macos-universal");
  EXPECT_EQ(rows[0], (InstallRow{"Installed", "Not installed"}));
  EXPECT_EQ(rows[1], (InstallRow{"Latest", "-"}));
  EXPECT_EQ(rows[2], (InstallRow{"Launcher", "0.3.0"}));
  EXPECT_EQ(rows[3], (InstallRow{"Platform", "macos-universal"}));
  s.install = share_install_record(InstallRecord{"1.4.1", "", "", {}});
  Manifest m;
  m.version = "1.4.2";
  s.manifest = share_manifest(m);
  rows = install_rows(s, "linux-x64");
  EXPECT_EQ(rows[0].value, "1.4.1");
  EXPECT_EQ(rows[1].value, "1.4.2");
  EXPECT_EQ(rows[3].value, "linux-x64");
}

// The buttons follow the settings panel's maintenance rules: VERIFY needs an
// install and no job, CHECK only no job (also without a manifest).
TEST(InstallBox, ButtonsEnableTable) {
  struct Case {
    bool busy, installed, manifest;
    InstallButtons expected;
  };
  const Case cases[] = {
      {false, false, false, {false, true}}, {false, true, false, {true, true}},
      {false, false, true, {false, true}},  {false, true, true, {true, true}},
      {true, false, false, {false, false}}, {true, true, true, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "busy " << c.busy << " installed " << c.installed
                                    << " manifest " << c.manifest);
    FrameSnapshot s;
    s.busy = c.busy;
    if (c.installed) s.install = share_install_record({});
    if (c.manifest) s.manifest = share_manifest(Manifest{});
    EXPECT_EQ(install_buttons(s), c.expected);
  }
}

}  // namespace
}  // namespace quell::gui
