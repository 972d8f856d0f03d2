// The map's sources as Qt reads them: a folder's file URL is the one QUrl makes, and the tile
// cache's digest the one QCryptographicHash gives.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QUrl>
#include <string>

#include "maps/map_sources.h"

namespace veyrol {
namespace {

TEST(MapSourcesInQt, AFolderUrlIsTheOneQtMakes) {
  for (const std::string path : {"/a/b-c_d.e~f", "/a!$&'()*+,;=:@", "/x?y#z", "/100% done", "/caf\xc3\xa9",
                                 "/[a]{b}|c", "/tab\there", "/\"quoted\" <angle> `tick` ^caret\\"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(maps::fileUrl(path),
              QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString());
  }
}

TEST(MapSourcesInQt, TheDigestIsQtsSha256) {
  for (const std::string text : {"", "abc", "http://127.0.0.1:8080/repo/", "file:///opt/veyrol/map-providers/"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(maps::sha256Hex(text),
              QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString());
  }
}

}  // namespace
}  // namespace veyrol
