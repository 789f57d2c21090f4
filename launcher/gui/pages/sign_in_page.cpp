// The sign-in and create-account screen: a full-bleed picture with the
// welcome text on the left and the form's card on the right (alone and
// centred on a narrow page).
#include <algorithm>
#include <array>
#include <cmath>

#include "launcher/gui/app.hpp"
#include "launcher/gui/chrome/buttons.hpp"
#include "launcher/gui/chrome/paint_helpers.hpp"
#include "launcher/gui/pages/page_bodies.hpp"
#include "launcher/gui/pages/sign_in_fields.hpp"
#include "launcher/gui/pages/sign_in_submit.hpp"
#include "launcher/gui/work/images.hpp"
#include "launcher/paths.hpp"

namespace quell::gui {
namespace {

using namespace std::chrono_literals;

// Background picture and its darkening.
constexpr float kCoverZoom = 1.04f;
constexpr float kCoverAlignX = 0.5f;
constexpr float kCoverAlignY = 0.42f;
// Stops are fractions of the page's width, and each colour belongs to the stop at the same index,
// so the two arrays change together. On a page 1000 wide the strips run 0 to 450, 450 to 620 and
// 620 to 1000, darkest at the right edge where a wide page has its card.
constexpr std::array<float, 4> kAcrossStops = {0, 0.45f, 0.62f, 1.0f};
constexpr std::array<Color, 4> kAcrossShade = {
    Color{7, 6, 6, 140}, Color{3, 3, 3, 64}, Color{8, 8, 7, 179}, Color{11, 10, 10, 242}};
// Fractions of the page's height. The shade clears to nothing a quarter of the way down and ends
// opaque at the bottom edge.
constexpr std::array<float, 4> kDownStops = {0, 0.25f, 0.8f, 1.0f};
constexpr std::array<Color, 4> kDownShade = {Color{4, 3, 3, 77}, ui::TRANSPARENT,
                                             Color{2, 2, 2, 51}, Color{12, 11, 10, 255}};

// The card.
constexpr float kCardWidth = 400;
constexpr float kSignInHeight = 430;
constexpr float kCreateHeight = 560;
constexpr float kCardMinTop = 16;
constexpr float kCardRightInset = 56;
// From this width on the card moves to the right and the welcome text is drawn. sign_in_card and
// sign_in_page both test it with >=, and they must agree or the text would run under a centred
// card.
constexpr float kWidePage = 900;
constexpr float kCardRadius = 12;
constexpr Color kCardFill{21, 19, 17, 247};
constexpr float kBandHeight = 3;
constexpr float kContentInset = 30;

// The welcome text on a wide page.
constexpr float kWelcomeLeft = 48;
constexpr float kPillRise = 90;
constexpr float kTitleRise = 58;
constexpr float kTitleSize = 64;
constexpr float kTitleSpacing = 1.5f;
constexpr float kTitleMaxWrap = 520;
// Taken off the space left of the card before the text wraps: 48 is the left margin kWelcomeLeft,
// and the other 48 stays free between text and card.
constexpr float kTitleGap = 96;
constexpr Vec2 kTitleShadowOffset{2, 3};
constexpr Color kTitleShadow{0, 0, 0, 150};
constexpr float kWelcomeSize = 16;
constexpr float kWelcomeGap = 8;
constexpr std::string_view kPillText = "ONE ACCOUNT  \u00b7  EVERY WORLD";
constexpr std::string_view kTitle = "WAKE UP IN BRACKWATER";
constexpr std::string_view kWelcome =
    "Sign in once and the launcher remembers your character. Pick a world and press Play to go "
    "straight into the game, with no second login.";

// The card's contents, from its top.
constexpr float kHeaderTop = 26;
constexpr float kHeaderSize = 36;
constexpr float kHeaderSpacing = 1.5f;
constexpr Vec2 kCloseInset{44, 16};
constexpr float kCloseSide = 30;
constexpr float kCloseIconSize = 16;
constexpr Color kCloseHover = rgb(52, 46, 40);
constexpr float kSubtitleTop = 70;
constexpr float kSubtitleSize = 14;
constexpr float kFieldsGap = 16;
constexpr Vec2 kToggleSize{54, 18};
constexpr float kToggleRise = 3;
constexpr Vec2 kToggleTextOffset{6, 2};
constexpr float kToggleTextSize = 12.5f;
constexpr float kToggleSpacing = 1.2f;
constexpr float kErrorIconSize = 15;
constexpr Vec2 kErrorIconCentre{8, 9};
constexpr float kErrorIndent = 22;
constexpr float kErrorSize = 13.5f;
constexpr Color kErrorText = rgb(240, 120, 100);
constexpr float kErrorMinHeight = 18;
constexpr float kErrorGap = 8;
constexpr float kNoErrorGap = 4;
constexpr float kButtonHeight = 48;
constexpr float kButtonTextSize = 17;
// Counted from the button's top, so the links start 64 - 48 = 16 points below its lower edge.
constexpr float kLinksBelowButton = 64;
constexpr float kPromptSize = 13.5f;
// The least distance from the content's left edge to the link after the prompt; links_row moves
// the link further right when the prompt is wider.
constexpr float kCreateLinkOffset = 108;
constexpr float kSignInLinkOffset = 164;
constexpr float kLinkAfterPrompt = 4;
constexpr float kFooterBelowLinks = 30;
constexpr float kFooterAboveBottom = 46;
constexpr float kFooterSize = 12;

// The spinner on the busy submit button: an open arc of 25 points on a
// circle of 8 that turns at 6 radians a second. Drawn in hot so that it
// shows on the disabled button's dark face.
constexpr int kSpinnerPoints = 25;
constexpr float kSpinnerRadius = 8;
constexpr float kSpinnerLeft = 22;
constexpr float kSpinnerTurn = 6;
// 25 points have 24 steps between them, so the arc spans 24 * 11/60 = 4.4 radians, about 252
// degrees, and the rest of the circle stays open.
constexpr float kSpinnerStep = 11.0f / 60.0f;
constexpr float kSpinnerWidth = 2;
constexpr Color kSpinnerColor = Palette::hot;
// At 6 radians a second, 30 ms turns the arc by 0.18 radians, about 10 degrees a repaint.
constexpr auto kSpinnerRepaint = 30ms;

constexpr char32_t kCloseIcon = Icons::close;
constexpr char32_t kAlertIcon = Icons::alert;
constexpr char32_t kSubmitIcon = Icons::arrow_right;

constexpr std::string_view kEmailHint = "you@example.com";
constexpr std::string_view kNameHint = "1-12 letters, numbers, spaces";
constexpr std::string_view kPasswordHint = "At least 6 characters";

// Null when the snapshot holds no manifest, so callers test it first. The pointer is borrowed from
// the snapshot.
const Manifest* manifest_of(const FrameSnapshot& s) {
  return s.manifest.get();
}

// Three gradients through four stops, across or down the rect.
void shade(const ui::Area& area, Rect page, bool across, const std::array<float, 4>& stops,
           const std::array<Color, 4>& colors) {
  // Stops i and i + 1 bound one strip, so the loop ends one short of the last stop. Neighbouring
  // strips share an edge and the colour on it, which hides the seam.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    if (across) {
      const float a = page.left() + page.width() * stops[i];
      const float b = page.left() + page.width() * stops[i + 1];
      paint_hgradient(area, {{a, page.top()}, {b, page.bottom()}}, colors[i], colors[i + 1]);
    } else {
      const float a = page.top() + page.height() * stops[i];
      const float b = page.top() + page.height() * stops[i + 1];
      paint_vgradient(area, {{page.left(), a}, {page.right(), b}}, colors[i], colors[i + 1]);
    }
  }
}

// The welcome text; the bottom of what it drew.
float welcome(const ui::Area& area, Rect page, Rect card) {
  const float left = page.left() + kWelcomeLeft;
  const float middle = page.center().y;
  pill(area, kPillText, Palette::accent, true, left, middle - kPillRise);
  // With the page's left edge at 0 and a width of 900, the card starts at 444 and the text wraps
  // at 444 - 96 = 348; the cap of 520 is reached at a width of 1072. The floor of 10 keeps the
  // wrap width positive.
  const float wrap = std::max(std::min(kTitleMaxWrap, card.left() - page.left() - kTitleGap), 10.0f);
  const float top = middle - kTitleRise;
  // The shadow goes first so that the title covers it, and uses the same wrap and spacing so that
  // both break their lines at the same places.
  paint_text(area, kTitle, display(kTitleSize), kTitleShadow, 2, left + kTitleShadowOffset.x,
             top + kTitleShadowOffset.y, wrap, kTitleSpacing);
  const Vec2 title =
      paint_text(area, kTitle, display(kTitleSize), Palette::text, 2, left, top, wrap, kTitleSpacing);
  // The title takes one or two rows depending on the wrap, so the paragraph hangs from its
  // measured height.
  const float text_top = top + title.y + kWelcomeGap;
  return text_top +
         paint_text(area, kWelcome, body(kWelcomeSize), Palette::muted, 4, left, text_top, wrap, 0)
             .y;
}

void card_face(const ui::Area& area, Rect card) {
  const ui::Painter p = area.painter();
  const float radius = std::min(kCardRadius, std::min(card.width(), card.height()) / 2);
  p.shadow(card, Corners::same(radius), {{0, 12}, 40, 0, Color{0, 0, 0, 170}});
  p.rect_filled(card, Corners::same(radius), kCardFill);
  p.rect_stroke(card, Corners::same(radius), 1, Palette::edge);
  const float middle = card.center().x;
  // Two mirrored gradients make one band, brightest in the middle. It fades out towards both
  // sides, so its square ends do not show at the card's rounded corners.
  paint_hgradient(area, {card.min, {middle, card.top() + kBandHeight}}, ui::TRANSPARENT,
                  Palette::accent);
  paint_hgradient(area, {{middle, card.top()}, {card.right(), card.top() + kBandHeight}},
                  Palette::accent, ui::TRANSPARENT);
}

// The close (sign-in mode, with saved accounts) or back (create mode) button.
void close_button(App& app, ui::Area& area, Rect card) {
  SignInForm& form = app.sign_in;
  // In sign-in mode without saved accounts there is no button, so the form cannot be closed from
  // here. Create mode keeps it as the way back.
  if (app.accounts.accounts.empty() && !form.create) return;
  const Rect rect = Rect::from_size({card.right() - kCloseInset.x, card.top() + kCloseInset.y},
                                    {kCloseSide, kCloseSide});
  const ui::Response r = icon_button(area, rect, ui::make_id("signin-close"), kCloseIcon,
                                     kCloseHover, kCloseIconSize, !form.busy);
  area.ui().tooltip(r, form.create ? "Back to sign in" : "Close");
  // Busy is tested here as well as in the button's enabled flag, so the form neither changes mode
  // nor closes while a sign-in is running.
  if (!r.clicked || form.busy) return;
  if (form.create) {
    form.create = false;
    // The message was about the mode being left. The typed texts stay in the form and are there
    // again on return.
    form.error.reset();
  } else {
    form.open = false;
  }
}

// Sits at the right end of the password label's line, whose top signin_field reports through
// SignInFields. The caption is painted before the click is handled, so it changes in the next
// frame.
void show_toggle(ui::Area& area, SignInForm& form, float right, float label_top) {
  const Rect rect = Rect::from_size({right - kToggleSize.x, label_top - kToggleRise}, kToggleSize);
  const ui::Response r = area.interact(rect, ui::make_id("signin-show"), ui::Sense::Click);
  if (r.hovered) area.ui().set_cursor(ui::Cursor::PointingHand);
  paint_text(area, form.show_password ? "HIDE" : "SHOW", cond(kToggleTextSize),
             r.hovered ? Palette::hot : Palette::muted, 1, rect.left() + kToggleTextOffset.x,
             rect.top() + kToggleTextOffset.y, kNoWrap, kToggleSpacing);
  if (r.clicked) form.show_password = !form.show_password;
}

// The error line at `y`; the height it takes.
float error_line(const ui::Area& area, const std::optional<std::string>& error, float left,
                 float width, float y) {
  // A small gap remains without an error. With one the line takes at least 18 + 8 = 26 points, so
  // the button below moves down by 22 or more.
  if (!error) return kNoErrorGap;
  paint_layout_centered(
      area, layout_run(area, glyph_text(kAlertIcon), icons(kErrorIconSize), Palette::bad, 0, kNoWrap, 1),
      {left + kErrorIconCentre.x, y + kErrorIconCentre.y});
  const Vec2 size = paint_text(area, *error, strong(kErrorSize), kErrorText, 2, left + kErrorIndent,
                               y, width - kErrorIndent, 0);
  // The minimum leaves room for the icon when the text's single row is lower than 18; a message
  // measuring 34 takes 42.
  return std::max(size.y, kErrorMinHeight) + kErrorGap;
}

// The angle comes from the clock alone, so no state is kept between frames and a late frame does
// not slow the turning.
void spinner(const ui::Area& area, Vec2 centre, double now) {
  std::array<Vec2, kSpinnerPoints> points;
  for (int k = 0; k < kSpinnerPoints; ++k) {
    const float angle = static_cast<float>(now) * kSpinnerTurn + static_cast<float>(k) * kSpinnerStep;
    points[static_cast<std::size_t>(k)] = {centre.x + kSpinnerRadius * std::cos(angle),
                                           centre.y + kSpinnerRadius * std::sin(angle)};
  }
  area.painter().polyline(points, kSpinnerWidth, kSpinnerColor);
}

// The submit button at `y`; whether it was clicked.
bool submit_button(ui::Area& area, const SignInForm& form, float left, float width, float y) {
  const Rect rect = Rect::from_size({left, y}, {width, kButtonHeight});
  std::string_view label = form.create ? "CREATE ACCOUNT" : "SIGN IN";
  std::optional<char32_t> icon = kSubmitIcon;
  if (form.busy) {
    label = form.create ? "CREATING ACCOUNT..." : "SIGNING IN...";
    // The arrow gives way to the spinner drawn over the button below.
    icon.reset();
  }
  const ui::Response r = action_button(area, rect, ui::make_id("signin-submit"), label,
                                       kButtonTextSize, icon, ButtonStyle::Primary, !form.busy);
  if (form.busy) {
    spinner(area, {left + kSpinnerLeft, rect.center().y}, area.ui().time());
    // Without this request the spinner would stand still until something else caused a repaint.
    area.ui().request_repaint_after(kSpinnerRepaint);
  }
  return r.clicked && !form.busy;
}

// The prompt and its links at `y`.
void links_row(ui::Area& area, SignInForm& form, const FrameSnapshot& snapshot, float left,
               float width, float y) {
  const std::string_view prompt = form.create ? "Already have an account?" : "New to Brackwater?";
  const Vec2 said = paint_text(area, prompt, body(kPromptSize), Palette::subtle, 1, left, y, width, 0);
  const float offset = form.create ? kSignInLinkOffset : kCreateLinkOffset;
  // A prompt 90 points wide leaves the link at the fixed offset of 108; one 120 wide pushes it to
  // 124, so the two never overlap.
  const float link_left = std::max(left + offset, left + said.x + kLinkAfterPrompt);
  if (form.create) {
    // Both modes use the id "signin-toggle". The return below keeps the second link from being
    // made with it in the same frame.
    if (signin_link(area, form.busy, "Sign in", "signin-toggle", {link_left, y}, Palette::accent)) {
      form.create = false;
      form.error.reset();
    }
    return;
  }
  if (signin_link(area, form.busy, "Create an account", "signin-toggle", {link_left, y},
                  Palette::accent)) {
    form.create = true;
    form.error.reset();
    // sign_in_page has already handled the focus flag by the time it draws this row, so the first
    // empty field of the new mode gets the focus in the next frame.
    form.focus = true;
  }
  const std::string_view forgot = "Forgot password?";
  // The link is aligned to the right edge, which needs its width before it is drawn.
  const float forgot_left = left + width - signin_link_width(area, forgot);
  if (signin_link(area, form.busy, forgot, "signin-forgot", {forgot_left, y}, Palette::muted))
    open_url(forgot_address(manifest_of(snapshot)));
}

// The fields of the form's mode from `y`; `y` ends below the last one.
void form_fields(SignInFields& fields, float& y) {
  signin_field(fields, y, "EMAIL", FieldKind::Email, kEmailHint);
  if (fields.form.create) signin_field(fields, y, "DISPLAY NAME", FieldKind::Name, kNameHint);
  // The hint states the length rule, which check_sign_in applies in create mode only; signing in
  // just needs some password.
  signin_field(fields, y, "PASSWORD", FieldKind::Password,
               fields.form.create ? kPasswordHint : std::string_view{});
  if (fields.form.create) signin_field(fields, y, "PASSWORD AGAIN", FieldKind::PasswordAgain, {});
}

}  // namespace

// Paints only, and fills the whole page, so it has to come before sign_in_page or it would cover
// the card. The picture goes down first, or a placeholder while it is not ready, and the two
// shades darken whichever was painted.
void sign_in_backdrop(App& app, const ui::Area& area, ui::Rect page,
                      const FrameSnapshot& snapshot) {
  const Manifest* manifest = manifest_of(snapshot);
  std::optional<std::string> image;
  // Without a manifest or a hero entry the image stays unset, and image_or_fallback is left with
  // the name "hero" alone.
  if (manifest && manifest->hero) image = manifest->hero->image;
  const ImageSlot slot = image_or_fallback(app.images, image, "hero");
  const auto clock = static_cast<float>(area.ui().time());
  if (slot.state == ImageSlot::State::Ready)
    paint_cover(area, page, slot.texture, kCoverZoom, kCoverAlignX, kCoverAlignY);
  else
    paint_placeholder(area, page, slot.state == ImageSlot::State::Loading, clock);
  shade(area, page, true, kAcrossStops, kAcrossShade);
  shade(area, page, false, kDownStops, kDownShade);
}

// The size depends on the mode alone. With its origin at 0, a page of 900 by 700 puts the sign-in
// card at left 444, top 135, and the create card at top 70. On a page 500 high the create card
// would start at -30, so it is held at 16 and runs past the bottom, where the page scrolls.
Rect sign_in_card(Rect page, bool create) {
  const float height = create ? kCreateHeight : kSignInHeight;
  const float top = std::max(page.center().y - height / 2, page.top() + kCardMinTop);
  const float left = page.width() >= kWidePage ? page.right() - kCardRightInset - kCardWidth
                                               : page.center().x - kCardWidth / 2;
  return Rect::from_size({left, top}, {kCardWidth, height});
}

// Lays the card out from top to bottom: each part is placed by the measured height of the one
// before, carried in `y`, so a longer subtitle or an error pushes the rest down. Fields and
// buttons may change the form while it is drawn, and the submit runs last.
void sign_in_page(App& app, ui::Area& area, ui::Rect page, const FrameSnapshot& snapshot) {
  SignInForm& form = app.sign_in;
  // Laid out on the page as the scroll area has moved it.
  const Rect screen = Rect::from_size(area.cursor(), page.size());
  const Rect card = sign_in_card(screen, form.create);
  float bottom = card.bottom();
  // welcome both draws the text and reports its lower edge, which can lie below the card when the
  // title and paragraph wrap into more rows.
  if (screen.width() >= kWidePage) bottom = std::max(bottom, welcome(area, screen, card));
  card_face(area, card);

  const float left = card.left() + kContentInset;
  const float width = card.width() - 2 * kContentInset;
  paint_text(area, form.create ? "CREATE ACCOUNT" : "SIGN IN", display(kHeaderSize), Palette::text,
             1, left, card.top() + kHeaderTop, width, kHeaderSpacing);
  close_button(app, area, card);
  const std::string_view subtitle =
      form.create
          ? "One account for every world. Your display name is how other survivors see you."
          : "Use your Quellmoor account. New here? Create one below.";
  float y = card.top() + kSubtitleTop;
  y += paint_text(area, subtitle, body(kSubtitleSize), Palette::subtle, 2, left, y, width, 0).y +
       kFieldsGap;

  // The last three values start out unset and are filled while the fields are drawn: whether a
  // field asked for a submit, where the password label is, and which field is the first empty one.
  // They are read only after form_fields.
  SignInFields fields{area, left, width, form, false, std::nullopt, std::nullopt};
  form_fields(fields, y);
  if (fields.password_label) show_toggle(area, form, left + width, *fields.password_label);
  if (form.focus) {
    // Cleared even when no field is empty; otherwise the request would linger and take the focus
    // later, when the user empties a field.
    form.focus = false;
    if (fields.first_empty) area.ui().request_focus(*fields.first_empty);
  }

  y += error_line(area, form.error, left, width, y);
  const float button_top = y;
  // The click is only remembered here, so the links and the footer are still drawn from the form
  // as it was before the submit.
  const bool clicked = submit_button(area, form, left, width, button_top);
  const float links = button_top + kLinksBelowButton;
  links_row(area, form, snapshot, left, width, links);
  // The footer sits 46 points above the card's bottom unless the links come too close. With the
  // bottom at 565 it starts at 519 for links at 480, but at 530 for links at 500.
  const float footer = std::max(links + kFooterBelowLinks, card.bottom() - kFooterAboveBottom);
  bottom = std::max(bottom, footer + paint_text(area, sign_in_footer(app), body(kFooterSize),
                                                Palette::dim, 2, left, footer, width, 0)
                                         .y);
  // What the scroll area measures: everything drawn and the same margin
  // below it as the card keeps above.
  area.allocate({screen.width(), bottom + kCardMinTop - screen.top()});

  // A submit from a field does not pass through the button, so busy is tested for it here;
  // `clicked` is already false while busy.
  if (clicked || (fields.submit && !form.busy)) submit_sign_in(app, snapshot);
}

}  // namespace quell::gui
