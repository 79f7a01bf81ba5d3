#pragma once

#include <QColor>
#include <QRgb>

namespace orvik {

// The hub's one palette, as ARGB. Widgets use these names, never the numbers.
namespace OvColor {
inline constexpr QRgb primary = 0xFFC21E4A;          // brand crimson
inline constexpr QRgb primaryDeep = 0xFF6B0A22;      // end of the primary gradient
inline constexpr QRgb primaryHover = 0xFFD42A5C;     // gradient start under the mouse
inline constexpr QRgb primaryHoverDeep = 0xFF7A0E2E; // gradient end under the mouse
inline constexpr QRgb secondary = 0xFFE0587E;        // accent pink
inline constexpr QRgb error = 0xFFFF4D6D;
inline constexpr QRgb ok = 0xFF4ADE80;
inline constexpr QRgb warn = 0xFFF5B85B;
inline constexpr QRgb surface = 0xFF0A0004;
inline constexpr QRgb panel = 0xF21A0008;
inline constexpr QRgb onSurface = 0xFFF5E6EA;
inline constexpr QRgb textMuted = 0x99F5E6EA;
inline constexpr QRgb textFaint = 0x6BF5E6EA;
inline constexpr QRgb iconMuted = 0x8CF5E6EA;
inline constexpr QRgb outline = 0x1FFFFFFF;
inline constexpr QRgb hairline = 0x0FFFFFFF;
inline constexpr QRgb listDivider = 0x12FFFFFF;
inline constexpr QRgb track = 0x14FFFFFF;
inline constexpr QRgb inputFill = 0x0DFFFFFF;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;

// State colours of services (status table, history strip, verdict).
inline constexpr QRgb stateOk = ok;
inline constexpr QRgb stateOkHistory = 0x804ADE80; // ok at 50 % in the 30-day strip
inline constexpr QRgb stateSlow = secondary;
inline constexpr QRgb stateDown = error;
inline constexpr QRgb stateBlocked = error;
inline constexpr QRgb stateUnknown = textFaint;
inline constexpr QRgb stateNoDataHistory = 0x1AFFFFFF; // white at 10 %: a strip day without data

// Component colours fixed by the theme.
inline constexpr QRgb scrollThumb = 0x33F5E6EA;
inline constexpr QRgb checkBorder = 0x59F5E6EA;
inline constexpr QRgb selection = 0x55C21E4A;

// Buttons.
inline constexpr QRgb primaryBorder = 0x38FFFFFF;
inline constexpr QRgb glassFill = 0x0FFFFFFF;
inline constexpr QRgb glassFillHover = 0x17FFFFFF;
inline constexpr QRgb ghostFillHover = 0x0FFFFFFF;
inline constexpr QRgb dangerFill = 0x1FFF4D6D;
inline constexpr QRgb dangerFillHover = 0x33FF4D6D;
inline constexpr QRgb dangerBorder = 0x66FF4D6D;
inline constexpr QRgb dangerLabel = 0xFFFFB3C0;
inline constexpr QRgb glow = 0x80C21E4A;      // primary at 50 %
inline constexpr QRgb glowHover = 0xB3C21E4A; // primary at 70 %

// Toggle and segmented control.
inline constexpr QRgb toggleOnBorder = 0x40FFFFFF;
inline constexpr QRgb segmentSelectedFill = 0x38C21E4A;
inline constexpr QRgb segmentSelectedBorder = 0x66C21E4A;

// Brand mark.
inline constexpr QRgb markTint = 0x1AC21E4A; // glyph fill, primary at 10 %
inline constexpr QRgb markPale = 0xFFFFC2D1; // first stop of the body gradient
inline constexpr QRgb markDetail = 0xD9F0B7C6;
inline constexpr QRgb markNode = 0xFF1A0008;
inline constexpr QRgb markNodePale = 0xFFF0B7C6;

// Backgrounds and glass.
inline constexpr QRgb obsidianCenter = 0xFF2A0010;
inline constexpr QRgb obsidianMid = 0xFF1A0008;
inline constexpr QRgb obsidianBlobA = 0x736B0A22; // FF6B0A22 at 45 %
inline constexpr QRgb obsidianBlobB = 0x407A0E2E; // FF7A0E2E at 25 %
inline constexpr QRgb obsidianWave = 0x26C21E4A;  // primary at 15 %
inline constexpr QRgb glassFillDialog = 0xD91A0008;
inline constexpr QRgb glassShadow = 0x80000000;
inline constexpr QRgb glassSheen = 0x0AFFFFFF;
inline constexpr QRgb barrier = 0x8C000000; // behind modal dialogs

// Window shell.
inline constexpr QRgb navSelectedFill = 0x29C21E4A; // primary at 16 %
inline constexpr QRgb navSelectedBorder = 0x47C21E4A; // primary at 28 %
inline constexpr QRgb navHoverFill = 0x0AFFFFFF;
inline constexpr QRgb navDivider = hairline;
inline constexpr QRgb bottomNavFill = 0xB81A0008; // panel at 72 %, over the blurred page
inline constexpr QRgb titleButtonHover = 0x14FFFFFF;
inline constexpr QRgb titleCloseHover = 0xFFC42B1C; // the platforms' own close red

// Text colours derived from on-surface.
inline constexpr QRgb noticeText = 0xCCF5E6EA; // on-surface at 80 %

inline QColor c(QRgb argb) { return QColor::fromRgba(argb); }
// The colour with its alpha replaced by a fraction 0..1.
inline QColor withAlpha(QRgb argb, qreal alpha) {
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}
} // namespace OvColor

} // namespace orvik
