#include "launcher/gui/chrome/paint_helpers.hpp"

#include <algorithm>
#include <cmath>

namespace quell::gui {
namespace {

constexpr float kStripeGap = 22;
constexpr float kStripeSpeed = 30;

// Origin and span of one axis of a cover fit.
std::pair<float, float> cover_axis(float span, float align) {
  const float origin = std::clamp(align * (1 - span), 0.0f, 1 - span);
  return {origin, origin + span};
}

}  // namespace

Rect cover_uv(float picture_w, float picture_h, float rect_w, float rect_h, float zoom,
              float align_x, float align_y) {
  const float a = picture_w / std::max(picture_h, 1.0f);
  const float r = rect_w / std::max(rect_h, 1.0f);
  if (!(a > 0) || !(r > 0)) return {{0, 0}, {1, 1}};  // an empty picture or rect: no crop
  float span_x = 1, span_y = 1;
  if (a > r) {
    span_x = r / a;
  } else {
    span_y = a / r;
  }
  const float z = std::max(zoom, 1.0f);
  const auto [u0, u1] = cover_axis(span_x / z, align_x);
  const auto [v0, v1] = cover_axis(span_y / z, align_y);
  return {{u0, v0}, {u1, v1}};
}

float stripe_offset(bool animate, float clock) {
  return animate ? std::fmod(clock * kStripeSpeed, kStripeGap) : 0.0f;
}

Color glow_ring_fill(Color color, float strength, int i) {
  const float f = std::clamp((1 - static_cast<float>(i) / 7) * strength * 0.22f, 0.0f, 1.0f);
  return scaled_opaque(color, f);
}

}  // namespace quell::gui
