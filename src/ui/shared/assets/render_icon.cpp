// Draws the editor's application icon: a dark panel with the accent-green dial arc of
// the editor's controls over four sound pads, in the editor's palette. The icon is
// written once as SVG, on a 256-unit grid (the scalable icon the desktop shows at any
// size), and every PNG size of the hicolor icon theme is rasterised from that same SVG,
// so the two can never differ. Run at build time on the offscreen platform:
//   mirel-render-icon <folder> <svg name> <size>...
// writes <folder>/<svg name> and <folder>/<size>x<size>.png.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>

#include "constants/app_styles.h"

namespace {

using constants::AppColors;

std::string hex(std::uint32_t argb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(argb & 0xFFFFFFu));
  return text;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s(text);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// A circular arc from `startDegrees` turning clockwise on the screen through
// `sweepDegrees`; angles count counter-clockwise from 3 o'clock, as a dial's do.
std::string arc(double cx, double cy, double r, double startDegrees, double sweepDegrees, std::uint32_t color,
                double width) {
  const auto point = [&](double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return number(cx + r * std::cos(a)) + " " + number(cy - r * std::sin(a));
  };
  return "  <path d=\"M " + point(startDegrees) + " A " + number(r) + " " + number(r) + " 0 " +
         (sweepDegrees > 180 ? "1" : "0") + " 1 " + point(startDegrees - sweepDegrees) + "\" fill=\"none\" stroke=\"" +
         hex(color) + "\" stroke-width=\"" + number(width) + "\" stroke-linecap=\"round\"/>\n";
}

std::string roundedRect(double x, double y, double w, double h, double r, std::uint32_t fill) {
  return "  <rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" + number(h) +
         "\" rx=\"" + number(r) + "\" fill=\"" + hex(fill) + "\"";
}

std::string iconSvg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  // The panel, its edge in the grey of the keys.
  svg += roundedRect(11, 11, 234, 234, 44, AppColors::panel) + " stroke=\"" + hex(AppColors::keyFace) +
         "\" stroke-width=\"6\"/>\n";
  // The dial: its track over 270 degrees, the green arc over 70 % of it, the knob.
  const double cx = 128, cy = 104, r = 70;
  svg += arc(cx, cy, r, 225, 270, AppColors::separator, 22);
  svg += arc(cx, cy, r, 225, 189, AppColors::accent, 22);
  svg += "  <circle cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\" r=\"16\" fill=\"" + hex(AppColors::label) +
         "\"/>\n";
  // Four pads, the second one lit.
  for (int i = 0; i < 4; ++i) {
    svg += roundedRect(46 + i * 44, 190, 32, 28, 6, i == 1 ? AppColors::accent : AppColors::keyFace) + "/>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: mirel-render-icon <folder> <svg name> <size>...\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string svg = iconSvg();
  const std::string svgPath = folder + "/" + argv[2];
  std::ofstream out(svgPath, std::ios::binary);
  out << svg;
  out.close();
  if (!out) {
    std::fprintf(stderr, "mirel-render-icon: cannot write %s\n", svgPath.c_str());
    return 1;
  }
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "mirel-render-icon: the icon's SVG does not read back\n");
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    const std::string path = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
    if (!image.save(QString::fromStdString(path))) {
      std::fprintf(stderr, "mirel-render-icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
