// The Qt tests' main: one QGuiApplication for the whole program, offscreen unless told
// otherwise, so the tests also run (and list themselves) outside ctest.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Offscreen has no OpenGL; an X server (Xvfb with Mesa) keeps the OpenGL scene graph.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    qputenv("QT_QUICK_BACKEND", "software");
  // A private runtime folder (0700) keeps Qt from warning on every start.
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
  testing::InitGoogleTest(&argc, argv);
  // The locale stays as QGuiApplication sets it from the environment, as in the app: code that
  // needs the decimal point must not lean on the process's numeric locale.
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
