#include "ui/sound_pad/sound_pad_row.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/shared/accessibility.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/text_label.h"
#include "ui/shared/widget_subscription.h"
#include "ui/sound_pad/sound_pad_button.h"
#include "ui/sound_pad/sound_pad_panel_state.h"

namespace ui {

using constants::AppColors;

namespace {

constexpr int fileTopSpace = 5;
// The least room between two elements of a row, so they never touch in a narrow window.
constexpr int minGap = 6;
constexpr int hintPixelSize = 12;
constexpr int hintMaxLines = 10;
constexpr int hintPadding = 8;
constexpr int fileGrowStretch = 1000;  // against 1 for each gap between the columns

// How assistive tools call a pad: the panel's title and the number printed on the pad.
QString padName(int pad) {
  // Pads count from 0 in the code and from 1 on the panel, so pad 0 is named with a 1.
  return assetText(constants::AppImages::soundPadLabel) + QLatin1Char(' ') + QString::number(pad + 1);
}

// A selector of the row: its label picture above the drop-down, `topSpace` apart. The
// drop-down is named by its label, and its pad is its description.
QWidget* labelled(AssetImage* label, QWidget* dropdown, int topSpace, int pad, QWidget* parent) {
  dropdown->setAccessibleName(label->accessibleName());
  dropdown->setAccessibleDescription(padName(pad));
  auto* select = new QWidget(parent);
  auto* column = new QVBoxLayout(select);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(topSpace);
  column->addWidget(label, 0, Qt::AlignLeft);
  // A drop-down that grows takes the column's whole width.
  const bool grows = dropdown->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
  column->addWidget(dropdown, 0, grows ? Qt::Alignment() : Qt::AlignLeft);
  if (grows) select->setMaximumWidth(dropdown->maximumWidth());
  return select;
}

// The file menu of a pad whose folder holds no files: where to put them, nothing to
// choose.
MenuChildFactory storageHint(int pad) {
  // This returns a factory, so each call builds a fresh label. It captures only the pad number, by
  // value, and can therefore run after the row's constructor has returned.
  return [pad] {
    QLabel* hint = textLabel(hintPixelSize, AppColors::label, QFont::Normal, nullptr, fileStorageHint(pad));
    hint->setWordWrap(true);
    hint->setContentsMargins(hintPadding, hintPadding, hintPadding, hintPadding);
    hint->setFixedWidth(fileHintWidth);
    // Room for ten lines plus the padding above and below: with a line spacing of 15 pixels that
    // is 15 * 10 + 2 * 8 = 166.
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * hintMaxLines + 2 * hintPadding);
    return hint;
  };
}

// The one local file of a drag, if that is what it carries.
std::optional<std::string> droppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile().toStdString();
}

AppDropdownOptions fileOptions(bool isMax, int pad, const SoundPadRow::AddFile& onAddFile) {
  AppDropdownOptions options;
  if (onAddFile) options.actions.push_back(MenuAction{std::string(addFileAction), [onAddFile, pad] { onAddFile(pad, std::nullopt); }});
  options.width = isMax ? maxFileFaceWidth : fileFaceWidth;
  options.menuWidth = fileMenuWidth;
  options.alignment = Qt::AlignLeft;
  options.hint = std::string(noneAssigned);
  return options;
}

AppDropdownOptions selectorOptions(const PadSelector& selector, bool isMax) {
  AppDropdownOptions options;
  options.width = isMax ? selector.maxFaceWidth : selector.faceWidth;
  return options;
}

}  // namespace

SoundPadRow::SoundPadRow(SoundPadPanelState& state, int pad, bool isMax, AddFile onAddFile, QWidget* parent)
    : QWidget(parent),
      pad_(pad),
      onAddFile_(std::move(onAddFile)),
      button_(new SoundPadButton([&state, pad](bool pressed) {
        if (pressed) {
          state.pressPad(pad);
        } else {
          state.releasePad(pad);
        }
      })),
      file_(new AppAutoCloseDropdown<midi::FileName>(
          state.isInitialized(), std::nullopt, {},
          [&state, pad](const midi::FileName& chosen) { state.chooseFile(pad, chosen); },
          fileOptions(isMax, pad, onAddFile_))) {
  setAcceptDrops(static_cast<bool>(onAddFile_));
  button_->setAccessibleName(padName(pad));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(button_, 0, Qt::AlignBottom);
  fileLabel_ = new AssetImage(std::string(constants::AppImages::fileLabel));
  row->addSpacing(minGap);
  row->addStretch(1);
  // A wider window widens the file's face first (file names are long), then spreads the
  // columns apart.
  file_->growUpTo(fileFaceGrowWidth);
  row->addWidget(labelled(fileLabel_, file_, fileTopSpace, pad, this), fileGrowStretch, Qt::AlignBottom);
  for (std::size_t i = 0; i < padSelectors.size(); ++i) {
    const PadSelector& selector = padSelectors[i];
    if (selector.maxOnly && !isMax) continue;
    auto* dropdown = new AppAutoCloseDropdown<int>(
        state.isInitialized(), state.setting(selector.setting, pad).value(), padSettingEntries(selector.setting),
        [&state, pad, setting = selector.setting](const int& value) { state.choose(setting, pad, value); },
        selectorOptions(selector, isMax));
    selectors_[i] = dropdown;
    row->addSpacing(minGap);
    row->addStretch(1);
    row->addWidget(labelled(new AssetImage(std::string(selector.labelImage)), dropdown, selector.topSpace, pad, this), 0,
                   Qt::AlignBottom);
    listen(dropdown, state.setting(selector.setting, pad), "Listening to a pad setting", [dropdown](int value) { dropdown->setValue(value); });
  }

  auto showButton = [button = button_](const PadButtonView& view) {
    button->setImage(view.image);
    button->setEnabledForPress(view.enabled);
  };
  auto showFile = [file = file_, pad](const FileSelectView& view) {
    file->setMenuChildren(view.entries.empty() ? std::vector<MenuChildFactory>{storageHint(pad)}
                                               : std::vector<MenuChildFactory>{});
    file->setItems(view.entries);
    file->setValue(view.value);
  };
  showButton(state.padButton(pad).value());
  showFile(state.file(pad).value());
  listen(button_, state.padButton(pad), "Listening to a pad button", showButton);
  listen(file_, state.file(pad), "Listening to a pad file", showFile);
}

void SoundPadRow::dragEnterEvent(QDragEnterEvent* event) {
  if (onAddFile_ && droppedFile(event->mimeData())) event->acceptProposedAction();
}

void SoundPadRow::dropEvent(QDropEvent* event) {
  const auto file = droppedFile(event->mimeData());
  if (!onAddFile_ || !file) return;
  event->acceptProposedAction();
  onAddFile_(pad_, file);
}

AppAutoCloseDropdown<int>* SoundPadRow::selector(PadSetting setting) const {
  for (std::size_t i = 0; i < padSelectors.size(); ++i)
    if (padSelectors[i].setting == setting) return selectors_[i];
  return nullptr;
}

}  // namespace ui
