// mirel-render-images: renders the editor's images from assets/images.txt.
//
//   mirel-render-images <table> <output folder> <font file>...
//
// Writes <output>/images/<name>.png and <name>@2x.png for every line of the table, copies
// the font files to <output>/fonts/, and writes <output>/mirel_assets.qrc, which lists
// them under the resource paths the editor uses (":/assets/images/<name>.png",
// ":/assets/fonts/<file>", and the table as ":/assets/images.txt"). Runs at build time on the offscreen platform; exits non-zero
// and names the line when the table is wrong.
//
// Every picture is drawn in logical pixels on a grid of whole pixels (hairlines on half
// pixels), once at scale 1 and once at scale 2, so both are sharp and line up.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "constants/app_styles.h"
#include "ui/shared/assets/image_table.h"

namespace {

using constants::AppColors;
using ui_assets::ImageEntry;

// Reads the top byte as opacity, so a literal such as 0xFF25272B is opaque; a value written
// without that byte would come out fully transparent.
QColor color(std::uint32_t argb) { return QColor::fromRgba(argb); }

// Decodes the table's bytes as UTF-8, so a caption outside ASCII prints correctly as long as the
// table is saved in that encoding.
QString text(const std::string& s) { return QString::fromStdString(s); }

// The one font family, registered from the files given on the command line.
QString family;

// Uses the global family, so it may be called only after main has registered the fonts. The size
// is in pixels, not points, which keeps the layout independent of the screen's DPI.
QFont font(int pixelSize, QFont::Weight weight, double letterSpacing = 0.0) {
  QFont f(family);
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setHintingPreference(QFont::PreferVerticalHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// Width of the printed text: letter spacing follows every glyph, also the last.
double printedWidth(const QFont& f, const QString& s) {
  // With a spacing of 2, three letters advance by three gaps and the last one is taken off, which
  // leaves the two gaps between letters. The empty string is kept apart because the subtraction
  // would make its width negative.
  return QFontMetricsF(f).horizontalAdvance(s) - (s.isEmpty() ? 0.0 : f.letterSpacing());
}

// Draws capitals centred on the box: the cap height is centred and the baseline falls on
// a whole pixel.
void drawCentred(QPainter& p, const QRectF& box, const QFont& f, const QString& s, const QColor& c) {
  p.setFont(f);
  p.setPen(c);
  const double cap = QFontMetricsF(f).capHeight();
  // A box 28 high with capitals 9 high gives (28 + 9) / 2 = 18.5, rounded to 19: the letters fill
  // rows 10 to 18, with 10 rows free above and 9 below.
  const double baseline = std::round(box.top() + (box.height() + cap) / 2.0);
  // Text wider than the box gives a negative offset and runs over both sides about equally;
  // nothing here shrinks or clips it.
  const double x = std::round(box.left() + (box.width() - printedWidth(f, s)) / 2.0);
  p.drawText(QPointF(x, baseline), s);
}

// Places the baseline as drawCentred does, so left-aligned and centred captions of one height line
// up. Only the box's left edge, top and height count; its width is not used, and the left edge is
// not rounded, so callers pass a whole pixel.
void drawLeft(QPainter& p, const QRectF& box, const QFont& f, const QString& s, const QColor& c) {
  p.setFont(f);
  p.setPen(c);
  const double cap = QFontMetricsF(f).capHeight();
  const double baseline = std::round(box.top() + (box.height() + cap) / 2.0);
  p.drawText(QPointF(box.left(), baseline), s);
}

// A rounded rectangle whose 1-pixel outline sits on the pixel grid.
void outlinedRoundRect(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& line) {
  p.setPen(QPen(line, 1.0));
  p.setBrush(fill);
  // A pen is centred on its path, so a path on whole coordinates would smear the line over two
  // half-covered pixels. Moved in by half a pixel, the outline of a box 100 wide covers exactly
  // columns 0 and 99 and stays inside the box.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A lit LED of `lit` colour with its halo.
void litLed(QPainter& p, QPointF centre, std::uint32_t lit) {
  p.setPen(Qt::NoPen);
  QColor halo = color(lit);
  halo.setAlphaF(0.25f);
  p.setBrush(halo);
  // The halo reaches 6 pixels from the centre, so callers must leave that much room around it or
  // it is cut off. It is drawn first, under the solid core of radius 4.
  p.drawEllipse(centre, 6.0, 6.0);
  p.setBrush(color(lit));
  p.drawEllipse(centre, 4.0, 4.0);
}

// The unlit LED is two discs, radius 5 under radius 4, which leaves a rim one pixel wide in the
// separator colour.
void led(QPainter& p, QPointF centre, bool on) {
  p.setPen(Qt::NoPen);
  if (on) {
    litLed(p, centre, AppColors::accent);
  } else {
    p.setBrush(color(AppColors::separator));
    p.drawEllipse(centre, 5.0, 5.0);
    p.setBrush(color(AppColors::unlit));
    p.drawEllipse(centre, 4.0, 4.0);
  }
}

// The state's position depends on the kind: 0 for a switch, which has no caption, and 1 for kinds
// whose first text is the caption. The match is exact, so any other word, or a text that is not
// there, counts as off.
bool isOn(const ImageEntry& entry, std::size_t index) { return entry.texts.size() > index && entry.texts[index] == "on"; }

// --- the kinds ---------------------------------------------------------------------------

struct Kind {
  // The logical size for a line (with its given width and height filled in).
  std::function<QSize(const ImageEntry&)> size;
  // Paints in logical pixels into the size worked out by the function above. It runs once per
  // scale and must not depend on the scale, which the painter applies by itself.
  std::function<void(QPainter&, const ImageEntry&, QSize)> draw;
};

// The fonts are functions rather than constants because the family name is known only once main
// has loaded the files; a font built during static initialisation would carry an empty name.
QFont labelFont() { return font(12, QFont::Medium, 1.2); }
QFont titleFont() { return font(17, QFont::Bold, 2.0); }
QFont captionFont() { return font(11, QFont::Bold, 0.8); }
QFont productFont() { return font(24, QFont::Bold, 3.0); }
QFont makerFont() { return font(9, QFont::Bold, 3.4); }
QFont wordFont() { return font(24, QFont::Normal, 3.0); }

constexpr int markHeight = 34;     // the product mark and the word beside it
constexpr int markBaseline = 31;   // the shared baseline of both
constexpr int indicatorLed = 10;   // LED box of an indicator label

// Rounds up and adds a margin of one pixel on either side: a text 40.3 wide gets 41 + 2 = 43, and
// drawn from x = 1 it ends at 41.3.
int fitted(const QFont& f, const QString& s) { return static_cast<int>(std::ceil(printedWidth(f, s))) + 2; }

// The fitted width is computed even when the line gives its own, so the first text must exist in
// both cases; at() throws otherwise. main runs check before asking for a size.
QSize textSize(const ImageEntry& entry, const QFont& f, int defaultHeight) {
  return {entry.width.value_or(fitted(f, text(entry.texts.at(0)))), entry.height.value_or(defaultHeight)};
}

// Starts at x = 1, the left margin that fitted adds to the width.
void drawLabel(QPainter& p, const ImageEntry& entry, QSize size) {
  drawLeft(p, QRectF(1, 0, size.width() - 1, size.height()), labelFont(), text(entry.texts.at(0)),
           color(AppColors::label));
}

void drawTitle(QPainter& p, const ImageEntry& entry, QSize size) {
  drawLeft(p, QRectF(1, 0, size.width() - 1, size.height()), titleFont(), text(entry.texts.at(0)),
           color(AppColors::label));
}

void drawSelector(QPainter& p, const ImageEntry& entry, QSize size) {
  const QRectF frame(0, 0, size.width(), size.height());
  outlinedRoundRect(p, frame, 5, color(AppColors::panelRaised), color(AppColors::separator));
  const auto count = static_cast<int>(entry.texts.size());
  // Rounds the running edge instead of one segment width, so the segments meet without gaps and
  // end exactly at the frame: 100 pixels over 3 options give edges 0, 33, 67, 100. The count is at
  // least 2 here, because check refuses fewer options.
  const auto edge = [&](int i) { return std::round(static_cast<double>(i) * size.width() / count); };
  for (int i = 0; i < count; ++i) {
    const QRectF segment(edge(i), 0, edge(i + 1) - edge(i), size.height());
    const bool selected = i == entry.selected;
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(color(AppColors::accent));
      // The fill keeps 3 pixels from the frame but only 2 from an inner edge, where a neighbouring
      // option follows.
      p.drawRoundedRect(segment.adjusted(i == 0 ? 3 : 2, 3, i == count - 1 ? -3 : -2, -3), 3, 3);
    } else if (i > 0 && i - 1 != entry.selected) {
      // A divider is drawn only between two unselected options, as the filled segment already
      // marks its own edges. With four options and option 1 selected, only the line left of option
      // 3 appears.
      p.setPen(QPen(color(AppColors::separator), 1.0));
      p.drawLine(QPointF(segment.left() + 0.5, 7), QPointF(segment.left() + 0.5, size.height() - 7));
    }
    // Centres on the whole segment, not on the inset fill, so a caption in an end segment does not
    // shift when its option is selected.
    drawCentred(p, segment, selected ? font(12, QFont::Bold, 1.0) : font(12, QFont::Medium, 1.0),
                text(entry.texts[static_cast<std::size_t>(i)]),
                color(selected ? AppColors::accentText : AppColors::label));
  }
}

void keyFace(QPainter& p, QSize size) {
  const QRectF r(0, 0, size.width(), size.height());
  outlinedRoundRect(p, r, 6, color(AppColors::keyFace), color(0xFF25272B));
  // A lighter top edge, like light falling on a raised key.
  p.setPen(QPen(color(0xFF50545B), 1.0));
  // Row 1 lies directly under the outline in row 0; the half pixel keeps the line on that single
  // row. It stops 5 pixels short of either side because of the rounded corners.
  p.drawLine(QPointF(5, 1.5), QPointF(size.width() - 5, 1.5));
}

void drawKey(QPainter& p, const ImageEntry& entry, QSize size) {
  keyFace(p, size);
  drawCentred(p, QRectF(0, 0, size.width(), size.height()), captionFont(), text(entry.texts.at(0)),
              color(AppColors::value));
}

// A dialog's button, drawn as a message box's buttons are (AppStyles::elevatedButton):
// a flat grey face and the caption as written, so every dialog's buttons look alike.
void drawDialogKey(QPainter& p, const ImageEntry& entry, QSize size) {
  const auto& style = constants::AppStyles::elevatedButton;
  p.setPen(Qt::NoPen);
  p.setBrush(color(style.face));
  // Has no outline, so unlike outlinedRoundRect it needs no half-pixel inset: the edges of a fill
  // are sharp on whole coordinates.
  p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), style.cornerRadius, style.cornerRadius);
  drawCentred(p, QRectF(0, 0, size.width(), size.height()), font(style.captionSize, QFont::Medium, 0.0),
              text(entry.texts.at(0)), color(style.caption));
}

void drawLedKey(QPainter& p, const ImageEntry& entry, QSize size) {
  keyFace(p, size);
  const double ledX = 16;
  led(p, QPointF(ledX, size.height() / 2.0), isOn(entry, 1));
  // The caption is centred in the space right of the halo, which ends at 16 + 6 = 22, and not on
  // the whole key. On a key 100 wide the box runs from 22 to 100 and its centre is 61.
  drawCentred(p, QRectF(ledX + 6, 0, size.width() - ledX - 6, size.height()), captionFont(), text(entry.texts.at(0)),
              color(AppColors::value));
}

QSize indicatorSize(const ImageEntry& entry) {
  // The LED box of 10 and a gap of 6 come before the fitted label, whose left margin puts the text
  // at 17, where drawIndicator starts it. Change these numbers in both places together.
  return {entry.width.value_or(indicatorLed + 6 + fitted(labelFont(), text(entry.texts.at(0)))), entry.height.value_or(20)};
}

// "on": a green LED and the label in print colour; "warn": a red LED and the label in
// red, for a state the user must see at a glance (no device); "off": both unlit.
void drawIndicator(QPainter& p, const ImageEntry& entry, QSize size) {
  const bool on = isOn(entry, 1);
  const bool warn = entry.texts.size() > 1 && entry.texts[1] == "warn";
  // Puts the centre at x = 6, so the halo of radius 6 just touches the image's left edge.
  const QPointF centre(indicatorLed / 2.0 + 1, size.height() / 2.0);
  if (warn) {
    litLed(p, centre, AppColors::warning);
  } else {
    led(p, centre, on);
  }
  // A second text other than "on" or "warn" is drawn like "off".
  drawLeft(p, QRectF(indicatorLed + 7, 0, size.width(), size.height()), labelFont(), text(entry.texts.at(0)),
           color(on ? AppColors::label : warn ? AppColors::warning : AppColors::unlit));
}

void drawSwitch(QPainter& p, const ImageEntry& entry, QSize size) {
  const bool on = isOn(entry, 0);
  const double h = size.height();
  const QRectF track(0, 0, size.width(), h);
  if (on) {
    outlinedRoundRect(p, track, h / 2, color(AppColors::accent), color(AppColors::accent));
  } else {
    outlinedRoundRect(p, track, h / 2, color(AppColors::panelRaised), color(AppColors::keyFace));
  }
  // The knob keeps 3 pixels free all round. For a switch of 41 x 24 it is 18 wide and sits at x =
  // 3 when off and at 41 - 3 - 18 = 20 when on.
  const double knob = h - 6;
  const double x = on ? size.width() - 3 - knob : 3;
  p.setPen(Qt::NoPen);
  p.setBrush(color(on ? 0xFFF4F5F7 : 0xFF8A8E95));
  p.drawEllipse(QRectF(x, 3, knob, knob));
}

void drawPad(QPainter& p, const ImageEntry& entry, QSize size) {
  const bool on = isOn(entry, 1);
  const QRectF r(0, 0, size.width(), size.height());
  if (on) {
    outlinedRoundRect(p, r, 8, color(AppColors::accent), color(0xFFB4EA3C));
  } else {
    outlinedRoundRect(p, r, 8, color(AppColors::panelRaised), color(AppColors::keyFace));
  }
  drawCentred(p, r, font(22, QFont::Bold, 0.0), text(entry.texts.at(0)),
              color(on ? AppColors::accentText : AppColors::unlit));
}

QSize logoSize(const ImageEntry& entry) {
  // The maker's line stands above the product's, so the wider of the two sets the width. Both
  // texts must exist, which check ensures for this kind.
  const int w = std::max(fitted(makerFont(), text(entry.texts.at(0))), fitted(productFont(), text(entry.texts.at(1))));
  return {entry.width.value_or(w), entry.height.value_or(markHeight)};
}

// Ignores the size: both baselines are fixed, so a height given in the table changes the canvas
// but does not move the text.
void drawLogo(QPainter& p, const ImageEntry& entry, QSize) {
  p.setPen(color(AppColors::label));
  p.setFont(makerFont());
  p.drawText(QPointF(2, 7), text(entry.texts.at(0)));
  p.setPen(color(AppColors::value));
  p.setFont(productFont());
  p.drawText(QPointF(0, markBaseline), text(entry.texts.at(1)));
}

// Uses the same fixed baseline as the logo's product line, so the two images line up when placed
// with their tops level.
void drawWord(QPainter& p, const ImageEntry& entry, QSize) {
  p.setPen(color(AppColors::label));
  p.setFont(wordFont());
  p.drawText(QPointF(1, markBaseline), text(entry.texts.at(0)));
}

void drawWordmark(QPainter& p, const ImageEntry& entry, QSize size) {
  // Capitals as tall as the box allows, opened up like a maker's badge.
  const QFont f = font(size.height() - 3, QFont::Bold, 4.0);
  // Only the height sets the letter size: a box 30 high gets a font of 27 pixels. The width must
  // be chosen in the table to fit the text.
  drawCentred(p, QRectF(0, 0, size.width(), size.height()), f, text(entry.texts.at(0)), color(AppColors::label));
}

void drawMenuIcon(QPainter& p, QSize size) {
  const double w = size.width();
  const double h = size.height();
  QPen pen(color(AppColors::keyFace), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  // With a brush set, drawPath would fill the open chevron as if it were closed.
  p.setBrush(Qt::NoBrush);
  QPainterPath chevron;
  // The points are fractions of the size while the pen stays 2 wide. On 24 x 24 the line runs from
  // (6, 9) down to (12, 15) and up to (18, 9).
  chevron.moveTo(w * 0.25, h * 0.375);
  chevron.lineTo(w * 0.5, h * 0.625);
  chevron.lineTo(w * 0.75, h * 0.375);
  p.drawPath(chevron);
}

void drawWarningIcon(QPainter& p, QSize size) {
  const double w = size.width();
  const double h = size.height();
  QPainterPath triangle;
  triangle.moveTo(w / 2, h * 0.12);
  triangle.lineTo(w * 0.92, h * 0.86);
  triangle.lineTo(w * 0.08, h * 0.86);
  triangle.closeSubpath();
  // The thick pen in the fill's colour rounds the triangle's corners and widens it by 2 pixels on
  // each side.
  p.setPen(QPen(color(AppColors::label), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(color(AppColors::label));
  p.drawPath(triangle);
  p.setPen(Qt::NoPen);
  // The exclamation mark is painted in the panel colour, not cut out, so it looks like a hole only
  // on a background of that colour.
  p.setBrush(color(AppColors::panel));
  p.drawRoundedRect(QRectF(w / 2 - 2, h * 0.36, 4, h * 0.28), 2, 2);
  p.drawEllipse(QPointF(w / 2, h * 0.74), 2.5, 2.5);
}

void drawCardIcon(QPainter& p, QSize size) {
  const double w = size.width();
  const double h = size.height();
  QPainterPath card;
  card.moveTo(w * 0.22, h * 0.06);
  card.lineTo(w * 0.64, h * 0.06);
  card.lineTo(w * 0.78, h * 0.2);
  card.lineTo(w * 0.78, h * 0.94);
  card.lineTo(w * 0.22, h * 0.94);
  card.closeSubpath();
  p.setPen(QPen(color(AppColors::label), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(color(AppColors::panelRaised));
  p.drawPath(card);
  p.setPen(Qt::NoPen);
  p.setBrush(color(AppColors::label));
  // The contact bars have fixed pixel sizes and span 17 pixels at any icon size, while the card
  // around them scales. Check them against the card's edge when the size in the table changes.
  for (int i = 0; i < 4; ++i) p.drawRect(QRectF(w * 0.3 + i * 5, h * 0.14, 2, 7));
  // Arrows both ways: files go to and from the card.
  QPen arrow(color(AppColors::accent), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(arrow);
  p.setBrush(Qt::NoBrush);
  const double left = w * 0.34;
  const double right = w * 0.66;
  const double upper = h * 0.56;
  const double lower = h * 0.76;
  p.drawLine(QPointF(left, upper), QPointF(right, upper));
  // The head is an open V whose arms go 4 pixels back from the tip; the lower arrow mirrors it at
  // its left end.
  p.drawPolyline(QPolygonF({QPointF(right - 4, upper - 4), QPointF(right, upper), QPointF(right - 4, upper + 4)}));
  p.drawLine(QPointF(left, lower), QPointF(right, lower));
  p.drawPolyline(QPolygonF({QPointF(left + 4, lower - 4), QPointF(left, lower), QPointF(left + 4, lower + 4)}));
}

// The words must match those that check accepts. One accepted there but not handled here would
// give an empty picture without an error.
void drawIcon(QPainter& p, const ImageEntry& entry, QSize size) {
  const std::string& what = entry.texts.at(0);
  if (what == "menu") drawMenuIcon(p, size);
  if (what == "warning") drawWarningIcon(p, size);
  if (what == "card") drawCardIcon(p, size);
}

// The zeros are not reached in practice: the kinds that use this function are those for which
// check demands both width and height.
QSize givenSize(const ImageEntry& entry) { return {entry.width.value_or(0), entry.height.value_or(0)}; }

// Built on the first call and shared by check, render and main. A new kind needs its entry here
// and, if it needs a fixed size or a second text, its name in the lists in check.
const std::map<std::string, Kind>& kinds() {
  static const std::map<std::string, Kind> table = {
      {"label", {[](const ImageEntry& s) { return textSize(s, labelFont(), 28); }, drawLabel}},
      {"title", {[](const ImageEntry& s) { return textSize(s, titleFont(), 24); }, drawTitle}},
      {"selector", {givenSize, drawSelector}},
      {"key", {givenSize, drawKey}},
      {"dialogkey", {givenSize, drawDialogKey}},
      {"ledkey", {givenSize, drawLedKey}},
      {"indicator", {indicatorSize, drawIndicator}},
      {"switch", {givenSize, drawSwitch}},
      {"pad", {givenSize, drawPad}},
      {"logo", {logoSize, drawLogo}},
      {"word", {[](const ImageEntry& s) { return textSize(s, wordFont(), markHeight); }, drawWord}},
      {"wordmark", {givenSize, drawWordmark}},
      {"icon", {givenSize, drawIcon}},
  };
  return table;
}

// What a line must carry beyond a known kind; empty when it is fine.
QString check(const ImageEntry& entry) {
  // Comes first because main and render look the kind up with at(), which throws on an unknown
  // one.
  if (kinds().count(entry.kind) == 0) return "unknown kind " + text(entry.kind);
  const bool fixedSize = entry.kind == "selector" || entry.kind == "key" || entry.kind == "dialogkey" ||
                         entry.kind == "ledkey" ||
                         entry.kind == "switch" || entry.kind == "pad" || entry.kind == "wordmark" || entry.kind == "icon";
  if (fixedSize && (!entry.width || !entry.height)) return "a " + text(entry.kind) + " needs a size WxH";
  const std::size_t texts = entry.kind == "logo" || entry.kind == "ledkey" || entry.kind == "indicator" || entry.kind == "pad"
                                ? 2
                                : 1;
  // The count is tested before texts[0] is read. Only the first text must be non-empty; a second
  // one may be empty and then reads as off in the kinds that hold a state there.
  if (entry.texts.size() < texts || entry.texts[0].empty()) return "missing text";
  if (entry.kind == "selector" && (entry.selected < 0 || entry.texts.size() < 2))
    return "a selector needs two or more options, one in [brackets]";
  if (entry.kind == "icon" && entry.texts[0] != "menu" && entry.texts[0] != "warning" && entry.texts[0] != "card")
    return "unknown icon " + text(entry.texts[0]);
  // The null string tells main that the line can be drawn.
  return {};
}

QImage render(const ImageEntry& entry, QSize size, int scale) {
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  // Makes the painter work in logical pixels, so it must be set before the painter is created. A
  // picture of 41 x 24 at scale 2 has 82 x 48 pixels, yet the drawing code still sees 41 x 24.
  image.setDevicePixelRatio(scale);
  // A new QImage holds uninitialised memory; without this, noise would show wherever the picture
  // paints nothing.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  kinds().at(entry.kind).draw(p, entry, size);
  p.end();
  return image;
}

// Returns the exit code, so main can report a problem and stop in one statement.
int fail(const QString& message) {
  std::fprintf(stderr, "mirel-render-images: %s\n", qPrintable(message));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before fonts are loaded or text is painted, as Qt's font database depends on it.
  QGuiApplication application(argc, argv);
  if (argc < 4) return fail("usage: mirel-render-images <table> <output folder> <font file>...");
  const QString tablePath = QString::fromLocal8Bit(argv[1]);
  const QDir out(QString::fromLocal8Bit(argv[2]));

  QFile tableFile(tablePath);
  if (!tableFile.open(QIODevice::ReadOnly)) return fail("cannot read " + tablePath);
  const auto table = ui_assets::parseImageTable(tableFile.readAll().toStdString());
  // Prints the whole list of parse errors before stopping, so one run shows them together. The
  // problems found later by check end the run at the first one.
  for (const auto& error : table.errors) std::fprintf(stderr, "%s: %s\n", qPrintable(tablePath), error.c_str());
  if (!table.errors.empty()) return 1;

  if (!out.mkpath("images") || !out.mkpath("fonts")) return fail("cannot create " + out.path());
  QString qrc;
  // The resource list is collected in memory and written only after the last image, so a run that
  // fails earlier does not touch an existing .qrc file.
  QTextStream resources(&qrc);
  resources << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";

  for (int i = 3; i < argc; ++i) {
    const QString fontPath = QString::fromLocal8Bit(argv[i]);
    const int id = QFontDatabase::addApplicationFont(fontPath);
    if (id < 0) return fail("cannot load the font " + fontPath);
    // Each file replaces the name, so the last one decides the family used for drawing. The files
    // should therefore be weights of one family.
    family = QFontDatabase::applicationFontFamilies(id).value(0);
    const QString name = QFileInfo(fontPath).fileName();
    // QFile::copy refuses to overwrite, so a copy from an earlier build has to go first. The
    // result is ignored: on a first run there is nothing to remove, and a file that stays makes
    // the copy below fail.
    QFile::remove(out.filePath("fonts/" + name));
    if (!QFile::copy(fontPath, out.filePath("fonts/" + name))) return fail("cannot copy " + fontPath);
    // The alias is the path the editor asks for; the text inside the element is the file's place
    // relative to the .qrc.
    resources << "  <file alias=\"assets/fonts/" << name << "\">fonts/" << name << "</file>\n";
  }

  // The table itself goes along: the editor names its image-only labels and buttons for
  // assistive tools by the texts printed in them.
  QFile::remove(out.filePath("images.txt"));
  if (!QFile::copy(tablePath, out.filePath("images.txt"))) return fail("cannot copy " + tablePath);
  resources << "  <file alias=\"assets/images.txt\">images.txt</file>\n";

  for (const auto& entry : table.images) {
    // Must come before the size and the drawing, which read texts and look up the kind without
    // handling errors of their own.
    if (const QString problem = check(entry); !problem.isEmpty())
      return fail(tablePath + ":" + QString::number(entry.line) + ": " + problem);
    // Worked out once for both scales, so the @2x picture has exactly twice the pixels of the
    // plain one, even where the width is fitted to the text.
    const QSize size = kinds().at(entry.kind).size(entry);
    for (const int scale : {1, 2}) {
      const QString file = text(entry.name) + (scale == 1 ? ".png" : "@2x.png");
      if (!render(entry, size, scale).save(out.filePath("images/" + file)))
        return fail("cannot write " + out.filePath("images/" + file));
      resources << "  <file alias=\"assets/images/" << file << "\">images/" << file << "</file>\n";
    }
  }
  resources << "</qresource>\n</RCC>\n";
  // The stream may still hold text in its buffer; without the flush the string written below could
  // lack its end.
  resources.flush();

  QFile qrcFile(out.filePath("mirel_assets.qrc"));
  if (!qrcFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || qrcFile.write(qrc.toUtf8()) < 0)
    return fail("cannot write " + qrcFile.fileName());
  return 0;
}
