// Draws the editor's application icon at the sizes of the hicolor icon theme: a dark
// panel with the accent-green dial arc of the editor's controls over four sound pads.
// Run at build time on the offscreen platform:
//   mirel-render-icon <folder> <size>...   writes <folder>/<size>x<size>.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <string>

#include "constants/app_styles.h"

namespace {

QColor color(std::uint32_t argb) { return QColor::fromRgba(argb); }

QImage drawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 256.0, size / 256.0);  // drawn on a 256-unit grid

  // The panel.
  using constants::AppColors;
  p.setPen(QPen(color(AppColors::keyFace), 6));
  p.setBrush(color(AppColors::panel));
  p.drawRoundedRect(QRectF(11, 11, 234, 234), 44, 44);

  // The dial: a dark track and the green arc over 70 % of it.
  const QRectF dial(58, 34, 140, 140);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(color(AppColors::separator), 22, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(dial, 225 * 16, -270 * 16);
  p.setPen(QPen(color(AppColors::accent), 22, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(dial, 225 * 16, -189 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(color(AppColors::label));
  p.drawEllipse(dial.center(), 16, 16);

  // Four pads.
  for (int i = 0; i < 4; ++i) {
    p.setBrush(i == 1 ? color(AppColors::accent) : color(AppColors::keyFace));
    p.drawRoundedRect(QRectF(46 + i * 44, 190, 32, 28), 6, 6);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: mirel-render-icon <folder> <size>...\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    const QString path = folder + "/" + QString::number(size) + "x" + QString::number(size) + ".png";
    if (!drawIcon(size).save(path)) {
      std::fprintf(stderr, "mirel-render-icon: cannot write %s\n", path.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
