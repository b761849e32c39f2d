/*
 * Reads the pads' files from a card image and passes that image to a USB gadget's LUN and back, by
 * writing the LUN's configfs attributes. lend and takeBack are a pair: takeBack first ends the
 * loan and then reads the image again, so that what the computer changed shows up. Without a LUN
 * nothing is lent, but the image is still read again. Both report failures through say_ alone.
 */
#include "sim/device/card_image_medium.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace sim {

std::optional<FatCard> readCardImage(const std::string& path, std::string& error) {
  auto image = FileImage::open(path, error);
  if (!image) return std::nullopt;
  auto card = readFatCard(*image, error);
  if (!card) error = path + ": " + error;
  return card;
}

CardImageMedium::CardImageMedium(std::string image, std::optional<std::string> lun,
                                 std::function<void(const std::string&)> say)
    : image_(std::move(image)), lun_(std::move(lun)), say_(std::move(say)) {}

// Callers check lun_ first, as it is dereferenced here. Without O_CREAT a missing attribute is an
// error and no file is created.
bool CardImageMedium::writeAttribute(const std::string& name, const std::string& text) {
  const std::string path = *lun_ + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Saved now because close can change errno.
  const int why = errno;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) say_("card: " + path + " cannot be written: " + std::strerror(why));
  return written;
}

void CardImageMedium::lend() {
  if (!lun_) return;
  // The configfs attribute takes an absolute path.
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(image_, ec).string();
  if (writeAttribute("file", ec ? image_ : absolute)) say_("card: " + image_ + " lent to the computer as the medium of " + *lun_);
}

std::optional<CardContents> CardImageMedium::takeBack() {
  if (lun_) {
    std::error_code ec;
    const bool forced = std::filesystem::exists(*lun_ + "/forced_eject", ec);
    if (forced ? writeAttribute("forced_eject", "1") : writeAttribute("file", "")) say_("card: taken back from " + *lun_);
  }
  std::string error;
  auto card = readCardImage(image_, error);
  if (!card) {
    say_("card: " + error + ": the device lists no files");
    // An unreadable image gives an empty card and not none, so the device carries on without
    // files.
    return CardContents{};
  }
  std::size_t files = 0;
  for (const auto& pad : card->contents.pads) files += pad.size();
  say_("card: read again, " + std::to_string(files) + " files on the pads");
  return std::move(card->contents);
}

}  // namespace sim
