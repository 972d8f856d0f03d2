// Where the map's tiles come from and where they are kept: the plugins' two repository
// addresses for a URL or a folder, the file URL of a folder, and a cache folder of each
// provider's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "maps/map_sources.h"

namespace veyrol {
namespace {

namespace fs = std::filesystem;

// Tables of inputs with their exact expected text check provider addresses, file URLs and SHA-256
// digests, and two plain tests cover a relative folder and the tile cache. The cache test follows
// the whole path: provider text becomes a base address, the address a digest, and the digest's
// start a folder name. It computes the expected name with sha256Hex itself, so a wrong hash is
// caught only by the digest vectors. A row's name becomes part of its test's name and so must be
// unique in its suite, with no blanks or punctuation.
struct AddressCase {
  const char* name;
  std::string providers;
  std::string base;
  // GoogleTest finds this by argument-dependent lookup; without it a failing row would be shown as
  // the raw bytes of the struct.
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

class ProviderAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ProviderAddressTest, BaseEndsInASlashAndLabelsLiveBelowIt) {
  const AddressCase& c = GetParam();
  const maps::ProviderAddresses a = maps::providerAddresses(c.providers, "/opt/veyrol");
  EXPECT_EQ(a.base, c.base);
  // Built from the expected base, not from a.base, so a wrong base cannot hide behind labels that
  // match it.
  EXPECT_EQ(a.labels, c.base + "labels/");
}

// The folder /opt/veyrol shows up only for the empty text, with map-providers below it. A folder
// becomes a file URL with its blank as %20, while a URL keeps its text. Either way one slash ends
// the base: the second row gains it, the third already has it.
INSTANTIATE_TEST_SUITE_P(
    Sources, ProviderAddressTest,
    ::testing::Values(AddressCase{"TheAssetsOwnFolder", "", "file:///opt/veyrol/map-providers/"},
                      AddressCase{"AUrlKeepsItsText", "http://127.0.0.1:8080/repo", "http://127.0.0.1:8080/repo/"},
                      AddressCase{"AUrlWithItsSlash", "https://example.org/tiles/", "https://example.org/tiles/"},
                      AddressCase{"AnAbsoluteFolder", "/srv/my maps", "file:///srv/my%20maps/"}),
    [](const auto& info) { return std::string(info.param.name); });

// The result depends on the working directory, so the expected text is computed: run in /tmp, the
// path part is /tmp/repo/.
TEST(ProviderAddresses, ARelativeFolderBecomesItsAbsolutePath) {
  const maps::ProviderAddresses a = maps::providerAddresses("repo", "/opt/veyrol");
  EXPECT_EQ(a.base, maps::fileUrl(fs::absolute("repo")) + "/");
}

struct UrlCase {
  const char* name;
  std::string path, url;
  friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class FileUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(FileUrlTest, EncodesWhatAPathMayNotHold) { EXPECT_EQ(maps::fileUrl(GetParam().path), GetParam().url); }

// A bare ? or # would end the path and start a query or fragment. The percent sign must be encoded
// too, or a literal %20 in a name would read as a blank. Other bytes are encoded one by one in
// upper-case hex, so the two bytes of é give %C3%A9.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileUrlTest,
    ::testing::Values(UrlCase{"Plain", "/a/b-c_d.e~f", "file:///a/b-c_d.e~f"},
                      UrlCase{"SubDelimitersStay", "/a!$&'()*+,;=:@", "file:///a!$&'()*+,;=:@"},
                      UrlCase{"QueryAndFragmentAreEncoded", "/x?y#z", "file:///x%3Fy%23z"},
                      UrlCase{"PercentAndBlank", "/100% done", "file:///100%25%20done"},
                      UrlCase{"NonAsciiAsUtf8Bytes", "/caf\xc3\xa9", "file:///caf%C3%A9"},
                      UrlCase{"BracketsStayBracesGo", "/[a]{b}|c", "file:///[a]%7Bb%7D%7Cc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileCacheFolder, TheAppsOwnProvidersKeepTheFolderAndOthersGetOneEach) {
  const fs::path root = "/home/owner/.cache";
  const fs::path own = root / "Veyrol" / "tiles";
  auto folderFor = [&](const std::string& providers) {
    return maps::tileCacheFolder({}, root, providers, maps::providerAddresses(providers, "/opt/veyrol"));
  };
  EXPECT_EQ(folderFor(""), own);
  const fs::path a = folderFor("http://127.0.0.1:8080/repo");
  const fs::path b = folderFor("http://127.0.0.1:8081/repo");
  EXPECT_EQ(a.parent_path(), own);
  EXPECT_NE(a, b);
  // Both spellings give a base ending in repo/, and that base is what gets hashed.
  EXPECT_EQ(folderFor("http://127.0.0.1:8080/repo/"), a) << "the same address, with or without its slash";
  // The name earlier versions gave the folder, so their tiles are found again.
  EXPECT_EQ(a.filename(), "providers-" + maps::sha256Hex("http://127.0.0.1:8080/repo/").substr(0, 16));
  // A folder given outright wins and is returned as it is, with no subfolder for the provider.
  EXPECT_EQ(maps::tileCacheFolder("/some/folder", root, "http://127.0.0.1:8080/repo", {}), "/some/folder");
}

struct DigestCase {
  const char* name;
  std::string bytes, hex;
  friend void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }
};

class Sha256Test : public ::testing::TestWithParam<DigestCase> {};

// The comparison is exact, so the digest must be lower-case hex. The million bytes fill 15625
// blocks of 64 exactly, which leaves the padding and length a block of their own.
TEST_P(Sha256Test, MatchesTheStandardsVectors) { EXPECT_EQ(maps::sha256Hex(GetParam().bytes), GetParam().hex); }

// FIPS 180-2's examples; the 56-byte one needs a second block for its length.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Test,
    ::testing::Values(
        DigestCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{"MillionA", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veyrol
