// The icons the launcher draws: glyphs of the embedded icon fonts, named by
// what they show. The icon fonts answer for exactly these code points
// (icon_code_point in fonts.hpp); any other character comes from the text
// fonts or shows their replacement mark. So an icon that a screen draws is
// named here and listed in ALL_ICONS, or it does not draw.
#pragma once

namespace quell::gui::ui {

struct Icons {
  static constexpr char32_t alert = 0xEA06;  // a triangle with "!"
  static constexpr char32_t arrow_right = 0xEA1F;
  static constexpr char32_t check = 0xEA5E;
  static constexpr char32_t chevron_left = 0xEA60;
  static constexpr char32_t chevron_right = 0xEA61;
  static constexpr char32_t download = 0xEA96;
  static constexpr char32_t external_link = 0xEA99;
  static constexpr char32_t folder = 0xEAAD;
  static constexpr char32_t home = 0xEAC1;
  static constexpr char32_t map = 0xEAE9;
  static constexpr char32_t minus = 0xEAF2;
  static constexpr char32_t news = 0xEAFD;
  static constexpr char32_t refresh = 0xEB13;
  static constexpr char32_t gear = 0xEB20;
  static constexpr char32_t shield_check = 0xEB22;
  static constexpr char32_t shield = 0xEB24;
  static constexpr char32_t user = 0xEB4D;
  static constexpr char32_t world = 0xEB54;
  static constexpr char32_t close = 0xEB55;  // an X
  static constexpr char32_t notes = 0xEB6E;
  static constexpr char32_t reddit = 0xEC8E;
  static constexpr char32_t youtube = 0xEC90;
  static constexpr char32_t discord = 0xECE3;
  static constexpr char32_t twitch = 0xED05;
  static constexpr char32_t crown = 0xED12;
  static constexpr char32_t pause = 0xED45;
  static constexpr char32_t play = 0xED46;
  static constexpr char32_t file_search = 0xED5D;
  static constexpr char32_t motorbike = 0xEEB6;
  static constexpr char32_t skull = 0xF292;
  static constexpr char32_t globe_link = 0xF38F;  // a globe over "www"
  static constexpr char32_t coins = 0xF65D;
  static constexpr char32_t star = 0xF6A6;    // solid, from the filled icon font
  static constexpr char32_t help = 0xF91D;    // a "?" in a circle
  static constexpr char32_t x_logo = 0xFC0F;  // the X brand mark
};

inline constexpr char32_t ALL_ICONS[] = {
    Icons::alert,         Icons::arrow_right, Icons::check,         Icons::chevron_left,
    Icons::chevron_right, Icons::download,    Icons::external_link, Icons::folder,
    Icons::home,          Icons::map,         Icons::minus,         Icons::news,
    Icons::refresh,       Icons::gear,        Icons::shield_check,  Icons::shield,
    Icons::user,          Icons::world,       Icons::close,         Icons::notes,
    Icons::reddit,        Icons::youtube,     Icons::discord,       Icons::twitch,
    Icons::crown,         Icons::pause,       Icons::play,          Icons::file_search,
    Icons::motorbike,     Icons::skull,       Icons::globe_link,    Icons::coins,
    Icons::star,          Icons::help,        Icons::x_logo,
};

}  // namespace quell::gui::ui
