/*
 * Picks text colours that stay readable on a given background by measuring the WCAG contrast
 * ratio. The wanted colour is mixed toward white or black in twentieths until it passes.
 */
#include "shell/readablecolor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kReadableContrast = 4.5;

// Converts an sRGB channel from 0 to 1 into its linear light value.
double Channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double Luminance(const QColor& c) {
  return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter luminance goes on top. For example, white on black gives (1 + 0.05) / (0 + 0.05) =
  // 21, and equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
  // The direction is chosen by linear luminance, so only backgrounds above about 73% grey count as
  // light. For example, pure blue on black starts at a contrast of about 2.4; at t = 0.35 it is
  // about 4.3, and the first mix that passes is t = 0.4, roughly (0.4, 0.4, 1) at 4.9.
  const QColor toward = Luminance(background) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
  // Mixing with white or black moves the contrast one way only; the end always passes.
  for (int step = 0; step <= 20; ++step) {
    const double t = step / 20.0;
    const QColor mixed = QColor::fromRgbF(static_cast<float>(wanted.redF() + (toward.redF() - wanted.redF()) * t),
                                          static_cast<float>(wanted.greenF() + (toward.greenF() - wanted.greenF()) * t),
                                          static_cast<float>(wanted.blueF() + (toward.blueF() - wanted.blueF()) * t));
    if (ContrastRatio(mixed, background) >= kReadableContrast) return mixed;
  }
  return toward;
}
