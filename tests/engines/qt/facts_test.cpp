// The window's facts that are worked out rather than read: the density class, the model from
// the firmware or the device tree, and the device identifier.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "engines/qt/qt_facts.h"

namespace veyrol::qt {
namespace {

TEST(QtFacts, DensityClassIsTheNearestOne) {
  struct Case {
    double dpi;
    const char* name;
  };
  const Case cases[] = {{96, "ldpi"},     {150, "mdpi"},    {160, "mdpi"},   {230, "hdpi"},
                        {326, "xhdpi"},   {401, "xxhdpi"},  {458, "xxhdpi"}, {800, "xxxhdpi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(densityClassFor(c.dpi), c.name);
  }
}

TEST(QtFacts, DeviceIdentifierIsAKeyedHashOfTheMachineId) {
  const QByteArray machineId = "4f0e0b1c7a2d4e6b9c3a5d7e8f901234";
  auto id = deviceIdentifier(machineId);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(deviceIdentifier(machineId + "\n"), id) << "the file's line break does not count";
  EXPECT_NE(deviceIdentifier("4f0e0b1c7a2d4e6b9c3a5d7e8f901235"), id);
  // Not the plain hash either: without the app's key anyone could match it.
  EXPECT_NE(*id, QCryptographicHash::hash(machineId, QCryptographicHash::Sha256).left(16).toHex().toStdString());
  EXPECT_EQ(id->find(machineId.left(8).toStdString()), std::string::npos);
  EXPECT_FALSE(deviceIdentifier(""));
  EXPECT_FALSE(deviceIdentifier(" \n"));
}

TEST(QtFacts, ModelFromTheFirstFileThatNamesOne) {
  QTemporaryDir dir;
  auto write = [&dir](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  const QString firmware = write("product_name", "ThinkPad X13 Gen 2\n");
  const QString blank = write("blank", " \n");
  const QString deviceTree = write("model", QByteArray("Pine64 PinePhone (1.2)\0", 23));
  const QString none = dir.filePath(QStringLiteral("none"));
  EXPECT_EQ(readModel({firmware, deviceTree}), "ThinkPad X13 Gen 2");
  EXPECT_EQ(readModel({none, blank, deviceTree}), "Pine64 PinePhone (1.2)");
  EXPECT_EQ(readModel({none, blank}), std::nullopt);
}

}  // namespace
}  // namespace veyrol::qt
