/*
 * Looks up the sound card behind an ALSA sequencer client through a short-lived, non-blocking
 * sequencer handle; a failed open, a failed query or a negative card number all come back as
 * nullopt.
 */
#include <alsa/asoundlib.h>

#include "card_reader/linux/linux_card_reader.h"

namespace card_reader {

std::optional<int> alsaCardOfClient(int client) {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return std::nullopt;
  snd_seq_client_info_t* info = nullptr;
  std::optional<int> card;
  if (snd_seq_client_info_malloc(&info) == 0) {
    if (snd_seq_get_any_client_info(seq, client, info) == 0 && snd_seq_client_info_get_card(info) >= 0) {
      card = snd_seq_client_info_get_card(info);
    }
    snd_seq_client_info_free(info);
  }
  snd_seq_close(seq);
  return card;
}

}  // namespace card_reader
