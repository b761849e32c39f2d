#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "ui/snapshot/snapshot_model.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace ui {

// The bar of a running restore: the part done in the progress colour over the track.
class RestoreProgressBar : public QWidget {
 public:
  explicit RestoreProgressBar(QWidget* parent = nullptr);
  void setProgress(int applied, int total);
  double ratio() const { return ratio_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double ratio_ = 0.0;
};

// The differences view of a restore, on the dialog stack: a panel 720 x 520 like the
// editing dialogs, with the title, a summary, the table of differences (setting, the
// device's value, the snapshot's, a note), and Apply and Cancel. While the restore runs
// it shows the progress and no buttons; then the result in place of the summary, with
// Close. The table follows the restore (each change applied, sending, or not applied). It only shows what it is given and reports the clicks. UI thread only.
class SnapshotDialog : public QWidget {
 public:
  static constexpr int dialogWidth = 720;
  static constexpr int dialogHeight = 520;

  SnapshotDialog(std::function<void()> onApply, std::function<void()> onClose, QWidget* parent = nullptr);

  void showDifferences(const std::string& summary, const std::vector<DifferenceRow>& rows);
  void showProgress(int applied, int total, const std::vector<DifferenceRow>& rows);
  void showFinished(const std::string& title, const std::string& text, bool stopped,
                    const std::vector<DifferenceRow>& rows);

  QLabel* title() const { return title_; }
  QLabel* summary() const { return summary_; }
  QTableWidget* table() const { return table_; }
  RestoreProgressBar* progressBar() const { return progressBar_; }
  QLabel* progressText() const { return progressText_; }
  QPushButton* applyButton() const { return applyButton_; }
  QPushButton* closeButton() const { return closeButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showRows(const std::vector<DifferenceRow>& rows);

  QLabel* title_;
  QLabel* summary_;
  QTableWidget* table_;
  RestoreProgressBar* progressBar_;
  QLabel* progressText_;
  QPushButton* applyButton_;
  QPushButton* closeButton_;
};

}  // namespace ui
