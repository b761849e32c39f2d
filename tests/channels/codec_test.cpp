/*
 * Pins the byte format of the standard value codec, and of the method codec built on it, against
 * messages written out by hand. The table from goldenCases() feeds three tests: encoding and
 * decoding must both match it, cutting a message short must fail, and one byte too many must fail
 * where the valid message ends. Hand-made bad messages then check the error's reason and offset.
 * The method tests reuse the value encoding for calls and envelopes, so the same size and padding
 * rules apply there. No test depends on another, since each builds its own bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "channels/codec/method_codec.h"
#include "channels/codec/standard_codec.h"

namespace channels {
namespace {

using ::testing::HasSubstr;

// Takes `head` by value, so a braced list of bytes can be extended in place and calls can be
// nested. It adds no type or size byte; callers write those themselves.
Bytes concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// `n` bytes 0, 1, 2, ... wrapping at 256: a payload whose every byte is checked.
Bytes counting(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

// The bytes 'a', 'b', 'c', ... wrapping after 'z': text of length `n`.
std::string letters(std::size_t n) {
  std::string out(n, 'a');
  // The remainder is taken before narrowing, so index 25 gives 'z' and index 26 gives 'a' again.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + static_cast<int>(i % 26));
  return out;
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The ASSERT leaves only this function, so a case that fails to decode does not stop the caller's
// loop. It must come before value(), which needs a successful result.
void checkEncodeDecode(const Value& value, const Bytes& bytes) {
  EXPECT_EQ(encodeValue(value), bytes);
  auto decoded = decodeValue(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
  EXPECT_EQ(decoded.value(), value);
}

// One value and its exact encoding as a whole message. The position matters: the same float inside
// a longer message may need different padding.
struct GoldenCase {
  const char* name;
  Value value;
  Bytes bytes;
};

// Sizes up to 253 take one byte; 254 announces a two-byte size and 255 a four-byte size, both
// little-endian. So 254 is written FE FE 00, and 0x10000 is FF 00 00 01 00. A float's eight bytes
// start at a multiple of 8 from the message start: after the list holding "ab" its type byte is
// byte 6, so byte 7 is padding and the data fills bytes 8 to 15.
std::vector<GoldenCase> goldenCases() {
  // These lengths lie on either side of the switch from a one-byte to a two-byte size.
  const std::string s253 = letters(253), s254 = letters(254);
  return {
      {"null", Value(), {0x00}},
      {"true", Value(true), {0x01}},
      {"false", Value(false), {0x02}},
      {"int32 zero", Value(std::int32_t{0}), {0x03, 0x00, 0x00, 0x00, 0x00}},
      {"int32 little-endian", Value(std::int32_t{0x01020304}), {0x03, 0x04, 0x03, 0x02, 0x01}},
      {"int32 minus one", Value(std::int32_t{-1}), {0x03, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"int32 min", Value(std::numeric_limits<std::int32_t>::min()), {0x03, 0x00, 0x00, 0x00, 0x80}},
      {"int64 little-endian",
       Value(std::int64_t{0x0102030405060708}),
       {0x04, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"int64 small stays int64", Value(std::int64_t{1}), {0x04, 0x01, 0, 0, 0, 0, 0, 0, 0}},
      {"int64 min", Value(std::numeric_limits<std::int64_t>::min()), {0x04, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      // Alone in a message the float starts at byte 1: seven bytes of padding.
      {"float64 padded to 8", Value(1.0), {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"float64 negative", Value(-2.5), {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
      {"float64 infinity",
       Value(std::numeric_limits<double>::infinity()),
       {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F}},
      {"text empty", Value(""), {0x07, 0x00}},
      {"text", Value("hello"), {0x07, 0x05, 'h', 'e', 'l', 'l', 'o'}},
      {"text UTF-8 counts bytes", Value("\xC3\xA9"), {0x07, 0x02, 0xC3, 0xA9}},
      {"text 253 bytes: one size byte", Value(s253), concat({0x07, 0xFD}, textBytes(s253))},
      {"text 254 bytes: 254 + two bytes", Value(s254), concat({0x07, 0xFE, 0xFE, 0x00}, textBytes(s254))},
      {"bytes empty", Value(Bytes{}), {0x08, 0x00}},
      {"bytes", Value(Bytes{0x00, 0xF0, 0xFF}), {0x08, 0x03, 0x00, 0xF0, 0xFF}},
      {"bytes 253", Value(counting(253)), concat({0x08, 0xFD}, counting(253))},
      {"bytes 254", Value(counting(254)), concat({0x08, 0xFE, 0xFE, 0x00}, counting(254))},
      {"bytes 0xFFFF: last two-byte size", Value(counting(0xFFFF)), concat({0x08, 0xFE, 0xFF, 0xFF}, counting(0xFFFF))},
      {"bytes 0x10000: 255 + four bytes",
       Value(counting(0x10000)),
       concat({0x08, 0xFF, 0x00, 0x00, 0x01, 0x00}, counting(0x10000))},
      {"list empty", Value(ValueList{}), {0x0C, 0x00}},
      {"list", Value(ValueList{std::int32_t{1}, "a"}), {0x0C, 0x02, 0x03, 0x01, 0x00, 0x00, 0x00, 0x07, 0x01, 'a'}},
      {"list of 254 nulls", Value(ValueList(254)), concat({0x0C, 0xFE, 0xFE, 0x00}, Bytes(254, 0x00))},
      {"nested lists", Value(ValueList{ValueList{ValueList{}}, Value()}), {0x0C, 0x02, 0x0C, 0x01, 0x0C, 0x00, 0x00}},
      // Float padding counts from the start of the message, also inside a list.
      {"float64 in list after one byte",
       Value(ValueList{true, 1.0}),
       {0x0C, 0x02, 0x01, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"float64 in list after text",
       Value(ValueList{"ab", 1.5}),
       {0x0C, 0x02, 0x07, 0x02, 'a', 'b', 0x06, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"float64 already aligned",
       Value(ValueList{std::int32_t{7}, 2.0}),
       {0x0C, 0x02, 0x03, 0x07, 0x00, 0x00, 0x00, 0x06, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"map empty", Value(ValueMap{}), {0x0D, 0x00}},
      {"map", Value(ValueMap{{"a", std::int32_t{1}}}), {0x0D, 0x01, 0x07, 0x01, 'a', 0x03, 0x01, 0x00, 0x00, 0x00}},
      {"map keeps insertion order",
       Value(ValueMap{{"b", Value()}, {"a", true}}),
       {0x0D, 0x02, 0x07, 0x01, 'b', 0x00, 0x07, 0x01, 'a', 0x01}},
      {"map with integer key", Value(ValueMap{{std::int32_t{2}, false}}), {0x0D, 0x01, 0x03, 0x02, 0, 0, 0, 0x02}},
      {"map in list in map",
       Value(ValueMap{{"l", ValueList{ValueMap{{"k", Bytes{0x7F}}}}}}),
       {0x0D, 0x01, 0x07, 0x01, 'l', 0x0C, 0x01, 0x0D, 0x01, 0x07, 0x01, 'k', 0x08, 0x01, 0x7F}},
  };
}

TEST(StandardCodec, GoldenBytesRoundTrip) {
  for (const auto& c : goldenCases()) {
    // checkEncodeDecode does not know the case's name, so the trace adds it to failures reported
    // from there.
    SCOPED_TRACE(c.name);
    checkEncodeDecode(c.value, c.bytes);
  }
}

TEST(StandardCodec, EveryTruncationOfAValidMessageIsAnError) {
  for (const auto& c : goldenCases()) {
    // Trying every prefix costs quadratic time, too much for the two payloads of about 64 KiB. The
    // 254-byte cases stay in, so the two-byte size is still cut at each position.
    if (c.bytes.size() > 300) continue;  // the short forms cover every step of the large ones
    // Starts at zero, as an empty message is an error too, and stops before the full length, which
    // is valid. The span shows the decoder the first `n` bytes without copying.
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
      auto decoded = decodeValue(std::span(c.bytes.data(), n));
      EXPECT_FALSE(decoded.ok()) << c.name << " cut to " << n << " bytes";
    }
  }
}

TEST(StandardCodec, TrailingBytesAreAnError) {
  for (const auto& c : goldenCases()) {
    // The extra 0x00 would be a valid null on its own, so the failure comes from its being left
    // over and not from an unknown type.
    auto decoded = decodeValue(concat(c.bytes, {0x00}));
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_EQ(decoded.error().offset, c.bytes.size()) << c.name;
  }
}

// The encoder picks the shortest size form while the decoder takes all three, so decoding and
// encoding again need not give the same bytes. That is why the longer forms are only decoded here
// and not passed to checkEncodeDecode.
TEST(StandardCodec, LongerSizeFormsThanNeededAreAccepted) {
  checkEncodeDecode(Value("ab"), {0x07, 0x02, 'a', 'b'});
  auto twoByte = decodeValue(Bytes{0x07, 0xFE, 0x02, 0x00, 'a', 'b'});
  auto fourByte = decodeValue(Bytes{0x07, 0xFF, 0x02, 0x00, 0x00, 0x00, 'a', 'b'});
  ASSERT_TRUE(twoByte.ok());
  ASSERT_TRUE(fourByte.ok());
  EXPECT_EQ(twoByte.value(), Value("ab"));
  EXPECT_EQ(fourByte.value(), Value("ab"));
}

struct BadCase {
  const char* name;
  Bytes bytes;
  const char* reason;  // a part of the error's reason
  // Where the failing value's type byte stands, not where the bytes ran out: the cut float in a
  // list reports 2, the position of its 0x06.
  std::size_t offset;
};

// Declared counts are checked against the bytes left, taking at least one byte per list element
// and two per map entry. A map of 2 entries followed by 3 bytes is therefore refused at the map
// itself, offset 0, and not at the entry that is missing.
TEST(StandardCodec, MalformedMessagesAreErrors) {
  const BadCase cases[] = {
      {"empty", {}, "missing type byte", 0},
      {"type 5 (large integer) is not ours", {0x05, 0x01, '1'}, "unknown type byte 5", 0},
      {"type 9 (int32 list) is not ours", {0x09, 0x00}, "unknown type byte 9", 0},
      {"type 14 (float32 list) is not ours", {0x0E, 0x00}, "unknown type byte 14", 0},
      {"type 255", {0xFF}, "unknown type byte 255", 0},
      {"unknown type inside a list", {0x0C, 0x02, 0x00, 0x0A}, "unknown type byte 10", 3},
      {"text longer than the message", {0x07, 0x05, 'a'}, "exceeds the remaining bytes", 0},
      {"bytes declaring 4 GiB", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "exceeds the remaining bytes", 0},
      {"list declaring 4 billion elements", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "exceeds the remaining bytes", 0},
      {"list declaring more elements than bytes", {0x0C, 0x03, 0x00, 0x00}, "exceeds the remaining bytes", 0},
      {"map declaring more entries than pairs of bytes", {0x0D, 0x02, 0x00, 0x00, 0x00}, "exceeds the remaining bytes", 0},
      {"map with a key and no value", {0x0D, 0x01, 0x00}, "exceeds the remaining bytes", 0},
      {"two-byte size cut short", {0x08, 0xFE, 0x01}, "truncated size", 0},
      {"float padding cut short", {0x0C, 0x01, 0x06, 0x00}, "truncated float64", 2},
  };
  for (const auto& c : cases) {
    auto decoded = decodeValue(c.bytes);
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_THAT(decoded.error().reason, HasSubstr(c.reason)) << c.name;
    EXPECT_EQ(decoded.error().offset, c.offset) << c.name;
  }
}

// Builds `depth` lists of one element each around a null; depth 2 gives 0C 01 0C 01 00.
Bytes nestedLists(int depth) {
  Bytes out;
  for (int i = 0; i < depth; ++i) out.insert(out.end(), {0x0C, 0x01});
  // Without this null the innermost list would lack its element, and decoding would fail for that
  // reason whatever the depth.
  out.push_back(0x00);
  return out;
}

TEST(StandardCodec, NestingIsLimited) {
  // The limit is inclusive: exactly kMaxDecodeNesting lists decode, and one more is refused.
  EXPECT_TRUE(decodeValue(nestedLists(kMaxDecodeNesting)).ok());
  auto tooDeep = decodeValue(nestedLists(kMaxDecodeNesting + 1));
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error().reason, "nesting too deep");
  // Deep enough to overflow the stack without the limit.
  EXPECT_FALSE(decodeValue(nestedLists(1'000'000)).ok());
}

// --- method codec ------------------------------------------------------------------

TEST(MethodCodec, CallIsNameThenArguments) {
  // A call is two values back to back, with no count or wrapper around them. The sizes are written
  // by hand and must match the texts: 0x0E is the 14 bytes of the method name, 0x09 the 9 bytes of
  // the key.
  const Bytes bytes = concat(concat({0x07, 0x0E}, textBytes("getMidiDevices")),
                             concat(concat({0x0D, 0x01, 0x07, 0x09}, textBytes("direction")), {0x03, 0x01, 0, 0, 0}));
  EXPECT_EQ(encodeMethodCall("getMidiDevices", ValueMap{{"direction", std::int32_t{1}}}), bytes);
  auto decoded = decodeMethodCall(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
  // The extra parentheses keep the preprocessor from splitting the macro's argument at the commas
  // inside the braces.
  EXPECT_EQ(decoded.value(), (MethodCall{"getMidiDevices", ValueMap{{"direction", std::int32_t{1}}}}));
}

TEST(MethodCodec, FloatInArgumentsIsAlignedToTheWholeMessage) {
  // The name takes bytes 0-2, the float's type byte is byte 3: four bytes of padding.
  const Bytes bytes{0x07, 0x01, 'f', 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
  // Arguments encoded separately and then appended would carry seven bytes of padding instead of
  // four, so both parts have to be written into one message.
  EXPECT_EQ(encodeMethodCall("f", 0.5), bytes);
  auto decoded = decodeMethodCall(bytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().arguments, Value(0.5));
}

TEST(MethodCodec, MalformedCallsAreErrors) {
  // Each case breaks one rule. Two nulls, for example, are both readable values, but the first is
  // not a text and cannot be the name.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"name is not a text", {0x00, 0x00}},
      {"arguments missing", {0x07, 0x01, 'f'}},
      {"bytes after the arguments", {0x07, 0x01, 'f', 0x00, 0x00}},
      {"name cut short", {0x07, 0x03, 'f'}},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(decodeMethodCall(bytes).ok()) << name;
}

TEST(MethodCodec, EnvelopesGoldenBytes) {
  EXPECT_EQ(encodeSuccessEnvelope(Value(true)), (Bytes{0x00, 0x01}));
  // The envelope byte counts towards alignment: the float's type byte is byte 1, so six bytes of
  // padding follow, one fewer than for a float alone.
  EXPECT_EQ(encodeSuccessEnvelope(Value(1.0)), (Bytes{0x00, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  // After the leading 1 come code, message and details, in that order. Details left out are still
  // written, as the final null.
  EXPECT_EQ(encodeErrorEnvelope("error", std::string("No active stream to cancel")),
            concat(concat({0x01, 0x07, 0x05}, textBytes("error")),
                   concat(concat({0x07, 0x1A}, textBytes("No active stream to cancel")), {0x00})));
  // A missing message is written as null and not skipped, which keeps the details in third place.
  EXPECT_EQ(encodeErrorEnvelope("x", std::nullopt, Value(std::int32_t{3})),
            (Bytes{0x01, 0x07, 0x01, 'x', 0x00, 0x03, 0x03, 0, 0, 0}));
}

TEST(MethodCodec, RepliesDecodeToTheirKind) {
  auto success = decodeReply(Bytes{0x00, 0x07, 0x01, 'r'});
  ASSERT_TRUE(success.ok());
  EXPECT_EQ(success.value().kind, MethodReply::Kind::success);
  EXPECT_EQ(success.value().result, Value("r"));

  auto error = decodeReply(encodeErrorEnvelope("bad", std::string("Bad thing"), ValueList{true}));
  ASSERT_TRUE(error.ok());
  EXPECT_EQ(error.value().kind, MethodReply::Kind::error);
  EXPECT_EQ(error.value().error, (MethodError{"bad", "Bad thing", ValueList{true}}));

  auto withoutMessage = decodeReply(Bytes{0x01, 0x07, 0x01, 'x', 0x00, 0x00});
  ASSERT_TRUE(withoutMessage.ok());
  // A null message comes back as no message at all, which differs from an empty text.
  EXPECT_EQ(withoutMessage.value().error, (MethodError{"x", std::nullopt, Value()}));

  // A reply of no bytes is a valid answer, not a truncated one. It is also what a messenger gives
  // when no handler is set, so a call nobody handles decodes as not implemented.
  auto empty = decodeReply(Bytes{});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value().kind, MethodReply::Kind::notImplemented);
}

TEST(MethodCodec, MalformedRepliesAreErrors) {
  // The bytes around each fault are well formed, so only the named rule can cause the error. In
  // the case of the wrong message type, a complete int32 stands where a text or null belongs, and
  // the details still follow.
  const std::pair<const char*, Bytes> cases[] = {
      {"unknown envelope", {0x02, 0x00}},
      {"success without a value", {0x00}},
      {"success with bytes after the value", {0x00, 0x00, 0x00}},
      {"error code not a text", {0x01, 0x00, 0x00, 0x00}},
      {"error message neither text nor null", {0x01, 0x07, 0x01, 'x', 0x03, 0, 0, 0, 0, 0x00}},
      {"error without details", {0x01, 0x07, 0x01, 'x', 0x00}},
      {"error with bytes after the details", {0x01, 0x07, 0x01, 'x', 0x00, 0x00, 0x00}},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(decodeReply(bytes).ok()) << name;
}

}  // namespace
}  // namespace channels
