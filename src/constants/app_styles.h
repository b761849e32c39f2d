#pragma once

#include <cstdint>

namespace constants {

// The editor's palette as 0xAARRGGBB, shared by the image renderer and the widgets so
// that pictures and live controls match. One accent (green) for what is on or active.
struct AppColors {
  static constexpr std::uint32_t window = 0xFF000000;        // behind everything
  static constexpr std::uint32_t panel = 0xFF0E0F11;         // panels, dialogs, message boxes
  static constexpr std::uint32_t panelRaised = 0xFF1A1C20;   // header bars, pressed keys, menu surface
  static constexpr std::uint32_t label = 0xFFC9CCD1;         // silkscreen label print
  static constexpr std::uint32_t value = 0xFFFFFFFF;         // values and dialog texts
  static constexpr std::uint32_t accent = 0xFF90D100;        // on, selected, dial arcs
  static constexpr std::uint32_t accentText = 0xFF0E0F11;    // text on the accent
  static constexpr std::uint32_t dialDisc = 0xFF0A0E13;      // dial disc and track
  static constexpr std::uint32_t separator = 0xFF2E3136;     // row separators, key outlines
  static constexpr std::uint32_t keyFace = 0xFF3A3D43;       // grey buttons
  static constexpr std::uint32_t keyFaceHover = 0xFF4A4E55;  // grey buttons under the pointer
  static constexpr std::uint32_t keyFacePressed = 0xFF2A2C31;
  static constexpr std::uint32_t unlit = 0xFF55595F;         // an LED or option that is off
  static constexpr std::uint32_t faceLight = 0xFFD4D7DC;     // drop-down faces
  static constexpr std::uint32_t faceLightText = 0xFF0E0F11; // text on a drop-down face
  static constexpr std::uint32_t border = 0xFF5A5E66;        // the thin frame of message boxes
  static constexpr std::uint32_t barrier = 0x99000000;       // the dimmed barrier under a dialog
  static constexpr std::uint32_t warning = 0xFFFF4D4D;       // a warning line in a dialog
  static constexpr std::uint32_t progress = 0xFF2E86FF;      // the done part of a progress bar
  static constexpr std::uint32_t gridShadeLight = 0xFF1E2025;  // alternate rows of a dialog's grid
  static constexpr std::uint32_t gridShadeDark = 0xFF15171A;
};

// The one button style of message dialogs.
struct ButtonStyle {
  std::uint32_t face;
  std::uint32_t faceHover;
  std::uint32_t facePressed;
  std::uint32_t caption;
  int captionSize;  // pixels
  int minWidth;
  int minHeight;
  int padding;
  int cornerRadius;
};

struct AppStyles {
  // Grey face, white caption of size 13, at least 80 x 30, no inner margin, corners of 5.
  static constexpr ButtonStyle elevatedButton{AppColors::keyFace, AppColors::keyFaceHover, AppColors::keyFacePressed,
                                              AppColors::value, 13, 80, 30, 0, 5};
};

}  // namespace constants
