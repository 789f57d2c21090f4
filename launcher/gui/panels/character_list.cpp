/*
 * Draws the panel of saved accounts for one frame and carries out the action its rows raise. The
 * row helpers change no account themselves: paint_row_text and row_buttons each return an optional
 * CharacterAction, and row_click_action supplies one when neither did. character_list applies the
 * result only after the row loop, because the loop reads app.accounts by reference and an action
 * such as Remove erases from it. Signing out and removing both call sign_out_at_service first,
 * while the account's token can still be read.
 */
#include "launcher/gui/panels/character_list.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "launcher/accounts/auth_client.hpp"
#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/badges.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/format.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/frame_layout.hpp"
#include "launcher/gui/pages/sign_in_form.hpp"
#include "launcher/gui/panels/overlay_panel.hpp"
#include "launcher/gui/play_bar/play_bar_layout.hpp"
#include "launcher/gui/toolkit/upper_case.hpp"
#include "tarn_shared/text.hpp"

namespace quell::gui {
namespace {

using Kind = CharacterAction::Kind;

constexpr std::size_t kMaxRows = 6;
constexpr float kWidth = 460;
constexpr float kRowPitch = 64;
constexpr float kRowHeight = 60;
// Offsets from the panel's top. Rows of 60 at a pitch of 64 leave 4 points between neighbours.
constexpr float kRowsTop = 44;
// With n rows the last one ends at 44 + 64n - 4 and the add button starts 48 above the bottom, at
// 64n + 58, so 18 points stay free between them whatever n is.
constexpr float kChrome = 106;  // title above the rows, button below
constexpr float kRowInset = 8;
constexpr float kBarInset = 12;
// The hover value of panel_row runs from 0 to 1, so a low threshold keeps the buttons up during
// most of the fade after the pointer has left.
constexpr float kShowControls = 0.05f;  // row hover above which its buttons show
constexpr char32_t kUserIcon = Icons::user;
constexpr char32_t kStarIcon = Icons::crown;
constexpr char32_t kRemoveIcon = Icons::close;
constexpr Color kStarInk = rgb(34, 22, 6);
constexpr Color kRemoveHover = rgb(70, 40, 34);
// Kept as a duration so that dividing seconds by it gives a plain whole number of minutes.
constexpr auto kMinute = std::chrono::seconds(60);

// A borrowed pointer, null while the snapshot holds no manifest; callers must not keep it longer
// than the snapshot.
const Manifest* manifest_of(const FrameSnapshot& s) {
  return s.manifest.get();
}

// The store's address when the manifest gives one that is not blank.
std::optional<std::string> store_url(const FrameSnapshot& s) {
  const Manifest* m = manifest_of(s);
  if (!m || !m->store_url || tarn_shared::trim_white_space(*m->store_url).empty())
    return std::nullopt;
  // Trimming serves the blank test only; the address goes out exactly as the manifest has it.
  return m->store_url;
}

// Tells the account service, when its address and the token are known, on
// a detached thread; the token is copied into the job before it is deleted.
void sign_out_at_service(App& app, const FrameSnapshot& s, const std::string& id) {
  const auto base = resolve_auth_url(app.auth_url_override, manifest_of(s));
  if (!base) return;
  if (auto token = app.accounts.token(id)) start_sign_out_job(*base, std::move(*token));
}

// `id` must not refer to a string inside book.accounts: it is compared again after the matching
// entry has been erased.
void remove_account(App& app, const FrameSnapshot& s, const std::string& id) {
  AccountBook& book = app.accounts;
  sign_out_at_service(app, s, id);
  (void)book.store->remove(id);
  std::erase_if(book.accounts, [&](const Saved& saved) { return saved.account.id == id; });
  // The selection moves only if it named the removed account. It goes to the first one left, or
  // stays empty when none is, so it does not keep naming an erased entry.
  if (book.selected == id) {
    book.selected.reset();
    if (!book.accounts.empty()) book.selected = book.accounts.front().account.id;
  }
  book.save();
  // With no account left there is nothing to list; character_list clears its open flag when it
  // next finds the list empty.
  if (book.accounts.empty()) open_sign_in(app, std::nullopt);
}

// The result points into app.running, so use it before that container changes. It is null when the
// account has no running game.
const RunningGame* game_of(const App& app, const std::string& id) {
  const auto it = std::ranges::find(app.running, id, &RunningGame::account);
  return it != app.running.end() ? &*it : nullptr;
}

struct RowState {
  bool current = false;
  bool controls = false;  // hovered or current: the buttons show
};

// The name, the membership pill and the status line; the pill's action.
std::optional<CharacterAction> paint_row_text(App& app, ui::Area& area, Rect row, ui::Id id,
                                              const Saved& saved, RowState state,
                                              const FrameSnapshot& s) {
  // The row starts kRowInset inside the panel, so this gives back the panel's left edge, from
  // which the horizontal offsets below are counted.
  const float left = row.left() - kRowInset;
  const float y = row.top();
  const Summary& account = saved.account;
  const Color name_color = saved.signed_out ? Palette::muted : Palette::text;
  const Vec2 name = paint_text(area, ui::to_upper(row_text(account.name)), cond(16), name_color, 1,
                               left + 68, y + 8, 170, 1);
  // The pill follows the painted width of the name, so it shifts with each name instead of sitting
  // in a column.
  const float pill_left = left + 68 + name.x + 10;
  // The leading spaces in the member label keep room for the icon painted over the chip 11 points
  // from its left edge.
  const Rect chip = account.member
                        ? pill(area, "   MEMBER", Palette::warn, true, pill_left, y + 9)
                        : pill(area, "FREE", Palette::dim, false, pill_left, y + 9);
  if (account.member) {
    paint_layout_centered(
        area, layout_run(area, glyph_text(kStarIcon), icons(11), kStarInk, 0, kNoWrap, 0),
        {chip.left() + 11, chip.center().y});
  }
  const auto [line, color] =
      character_status(saved, game_of(app, account.id), std::chrono::steady_clock::now());
  // With the buttons showing, the line may reach 68 + 260 = 328, which is 10 short of the sign
  // button at 338; without them it may run on to 440.
  paint_text(area, line, body(12.5f), color, 1, left + 68, y + 33, state.controls ? 260 : 372, 0);

  // Without a store address the pill is still painted but takes no clicks, so a press there counts
  // as one on the row.
  const auto store = store_url(s);
  if (!store) return std::nullopt;
  // The clickable area reaches 2 points beyond the painted chip. The salt keeps its id apart from
  // those of the row and the buttons.
  const ui::Response r = area.interact(chip.expand(2), ui::with_salt(id, "pill"), ui::Sense::Click);
  if (r.hovered) area.ui().set_cursor(ui::Cursor::PointingHand);
  area.ui().tooltip(r, account.member ? "Manage membership" : "Become a member");
  if (r.clicked) return CharacterAction{Kind::OpenStore, *store, std::nullopt};
  return std::nullopt;
}

// The sign-in or sign-out button and the remove button; their action.
std::optional<CharacterAction> row_buttons(ui::Area& area, Rect row, ui::Id id, const Saved& saved,
                                           bool playing) {
  const float left = row.left() - kRowInset;
  const float m = row.center().y;
  std::optional<CharacterAction> action;
  // Counted from the panel's left edge: this button spans 338 to 410 and the remove button 416 to
  // 444, which ends 8 points inside the row's right edge at 452. Both are enabled only while the
  // account has no running game.
  const Rect sign{{left + 338, m - 13}, {left + 410, m + 13}};
  if (action_button(area, sign, ui::with_salt(id, "sign"), saved.signed_out ? "SIGN IN" : "SIGN OUT",
                    12, std::nullopt, ButtonStyle::Quiet, !playing)
          .clicked) {
    // Signing in from the button leaves `select` empty, so the current selection stays; a click on
    // the row itself selects the account as well.
    action = saved.signed_out
                 ? CharacterAction{Kind::SignIn, saved.account.email, std::nullopt}
                 : CharacterAction{Kind::SignOut, saved.account.id, std::nullopt};
  }
  const Rect remove{{left + 416, m - 14}, {left + 444, m + 14}};
  const ui::Response r = icon_button(area, remove, ui::with_salt(id, "remove"), kRemoveIcon,
                                     kRemoveHover, 14, !playing);
  area.ui().tooltip(r, "Remove this character from the launcher");
  if (r.clicked) action = CharacterAction{Kind::Remove, saved.account.id, std::nullopt};
  return action;
}

}  // namespace

CharacterAction row_click_action(const Saved& saved) {
  // Two different keys are needed here: the sign-in screen is opened with the e-mail, while the
  // selection goes by account id.
  if (saved.signed_out) return {Kind::SignIn, saved.account.email, saved.account.id};
  return {Kind::Select, saved.account.id, std::nullopt};
}

void apply_character_action(App& app, const FrameSnapshot& s, const CharacterAction& a) {
  // Choosing, signing out or removing a character is the next action after
  // a notice on the status line (it may be about the character that goes).
  if (a.kind == Kind::Select || a.kind == Kind::SignOut || a.kind == Kind::Remove) end_notice(app);
  switch (a.kind) {
    case Kind::Select:
      // Selecting is the one action that closes the list here.
      app.accounts.select(a.value);
      app.characters_open = false;
      return;
    case Kind::SignIn:
      // The selection is made before the sign-in screen opens, and only for a click on the row.
      if (a.select) app.accounts.select(*a.select);
      return open_sign_in(app, a.value);
    case Kind::SignOut:
      sign_out_at_service(app, s, a.value);
      return app.accounts.sign_out(a.value);
    case Kind::Remove:
      return remove_account(app, s, a.value);
    case Kind::OpenStore:
      return open_url(a.value);
  }
}

// A signed-out account shows the sign-in prompt even while its game runs; the running game then
// shows only in the `good` colour. After that come the running game, the signed-out state and
// finally the saved figures.
std::pair<std::string, Color> character_status(const Saved& saved, const RunningGame* game,
                                               std::chrono::steady_clock::time_point now) {
  constexpr std::string_view kSignedOut = "Signed out  \u00b7  click to sign in";
  if (game && saved.signed_out) return {std::string(kSignedOut), Palette::good};
  if (game) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - game->started);
    // Minutes are rounded down: 59 s gives "just started", 150 s gives 150 / 60 = "2 min".
    const std::string age = seconds >= kMinute ? fmt::format("{} min", seconds / kMinute)
                                               : std::string("just started");
    return {fmt::format("Playing on World {}  \u00b7  {}", game->world, age), Palette::good};
  }
  if (saved.signed_out) return {std::string(kSignedOut), Palette::bad};
  const Summary& a = saved.account;
  const std::string first =
      a.fresh ? std::string("New survivor")
              : fmt::format("Combat {}  \u00b7  Total {}", a.combat, a.total_level);
  // World 0 stands for none. Being online wins over the last world played, and both at 0 gives
  // "Not played yet".
  const std::string second = a.online_world != 0 ? fmt::format("Online on World {}", a.online_world)
                             : a.last_world != 0
                                 ? fmt::format("Last played on World {}", a.last_world)
                                 : std::string("Not played yet");
  return {first + dot_separated(second), Palette::subtle};
}

void character_list(App& app, ui::Area& root, const FrameSnapshot& s) {
  const std::vector<Saved>& saved = app.accounts.accounts;
  if (saved.empty()) {
    app.characters_open = false;
    return;
  }
  const Rect window = root.rect();
  const Rect chip = play_bar_layout(frame_regions(window).play_bar).account_chip;
  // At least 1 here, since the empty list has returned above. Two accounts make the panel 2 * 64 +
  // 106 = 234 high.
  const std::size_t n = std::min(saved.size(), kMaxRows);
  const Rect panel = panel_above_play_bar(window, window.left() + 20, kWidth,
                                          static_cast<float>(n) * kRowPitch + kChrome);
  ui::Area overlay = root.on_layer(ui::Layer::Overlay);
  paint_panel(overlay, panel, ui::make_id("character-list"), "CHARACTERS");

  std::vector<std::string> ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(saved[i].account.id);
  // Entries with the same account id get 0, 1 and so on, which keeps the ids of their rows and
  // controls apart.
  const std::vector<std::size_t> occurrence = key_occurrences(ids);
  // Holds its own copies of the strings, so it stays valid when the account it names is erased.
  std::optional<CharacterAction> action;
  for (std::size_t i = 0; i < n; ++i) {
    const Saved& entry = saved[i];
    const Rect row = Rect::from_size(
        {panel.left() + kRowInset, panel.top() + kRowsTop + kRowPitch * static_cast<float>(i)},
        {kWidth - 2 * kRowInset, kRowHeight});
    const ui::Id id = row_id("char-row", entry.account.id, occurrence[i]);
    RowState state;
    // An empty selection equals no id, so no row is then marked as current.
    state.current = app.accounts.selected == entry.account.id;
    const PanelRow r = panel_row(overlay, row, id, state.current, kBarInset);
    state.controls = state.current || r.hover > kShowControls;
    avatar_badge(overlay, entry.account.name, entry.signed_out,
                 {panel.left() + 38, row.center().y}, 19);
    auto raised = paint_row_text(app, overlay, row, id, entry, state, s);
    if (state.controls) {
      const bool playing = game_of(app, entry.account.id) != nullptr;
      // A pressed button replaces whatever the pill raised.
      if (auto pressed = row_buttons(overlay, row, id, entry, playing)) raised = pressed;
    }
    // The row's own click counts only if no control in it raised an action, so pressing SIGN OUT
    // does not also select the account.
    if (!raised && r.response.clicked) raised = row_click_action(entry);
    if (raised) action = std::move(raised);
  }

  const Rect add{{panel.left() + kRowInset, panel.bottom() - 48},
                 {panel.right() - kRowInset, panel.bottom() - 10}};
  if (action_button(overlay, add, ui::make_id("character-list-add"), "ADD AN ACCOUNT", 13.5f,
                    kUserIcon, ButtonStyle::Secondary, true)
          .clicked)
    open_sign_in(app, std::string());
  if (action) apply_character_action(app, s, *action);
  // A press on the account chip is not counted as outside, so it leaves the flag alone here.
  if (pressed_outside(root.ui(), panel, chip)) app.characters_open = false;
}

}  // namespace quell::gui
