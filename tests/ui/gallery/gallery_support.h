#pragma once

// What the galleries that render screens over the simulated device share.

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/shared/app_dropdown.h"

namespace gallery {

// The offscreen platform's screen is 800 x 600 device pixels, smaller than the window at
// either pixel ratio, so menus would be pushed back onto it, away from their faces. A
// screen the size of a large desktop lets them open where they do on one. Call before
// the QApplication is made.
inline void useLargeOffscreenScreen(const char* name) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || std::string(platform) != "offscreen") return;
  const auto config = std::filesystem::temp_directory_path() / (std::string(name) + "_screen.json");
  std::ofstream(config) << R"({"screens": [{"name": "gallery", "x": 0, "y": 0, "width": 3840, "height": 2400}]})";
  const std::string option = "offscreen:configfile=" + config.string();
  setenv("QT_QPA_PLATFORM", option.c_str(), 1);
}

// The window with the open menu of `dropdown` (a window of its own) drawn where it
// stands, on black where it reaches past the window; the window alone when no menu is
// open.
inline QPixmap grabWithMenu(QWidget& window, const ui::DropdownBase* dropdown) {
  QPixmap shot = window.grab();
  if (dropdown == nullptr || dropdown->menu() == nullptr) return shot;
  QWidget& menu = *dropdown->menu();
  const QRect menuRect(menu.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), menu.size());
  const QRect all = window.rect().united(menuRect);
  QPixmap canvas(all.size() * shot.devicePixelRatio());
  canvas.setDevicePixelRatio(shot.devicePixelRatio());
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.drawPixmap(-all.topLeft(), shot);
  painter.drawPixmap(menuRect.topLeft() - all.topLeft(), menu.grab());
  painter.end();
  return canvas;
}

}  // namespace gallery
