// Draws the editor's application icon: a dark panel with the accent-green dial arc of
// the editor's controls over four sound pads. One drawing, on a 256-unit grid, gives the
// PNGs at the sizes of the hicolor icon theme and the scalable SVG. Run at build time on
// the offscreen platform:
//   mirel-render-icon <folder> <size>...
// writes <folder>/<size>x<size>.png for each size, <folder>/scalable.svg and
// <folder>/icons.qrc, which lists the PNGs under ":/icons/".
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QTextStream>

#include <cstdio>
#include <string>
#include <vector>

#include "constants/app_styles.h"

namespace {

constexpr int kGrid = 256;

QColor color(std::uint32_t argb) { return QColor::fromRgba(argb); }

void drawIcon(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);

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
}

bool writePng(const QString& path, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.scale(size / double(kGrid), size / double(kGrid));
    drawIcon(p);
  }
  return image.save(path);
}

bool writeSvg(const QString& path) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(QSize(kGrid, kGrid));
  svg.setViewBox(QRect(0, 0, kGrid, kGrid));
  svg.setTitle(QStringLiteral("Mirel Editor"));
  {
    QPainter p;
    if (!p.begin(&svg)) return false;
    drawIcon(p);
  }
  // The generator gives the size in millimetres; an icon's is in pixels.
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  QString text = QString::fromUtf8(file.readAll());
  const qsizetype start = text.indexOf(QStringLiteral("<svg width=\""));
  const qsizetype end = text.indexOf(QStringLiteral("\n viewBox="), start);
  if (start < 0 || end < 0) return false;
  const QString size = QString::number(kGrid);
  text.replace(start, end - start, "<svg width=\"" + size + "\" height=\"" + size + "\"");
  const QByteArray bytes = text.toUtf8();
  return file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size();
}

bool writeResourceList(const QString& path, const std::vector<QString>& pngs) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/icons\">\n";
  for (const QString& png : pngs) out << "  <file>" << png << "</file>\n";
  out << "</qresource>\n</RCC>\n";
  return out.status() == QTextStream::Ok;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: mirel-render-icon <folder> <size>...\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
  std::vector<QString> pngs;
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    const QString name = QString::number(size) + "x" + QString::number(size) + ".png";
    if (!writePng(folder + name, size)) {
      std::fprintf(stderr, "mirel-render-icon: cannot write %s\n", qPrintable(folder + name));
      return 1;
    }
    pngs.push_back(name);
  }
  for (const auto& [ok, name] : {std::pair{writeSvg(folder + "scalable.svg"), "scalable.svg"},
                                 std::pair{writeResourceList(folder + "icons.qrc", pngs), "icons.qrc"}}) {
    if (!ok) {
      std::fprintf(stderr, "mirel-render-icon: cannot write %s%s\n", qPrintable(folder), name);
      return 1;
    }
  }
  return 0;
}
