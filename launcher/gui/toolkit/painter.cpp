/*
 * Turns paint calls into vertices and indices on the draw list channel of the painter's layer.
 * Shape calls apply the painter's opacity and return early when nothing would show, then open a
 * Scope, which selects the channel and keeps the clip and the atlas texture pushed until it is
 * destroyed. Rounded shapes clamp their radii before building an outline from them. Where vertices
 * are written by hand, PrimReserve comes first and the writes must match the reserved counts
 * exactly.
 */
#include "launcher/gui/toolkit/painter.hpp"

#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <numbers>
#include <vector>

namespace quell::gui::ui {

namespace {

ImVec2 im(Vec2 v) { return {v.x, v.y}; }

// Glyphs per vertex reservation: 4 vertices each, far below the 65,536 that
// 16-bit indices reach.
constexpr std::size_t GLYPHS_PER_BATCH = 4096;

// Half the shorter side is the limit, so neighbouring arcs cannot overlap: a radius of 50 on a 100
// by 20 rect becomes 10. Negative and non-finite radii become 0.
Corners clamp_radii(Rect r, Corners c) {
  const float limit = std::max(0.0f, std::min(r.width(), r.height()) * 0.5f);
  auto cl = [&](float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, limit); };
  return {cl(c.nw), cl(c.ne), cl(c.sw), cl(c.se)};
}

// Radius 12 gives ceil(7.2) + 2 = 10 segments; radius 0 gives the minimum of 3, and large radii
// stop at 24.
int arc_segments(float radius) { return std::clamp(static_cast<int>(std::ceil(radius * 0.6f)) + 2, 3, 24); }

// The outline of a rounded rect, clockwise from the top-left arc, with
// `segments` + 1 points per corner (repeated points where a radius is 0).
std::vector<ImVec2> rounded_outline(Rect r, Corners c, int segments) {
  std::vector<ImVec2> pts;
  pts.reserve(static_cast<std::size_t>(4 * (segments + 1)));
  struct Arc {
    Vec2 center;
    float radius;
    float start;
  };
  const float pi = std::numbers::pi_v<float>;
  // With y downwards, growing angles turn clockwise on screen: pi points left, 1.5 pi up, 0 right
  // and 0.5 pi down. Each arc ends on the side where the next begins, so the south-east arc must
  // precede the south-west one, unlike the field order of Corners.
  const Arc arcs[4] = {
      {{r.min.x + c.nw, r.min.y + c.nw}, c.nw, pi},
      {{r.max.x - c.ne, r.min.y + c.ne}, c.ne, 1.5f * pi},
      {{r.max.x - c.se, r.max.y - c.se}, c.se, 0},
      {{r.min.x + c.sw, r.max.y - c.sw}, c.sw, 0.5f * pi},
  };
  for (const Arc& a : arcs) {
    for (int i = 0; i <= segments; ++i) {
      const float t = a.start + 0.5f * pi * static_cast<float>(i) / static_cast<float>(segments);
      pts.push_back({a.center.x + std::cos(t) * a.radius, a.center.y + std::sin(t) * a.radius});
    }
  }
  return pts;
}

// The largest radius sets the count for all four corners, since rounded_outline takes a single
// count.
int segments_for(Corners c) { return arc_segments(std::max({c.nw, c.ne, c.sw, c.se})); }

// Whether the rect `inner` lies inside the rounded rect `outer` (corner
// radii `radii`), at least a pixel within its edge, where the edge's
// anti-aliased fringe would let what is below show through. At a rounded
// corner, a corner of `inner` that reaches past the arc's centre on both
// axes must lie within the arc.
bool lies_under(Rect inner, Rect outer, Corners radii) {
  constexpr float MARGIN = 1;
  const Rect within = outer.shrink(MARGIN);
  if (inner.min.x < within.min.x || inner.min.y < within.min.y || inner.max.x > within.max.x ||
      inner.max.y > within.max.y)
    return false;
  struct Corner {
    float radius;
    Vec2 arc_centre, inner_corner;
  };
  const Corner corners[4] = {
      {radii.nw, {outer.min.x + radii.nw, outer.min.y + radii.nw}, inner.min},
      {radii.ne, {outer.max.x - radii.ne, outer.min.y + radii.ne}, {inner.max.x, inner.min.y}},
      {radii.sw, {outer.min.x + radii.sw, outer.max.y - radii.sw}, {inner.min.x, inner.max.y}},
      {radii.se, {outer.max.x - radii.se, outer.max.y - radii.se}, inner.max},
  };
  for (const Corner& c : corners) {
    const Vec2 d = c.inner_corner - c.arc_centre;
    // Only the part of `inner` beyond the arc's centre on both axes can
    // leave the rounded corner.
    const bool beyond = (c.inner_corner.x < c.arc_centre.x) == (c.arc_centre.x < outer.center().x) &&
                        (c.inner_corner.y < c.arc_centre.y) == (c.arc_centre.y < outer.center().y);
    // For an outer rect from (0, 0) with radius 20, the arc's centre is (20, 20). An inner corner
    // at (10, 10) is 14.1 away, within the allowed 19; one at (5, 5) is 21.2 away and fails.
    if (c.radius > 0 && beyond && std::hypot(d.x, d.y) > c.radius - MARGIN) return false;
  }
  return true;
}

// Colour of a vertex: a transparent one borrows its neighbour's hue.
ImU32 vertex_color(Color c, Color neighbour) { return to_straight(c, neighbour); }

}  // namespace

// Pairs the pushes on the draw list with their pops, so an early return cannot leave the stacks
// unbalanced. An empty clip leaves `list` null and pushes nothing, hence callers must test the
// scope before drawing.
struct Painter::Scope {
  ImDrawList* list = nullptr;
  explicit Scope(const Painter& p) {
    if (p.clip_.empty()) return;
    list = p.canvas_->select(p.layer_);
    // The false keeps the list from intersecting this with its own current clip; with_clip has
    // already done the nesting in `clip_`.
    list->PushClipRect(im(p.clip_.min), im(p.clip_.max), false);
    // Plain shapes sample the atlas's white pixel and text samples its glyphs, so both need this
    // texture bound.
    list->PushTextureID(ImGui::GetIO().Fonts->TexID);
  }
  ~Scope() {
    if (!list) return;
    list->PopTextureID();
    list->PopClipRect();
  }
  explicit operator bool() const { return list != nullptr; }
};

Painter::Painter(Canvas& canvas, Layer layer, Rect clip, float opacity)
    : canvas_(&canvas), layer_(layer), clip_(clip), opacity_(std::clamp(opacity, 0.0f, 1.0f)) {}

Painter Painter::with_clip(Rect clip) const {
  Painter p = *this;
  p.clip_ = clip_.intersect(clip);
  return p;
}

Painter Painter::with_opacity(float factor) const {
  Painter p = *this;
  // std::clamp would let a NaN through, so a NaN factor is made 0 first. The product is what gets
  // clamped: a factor of 2 raises an opacity of 0.5 to 1.
  p.opacity_ = std::clamp(opacity_ * (std::isnan(factor) ? 0.0f : factor), 0.0f, 1.0f);
  return p;
}

Painter Painter::on_layer(Layer layer) const {
  Painter p = *this;
  p.layer_ = layer;
  return p;
}

void Painter::rect_filled(Rect rect, Corners radii, Color color) const {
  color = faded(color);
  if (color.a == 0 || rect.empty()) return;
  Scope s(*this);
  if (!s) return;
  const Corners c = clamp_radii(rect, radii);
  if (c.square()) {
    s.list->AddRectFilled(im(rect.min), im(rect.max), to_straight(color));
    return;
  }
  // A corner of radius 0 repeats its point; repeated points give the
  // anti-aliased fringe zero-length edges that streak across the fill.
  for (const ImVec2& p : rounded_outline(rect, c, segments_for(c))) s.list->PathLineToMergeDuplicate(p);
  s.list->PathFillConvex(to_straight(color));
}

void Painter::rect_stroke(Rect rect, Corners radii, float width, Color color) const {
  color = faded(color);
  if (color.a == 0 || rect.empty() || !(width > 0)) return;
  Scope s(*this);
  if (!s) return;
  // The polyline is centred on its path, so the path moves inwards by half the width: a stroke of
  // 2 on a rect from 0 to 100 runs along 1 and 99. The cap keeps a very wide stroke from turning
  // `mid` inside out.
  const float half = std::min(width * 0.5f, std::min(rect.width(), rect.height()) * 0.5f);
  const Rect mid = rect.shrink(half);
  Corners c = clamp_radii(rect, radii);
  // The path's radius shrinks with it so that the stroke's outer edge keeps the asked radius: 12
  // with a width of 2 gives a path of 11.
  c = {std::max(0.0f, c.nw - half), std::max(0.0f, c.ne - half), std::max(0.0f, c.sw - half),
       std::max(0.0f, c.se - half)};
  const std::vector<ImVec2> pts = rounded_outline(mid, c, segments_for(c));
  s.list->AddPolyline(pts.data(), static_cast<int>(pts.size()), to_straight(color), ImDrawFlags_Closed, width);
}

// A blurred shadow is two outlines: a solid inner one, filled as a fan, and a transparent outer
// one, joined to it by a ring of quads across which the renderer interpolates the fade.
void Painter::shadow(Rect rect, Corners radii, const Shadow& shadow) const {
  const Color color = faded(shadow.color);
  const Rect r = rect.translate(shadow.offset).expand(shadow.spread);
  if (color.a == 0 || r.empty()) return;
  const float blur = std::max(0.0f, shadow.blur);
  if (blur <= 0) {
    with_opacity(1.0f).rect_filled(r, radii, color);
    return;
  }
  Scope s(*this);
  if (!s) return;
  const Corners c = clamp_radii(r, radii);
  // A blur of 40 on a 200 by 100 rect moves the inner outline in by 20 and the outer one out by
  // 20. On a rect only 30 tall the inset stops at 15, where the inner outline has no height left.
  const float inset = std::min(blur * 0.5f, std::min(r.width(), r.height()) * 0.5f);
  auto grown = [&](float d) {
    return Corners{std::max(0.0f, c.nw + d), std::max(0.0f, c.ne + d), std::max(0.0f, c.sw + d), std::max(0.0f, c.se + d)};
  };
  const Corners outer_c = grown(blur * 0.5f);
  // Both outlines use this count, so point i of one faces point i of the other; the ring below
  // depends on it.
  const int seg = segments_for(outer_c);
  const std::vector<ImVec2> inner = rounded_outline(r.shrink(inset), grown(-inset), seg);
  const std::vector<ImVec2> outer = rounded_outline(r.expand(blur * 0.5f), outer_c, seg);

  const int n = static_cast<int>(inner.size());
  // lies_under gets the inner outline's bounding rect, square corners included, so it may keep a
  // middle that was in fact hidden.
  const bool middle = !(shadow.cast_by_opaque && lies_under(r.shrink(inset), rect, clamp_radii(rect, radii)));
  const ImU32 solid = to_straight(color);
  // Keeps the shadow's hue at zero alpha, so the fade changes only in opacity and not in colour.
  const ImU32 clear = to_straight(TRANSPARENT, color);
  const ImVec2 uv = ImGui::GetIO().Fonts->TexUvWhitePixel;
  ImDrawList* dl = s.list;
  // A fan over n points has n - 2 triangles and the ring has n quads of 6 indices. With 24
  // segments n is 100: 200 vertices and 294 + 600 indices, or 600 without the middle.
  dl->PrimReserve((middle ? (n - 2) * 3 : 0) + n * 6, n * 2);
  // Read after PrimReserve, which may start a new vertex range and reset the current index.
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (int i = 0; i < n; ++i) dl->PrimWriteVtx(inner[static_cast<std::size_t>(i)], uv, solid);
  for (int i = 0; i < n; ++i) dl->PrimWriteVtx(outer[static_cast<std::size_t>(i)], uv, clear);
  for (int i = 2; middle && i < n; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i - 1));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  }
  for (int i = 0; i < n; ++i) {
    // The modulo joins the last point back to the first and closes the ring.
    const auto a = static_cast<ImDrawIdx>(base + i), b = static_cast<ImDrawIdx>(base + (i + 1) % n);
    const auto oa = static_cast<ImDrawIdx>(a + n), ob = static_cast<ImDrawIdx>(b + n);
    for (ImDrawIdx idx : {a, b, ob, a, ob, oa}) dl->PrimWriteIdx(idx);
  }
}

void Painter::hgradient(Rect rect, Color left, Color right) const {
  mesh({rect.min, Vec2{rect.max.x, rect.min.y}, rect.max, Vec2{rect.min.x, rect.max.y}}, {left, right, right, left});
}

void Painter::vgradient(Rect rect, Color top, Color bottom) const {
  mesh({rect.min, Vec2{rect.max.x, rect.min.y}, rect.max, Vec2{rect.min.x, rect.max.y}}, {top, top, bottom, bottom});
}

void Painter::mesh(const std::array<Vec2, 4>& points, const std::array<Color, 4>& colors) const {
  std::array<Color, 4> c;
  for (std::size_t i = 0; i < 4; ++i) c[i] = faded(colors[i]);
  if (c[0].a == 0 && c[1].a == 0 && c[2].a == 0 && c[3].a == 0) return;
  Scope s(*this);
  if (!s) return;
  ImDrawList* dl = s.list;
  const ImVec2 uv = ImGui::GetIO().Fonts->TexUvWhitePixel;
  dl->PrimReserve(6, 4);
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  // If only corner 0 is visible, corner 3 takes its hue as the next, corner 1 as the previous and
  // corner 2 as the opposite.
  for (std::size_t i = 0; i < 4; ++i) {
    // A transparent corner takes the hue of the next, else previous, else
    // opposite corner that has one.
    Color hint = c[(i + 1) % 4].a ? c[(i + 1) % 4] : c[(i + 3) % 4].a ? c[(i + 3) % 4] : c[(i + 2) % 4];
    dl->PrimWriteVtx(im(points[i]), uv, vertex_color(c[i], hint));
  }
  for (int idx : {0, 1, 2, 0, 2, 3}) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + idx));
}

void Painter::circle_filled(Vec2 center, float radius, Color color) const {
  color = faded(color);
  if (color.a == 0 || !(radius > 0)) return;
  Scope s(*this);
  // Zero segments lets Dear ImGui pick the count from the radius.
  if (s) s.list->AddCircleFilled(im(center), radius, to_straight(color), 0);
}

void Painter::circle_stroke(Vec2 center, float radius, float width, Color color) const {
  color = faded(color);
  if (color.a == 0 || !(radius > 0) || !(width > 0)) return;
  Scope s(*this);
  if (s) s.list->AddCircle(im(center), radius, to_straight(color), 0, width);
}

void Painter::line(Vec2 a, Vec2 b, float width, Color color) const {
  const Vec2 pts[2] = {a, b};
  polyline(pts, width, color);
}

void Painter::polyline(std::span<const Vec2> points, float width, Color color) const {
  color = faded(color);
  if (color.a == 0 || points.size() < 2 || !(width > 0)) return;
  Scope s(*this);
  if (!s) return;
  std::vector<ImVec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) pts.push_back(im(p));
  s.list->AddPolyline(pts.data(), static_cast<int>(pts.size()), to_straight(color), ImDrawFlags_None, width);
}

void Painter::image(const Texture& texture, Rect rect, Rect uv, Color tint) const {
  tint = faded(tint);
  if (!texture || tint.a == 0 || rect.empty()) return;
  Scope s(*this);
  if (!s) return;
  s.list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.handle)), im(rect.min),
                   im(rect.max), im(uv.min), im(uv.max), to_straight(tint));
}

void Painter::image_rounded(const Texture& texture, Rect rect, Corners radii, Rect uv, Color tint) const {
  const Corners c = clamp_radii(rect, radii);
  // Handed over before the tint is faded, because image() applies the opacity itself.
  if (c.square()) {
    image(texture, rect, uv, tint);
    return;
  }
  tint = faded(tint);
  if (!texture || tint.a == 0 || rect.empty()) return;
  Scope s(*this);
  if (!s) return;
  ImDrawFlags corners = ImDrawFlags_RoundCornersNone;
  if (c.nw > 0) corners |= ImDrawFlags_RoundCornersTopLeft;
  if (c.ne > 0) corners |= ImDrawFlags_RoundCornersTopRight;
  if (c.sw > 0) corners |= ImDrawFlags_RoundCornersBottomLeft;
  if (c.se > 0) corners |= ImDrawFlags_RoundCornersBottomRight;
  // One radius serves all flagged corners: north-west 12 and south-west 8 are both drawn at 12.
  s.list->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.handle)),
                          im(rect.min), im(rect.max), im(uv.min), im(uv.max), to_straight(tint),
                          std::max({c.nw, c.ne, c.sw, c.se}), corners);
}

void Painter::text(Vec2 pos, const TextLayout& layout, std::optional<Color> color) const {
  if (layout.glyphs.empty()) return;
  Scope s(*this);
  if (!s) return;
  std::vector<ImU32> cols;
  // One entry per section, converted ahead of the glyph loop; a given `color` replaces them all.
  for (Color c : layout.colors) cols.push_back(to_straight(faded(color.value_or(c))));
  ImDrawList* dl = s.list;
  // Vertex indices are 16-bit: a draw list starts a new vertex range only
  // between reservations, so a long text is reserved in batches that each
  // fit in one range.
  const std::span<const LaidGlyph> glyphs = layout.glyphs;
  // A text of 10,000 glyphs goes out as 4096, 4096 and 1808; a full batch has 16,384 vertices.
  for (std::size_t begin = 0; begin < glyphs.size(); begin += GLYPHS_PER_BATCH) {
    const auto batch = glyphs.subspan(begin, std::min(GLYPHS_PER_BATCH, glyphs.size() - begin));
    const int n = static_cast<int>(batch.size());
    dl->PrimReserve(n * 6, n * 4);
    for (const LaidGlyph& g : batch) {
      // A glyph whose section has no colour is written fully transparent rather than skipped,
      // since its vertices are already reserved.
      dl->PrimRectUV(im(g.rect.min + pos), im(g.rect.max + pos), im(g.uv0), im(g.uv1),
                     g.section < cols.size() ? cols[g.section] : 0);
    }
  }
}

}  // namespace quell::gui::ui
