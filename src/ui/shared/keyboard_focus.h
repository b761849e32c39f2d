#pragma once

#include <QRectF>
#include <vector>

class QPainter;
class QWidget;

namespace ui {

// Keyboard focus in the editor's window and dialogs. UI thread only.

// The controls that Tab reaches under `root`, in reading order: depth first through the
// widget tree, each widget's children in the order they were added, which is how every
// panel, row and dialog adds them (left to right, top to bottom). Only widgets that are
// shown, enabled and take Tab focus count; a hidden or disabled widget hides its
// children too (a dimmed body, a closed dialog).
std::vector<QWidget*> tabStops(const QWidget& root);

// Moves the keyboard focus to the next (or previous) tab stop under `root`, from the
// focused one (from the start or the end when the focus is elsewhere), wrapping around,
// and scrolls it into view. False when `root` holds no tab stop.
bool moveFocusWithin(QWidget& root, bool next);

// True when `widget` shows that it has the keyboard focus: it has it, and the user's
// last input was a key. A press of the pointer hides the mark until the next key, so
// a mouse user never sees it and a keyboard user always does.
bool showsFocus(const QWidget& widget);

// Starts following whether the user's last input was a key or the pointer (once per
// application; installLook() calls it).
void watchKeyboardUse();

// The focus mark, in the editor's accent: an outline 2 wide just inside `rect`, with
// corners of `radius`.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius);

}  // namespace ui
