#pragma once

#include <string>
#include <vector>

namespace monitor {

// What a block of MIDI traffic means, in a few words, for the monitor's rows and the
// command line: "identity request", "parameter change batteryType = 2",
// "acknowledgement keepAlive", "global setting dump, 182 bytes", …
//
// Every message kind the editor and the device exchange is read with the editor's own
// parsers, so the monitor says what the editor understood: a message that a parser
// refuses reads "… not understood" with its size. A block is usually one whole message;
// one that holds several gets each one's meaning, separated by "; ", and a piece of a
// message, or bytes outside any, say so. Any bytes (values outside 0–255 included) are
// safe to give.
std::string describeBlock(const std::vector<int>& block);

// True for the keep-alive request (F0 52 00 00 31 0B F7) and its acknowledgement
// (F0 52 00 00 00 0B F7): the exchange that runs twice a second while connected.
bool isKeepAlive(const std::vector<int>& block);

}  // namespace monitor
