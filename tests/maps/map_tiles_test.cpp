// The tile gate's rules: an image is judged a tile or not from its header alone, a provider
// definition always becomes a whole one pointing at the gate, and a redirect stays on the host
// the definition names.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "maps/map_tiles.h"

namespace veyrol {
namespace {

using display::TileHeader;

// Checks the gate's decisions as plain functions on strings, with no network and no files. The
// helpers build the first bytes of PNG and JPEG files by hand, with numbers big-endian as both
// formats have them, so the header check can be given sizes and cuts an encoder would not produce.
// After that come the rewriting of a provider's definition, the filling of a tile URL, the
// comparison of origins and the reading of the gate's own paths. The tables set good input beside
// near misses, which shows where each limit lies.
std::string be32(unsigned long v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Keeps the low 16 bits only, so v has to stay below 65536: 600 becomes 0x02 0x58.
std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// A PNG's signature and IHDR chunk (the CRC is not judged), then the rest of a file.
std::string png(unsigned long width, unsigned long height) {
  // The IHDR length of 13 is 4 for the width, 4 for the height and the 5 bytes after them. The
  // width starts at offset 16 and the height at 20. The explicit length 5 is needed because those
  // bytes contain zeros, at which a plain literal would end.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x06\x00\x00\x00", 5) + be32(0) + be32(0) + "IDAT";
}

// SOI, the segments given, then a baseline (or other) frame header.
std::string jpeg(unsigned width, unsigned height, const std::string& before = "", char frame = '\xc0') {
  // The length 17 counts itself: 2, then 1 for the precision, 2 and 2 for the sides, and 10 for
  // the component count and three components. JPEG puts the height before the width, the other way
  // round from PNG.
  return std::string("\xff\xd8", 2) + before + "\xff" + frame + be16(17) + "\x08" + be16(height) + be16(width) +
         std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10) + "\xff\xda";
}
// The length field includes its own two bytes, so a payload of 60000 is written as 60002 and the
// largest possible is 65533. The filler is not 0xff, so no marker can appear inside the payload.
std::string segment(char marker, std::size_t payload) {
  return std::string("\xff") + marker + be16(static_cast<unsigned>(payload + 2)) + std::string(payload, 'e');
}
// 18 bytes in all: 2 of marker, 2 of length, 14 of payload. JpegCutInTheFrame therefore keeps 2 +
// 18 + 6 = 26 bytes and ends after the first byte of the height.
const std::string kJfif = segment('\xe0', 14);

struct HeaderCase {
  const char* name;
  std::string bytes;
  TileHeader expected;
};
// Prints the name alone, since the bytes are binary and can run to tens of thousands.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class TileHeaderTest : public testing::TestWithParam<HeaderCase> {};

// The ways to fail are kept apart: NeedMore is for a start that further bytes may still complete,
// even an empty one, NotAnImage for bytes that cannot become a usable image, and TooLarge for a
// side over 512.
TEST_P(TileHeaderTest, JudgesTheImageByItsHeader) {
  EXPECT_EQ(display::checkTileHeader(GetParam().bytes), GetParam().expected);
}

// The width 0x80000000 would be negative as a signed 32-bit number and slip under the limit.
// PngCutInTheHeight keeps 22 bytes, two of the height's four. Marker 0xc4 lies among the frame
// markers but holds Huffman tables; read as a frame, its filler would give a height of 0x6565, or
// 25957, and the case would come out as TooLarge. A scan before any frame is final, because the
// size should have come first.
INSTANTIATE_TEST_SUITE_P(
    Images, TileHeaderTest,
    testing::Values(
        HeaderCase{"Png256", png(256, 256), TileHeader::Fits},
        HeaderCase{"Png512", png(512, 512), TileHeader::Fits},
        HeaderCase{"PngNarrowButShort", png(1, 512), TileHeader::Fits},
        HeaderCase{"PngBomb20000", png(20000, 20000), TileHeader::TooLarge},
        HeaderCase{"PngOnePixelTooWide", png(513, 256), TileHeader::TooLarge},
        HeaderCase{"PngOnePixelTooHigh", png(256, 513), TileHeader::TooLarge},
        HeaderCase{"PngHugeWidthThatWouldWrap", png(0x80000000ul, 1), TileHeader::TooLarge},
        HeaderCase{"PngZeroWidth", png(0, 256), TileHeader::NotAnImage},
        HeaderCase{"PngFirstChunkNotIhdr", std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IDAT" + std::string(13, 0),
                   TileHeader::NotAnImage},
        HeaderCase{"PngSignatureOnly", std::string("\x89PNG\r\n\x1a\n", 8), TileHeader::NeedMore},
        HeaderCase{"PngCutInTheHeight", png(256, 256).substr(0, 22), TileHeader::NeedMore},
        HeaderCase{"FirstByteOfAPng", std::string("\x89"), TileHeader::NeedMore},
        HeaderCase{"Nothing", std::string(), TileHeader::NeedMore},
        HeaderCase{"Jpeg256", jpeg(256, 256, kJfif), TileHeader::Fits},
        HeaderCase{"Jpeg512Progressive", jpeg(512, 512, kJfif, '\xc2'), TileHeader::Fits},
        HeaderCase{"JpegAfterLongExifAndFillBytes", jpeg(256, 256, segment('\xe1', 60000) + "\xff\xff"),
                   TileHeader::Fits},
        HeaderCase{"JpegBomb", jpeg(20000, 20000, kJfif), TileHeader::TooLarge},
        HeaderCase{"JpegTooHighOnly", jpeg(256, 600, kJfif), TileHeader::TooLarge},
        HeaderCase{"JpegHuffmanTablesAreNoFrame", jpeg(256, 256, segment('\xc4', 30)), TileHeader::Fits},
        HeaderCase{"JpegCutInTheExif", jpeg(256, 256, segment('\xe1', 60000)).substr(0, 3000), TileHeader::NeedMore},
        HeaderCase{"JpegCutInTheFrame", jpeg(256, 256, kJfif).substr(0, 2 + kJfif.size() + 6), TileHeader::NeedMore},
        HeaderCase{"JpegScanBeforeAnyFrame", std::string("\xff\xd8", 2) + kJfif + "\xff\xda" + be16(8),
                   TileHeader::NotAnImage},
        HeaderCase{"JpegGarbageBetweenSegments", std::string("\xff\xd8", 2) + kJfif + "xx", TileHeader::NotAnImage},
        HeaderCase{"Gzip", std::string("\x1f\x8b\x08\x00", 4), TileHeader::NotAnImage},
        HeaderCase{"HtmlErrorPage", std::string("<html>"), TileHeader::NotAnImage},
        HeaderCase{"Gif", std::string("GIF89a\x00\x01\x00\x01", 10), TileHeader::NotAnImage}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The placeholders have to survive in the definition, since it is the plugin that fills them in.
const std::string kGate = "http://127.0.0.1:4000/tile/map/street/%z/%x/%y";

TEST(GateDefinitionTest, AUsableDefinitionPointsAtTheGateAndKeepsTheRest) {
  // The definition has an ID of its own, so the fallback passed last does not show in the result.
  const auto g = display::gateDefinition(
      R"({"UrlTemplate":"https://tiles.example.org/%z/%y/%x.jpg","ImageFormat":"jpg","QImageFormat":"RGB888",)"
      R"("ID":"esri","MaximumZoomLevel":17,"MapCopyRight":"Esri","DataCopyRight":"Esri and co","Extra":1})",
      "", kGate, "fallback");
  // The provider's template comes back beside the JSON, and inside the JSON the gate's takes its
  // place. Everything else stays, even the key Extra.
  EXPECT_EQ(g.upstreamTemplate, "https://tiles.example.org/%z/%y/%x.jpg");
  EXPECT_EQ(g.problem, "");
  const auto j = nlohmann::json::parse(g.json);
  EXPECT_EQ(j["UrlTemplate"], kGate);
  EXPECT_EQ(j["ImageFormat"], "jpg");
  EXPECT_EQ(j["QImageFormat"], "RGB888");
  EXPECT_EQ(j["ID"], "esri");
  EXPECT_EQ(j["MaximumZoomLevel"], 17);
  EXPECT_EQ(j["MapCopyRight"], "Esri");
  EXPECT_EQ(j["DataCopyRight"], "Esri and co");
  EXPECT_EQ(j["Extra"], 1);
}

// A failed read has a readError and an empty body; a read that worked has an empty readError and a
// body that is itself unusable.
struct BadDefinition {
  const char* name;
  std::string body, readError;
};
void PrintTo(const BadDefinition& c, std::ostream* os) { *os << c.name; }

class UnusableDefinitionTest : public testing::TestWithParam<BadDefinition> {};

// Whatever went wrong, the plugin gets all it needs to take the definition, and no upstream is
// left to reach: a plugin short of a definition would fall back to hosts of its own.
TEST_P(UnusableDefinitionTest, StillGivesTheGateAWholeDefinitionWithNothingBehindIt) {
  const auto g = display::gateDefinition(GetParam().body, GetParam().readError, kGate, "veyrol-none");
  EXPECT_EQ(g.upstreamTemplate, "");
  EXPECT_NE(g.problem, "");
  // The last argument turns exceptions off: text that does not parse gives a discarded value,
  // which is not an object, so the next check fails and shows the text.
  const auto j = nlohmann::json::parse(g.json, nullptr, false);
  ASSERT_TRUE(j.is_object()) << g.json;
  EXPECT_EQ(j["UrlTemplate"], kGate);
  for (const char* key : {"ImageFormat", "QImageFormat", "ID", "MapCopyRight", "DataCopyRight"}) {
    SCOPED_TRACE(key);
    // contains() has to come first, because reading a missing key of a const object is undefined
    // in this library.
    EXPECT_TRUE(j.contains(key) && j[key].is_string());
  }
  // Holds even for WrongTypesOfTheRest, where the level arrives as the text "19".
  EXPECT_TRUE(j["MaximumZoomLevel"].is_number_integer());
}

// The template cases each break one rule: a file URL is no web address, a placeholder in the host
// would change the server from tile to tile, text before an @ is a user name and the real host
// follows it, and without %y all rows would share one tile.
INSTANTIATE_TEST_SUITE_P(
    Definitions, UnusableDefinitionTest,
    testing::Values(BadDefinition{"NotFound", "", "Error transferring - server replied: Not Found"},
                    BadDefinition{"ConnectionRefused", "", "Connection refused"},
                    BadDefinition{"NotJson", "<html>404</html>", ""},
                    BadDefinition{"JsonArray", "[1,2]", ""},
                    BadDefinition{"NoTemplate", R"({"ImageFormat":"png"})", ""},
                    BadDefinition{"TemplateNotAString", R"({"UrlTemplate":7})", ""},
                    BadDefinition{"PlainFileTemplate", R"({"UrlTemplate":"file:///etc/%z/%x/%y"})", ""},
                    BadDefinition{"PlaceholderInTheHost", R"({"UrlTemplate":"https://%z.example.org/%x/%y.png"})", ""},
                    BadDefinition{"UserNameBeforeTheHost", R"({"UrlTemplate":"https://tiles.org@evil.example/%z/%x/%y"})", ""},
                    BadDefinition{"NoPlaceholderForY", R"({"UrlTemplate":"https://tiles.example.org/%z/%x.png"})", ""},
                    BadDefinition{"WrongTypesOfTheRest",
                                  R"({"UrlTemplate":3,"ImageFormat":1,"ID":[],"MaximumZoomLevel":"19"})", ""}),
    [](const testing::TestParamInfo<BadDefinition>& info) { return std::string(info.param.name); });

// The numbers are passed as z, x, y whatever the order in the template, so %z/%y/%x gives
// 16/22738/34868. Other percent signs, such as the escaped space %20, stay as they are.
TEST(TileTemplateTest, PlaceholdersAreFilledInAnyOrder) {
  EXPECT_EQ(display::fillTileTemplate("https://a.org/%z/%x/%y.png", 3, 4, 5), "https://a.org/3/4/5.png");
  EXPECT_EQ(display::fillTileTemplate("https://a.org/tile/%z/%y/%x", 16, 34868, 22738),
            "https://a.org/tile/16/22738/34868");
  EXPECT_EQ(display::fillTileTemplate("https://a.org/%20%q/%z", 1, 2, 3), "https://a.org/%20%q/1");
}

// The second argument is the whole template with its placeholders, of which only the origin
// counts. Hosts compare without regard to case, and 443 is the default port of https, so writing
// it out changes nothing. A subdomain is another host.
TEST(SameOriginTest, OnlyTheSchemeHostAndPortOfTheDefinitionCount) {
  const struct {
    const char* name;
    const char* to;
    bool same;
  } cases[] = {
      {"OtherPath", "https://tiles.example.org/other/1.png", true},
      {"HostInCapitals", "https://TILES.example.org/1.png", true},
      {"DefaultPortSpelledOut", "https://tiles.example.org:443/1.png", true},
      {"OtherHost", "https://c.tile.openstreetmap.org/1.png", false},
      {"SubdomainOfIt", "https://a.tiles.example.org/1.png", false},
      {"PlainHttp", "http://tiles.example.org/1.png", false},
      {"OtherPort", "https://tiles.example.org:8443/1.png", false},
      {"UserNameTrick", "https://tiles.example.org@evil.example/1.png", false},
      {"NoScheme", "tiles.example.org/1.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display::sameOrigin(c.to, "https://tiles.example.org/%z/%x/%y.png"), c.same);
  }
  // An IPv6 host has colons of its own, so the port is what follows the closing bracket. 99999 is
  // over the highest port, 65535, and leaves no origin at all.
  ASSERT_TRUE(display::urlOrigin("http://[::1]:8080/a"));
  EXPECT_EQ(display::urlOrigin("http://[::1]:8080/a")->port, 8080);
  EXPECT_FALSE(display::urlOrigin("http://host:99999/a"));
}

TEST(GatePathTest, ReadsTheGatesOwnPathsOnly) {
  const auto repo = display::parseGatePath("/repo/labels/night-transit");
  ASSERT_TRUE(repo);
  EXPECT_EQ(repo->kind, display::GatePath::Definition);
  EXPECT_EQ(repo->layer, "labels");
  EXPECT_EQ(repo->name, "night-transit");
  const auto tile = display::parseGatePath("/tile/map/satellite/16/34868/22738");
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->kind, display::GatePath::Tile);
  EXPECT_EQ(tile->layer, "map");
  EXPECT_EQ(tile->name, "satellite");
  EXPECT_EQ(tile->z, 16);
  EXPECT_EQ(tile->x, 34868);
  EXPECT_EQ(tile->y, 22738);
  // Near misses: a name of dots, an unknown layer, a trailing slash, too few or too many numbers,
  // a sign, a letter, a zoom of 99, a number too large for 32 bits, no leading slash, and nothing.
  // Each gives no result instead of a partly filled one.
  for (const char* path : {"/repo/map/../etc", "/repo/other/street", "/repo/map/street/", "/tile/map/street/1/2",
                           "/tile/map/street/1/2/-3", "/tile/map/street/1/2/3/4", "/tile/map/street/a/2/3",
                           "/tile/map/street/99/2/3", "/tile/map/street/1/2/99999999999", "repo/map/street", ""}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(display::parseGatePath(path));
  }
}

}  // namespace
}  // namespace veyrol
