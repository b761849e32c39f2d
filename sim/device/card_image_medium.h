#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sim/device/device.h"
#include "sim/device/fat_image.h"

namespace sim {

// The card image file `path` read as the device reads its card (readFatCard); none,
// with `error` set, when it is no file or holds no FAT file system.
std::optional<FatCard> readCardImage(const std::string& path, std::string& error);

// The device's card as a card image file that a USB card reader lends to the computer
// in file transfer mode (mirel-sim --card-image): the mass-storage function of a USB
// gadget, whose LUN folder in configfs (…/functions/mass_storage.0/lun.0) gets the
// image as its medium when the device enters the mode (`file`) and loses it when the
// device leaves (`forced_eject`, whatever the computer still holds; `file` emptied on a
// kernel without it). Then the device reads the image again, as the device reads a card
// that comes back: what the computer wrote is what it lists.
//
// Without a LUN folder the image is only read back (a test, or a user who mounts the
// image by hand meanwhile). What goes wrong is said through `say` (one line, no
// newline) and never stops the device: an image that cannot be read lists no files.
// Device's thread only.
class CardImageMedium final : public CardMedium {
 public:
  CardImageMedium(std::string image, std::optional<std::string> lun, std::function<void(const std::string&)> say);

  void lend() override;
  std::optional<CardContents> takeBack() override;

 private:
  // Writes `text` into the LUN's attribute `name`; false (said) when it cannot.
  bool writeAttribute(const std::string& name, const std::string& text);

  std::string image_;
  std::optional<std::string> lun_;
  std::function<void(const std::string&)> say_;
};

}  // namespace sim
