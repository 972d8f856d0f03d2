#include "platform/qt/sms_uri.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace veyrol::qt {

namespace {
QByteArray encoded(const std::string& text) {
  return QByteArray(text.data(), static_cast<int>(text.size())).toPercentEncoding();
}

// The Exec value's own escapes (\s \n \t \r \\), from the desktop entry's string type.
QString unescapeValue(const QString& value) {
  QString out;
  for (int i = 0; i < value.size(); ++i) {
    QChar c = value[i];
    if (c == QLatin1Char('\\') && i + 1 < value.size()) {
      QChar n = value[++i];
      if (n == QLatin1Char('s')) out += QLatin1Char(' ');
      else if (n == QLatin1Char('n')) out += QLatin1Char('\n');
      else if (n == QLatin1Char('t')) out += QLatin1Char('\t');
      else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
      else out += n;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits an Exec line into arguments: blanks separate, double quotes group, and inside quotes a
// backslash escapes the next character.
QStringList splitExec(const QString& exec) {
  QStringList args;
  QString current;
  bool inQuotes = false, any = false;
  for (int i = 0; i < exec.size(); ++i) {
    QChar c = exec[i];
    if (inQuotes) {
      if (c == QLatin1Char('"')) inQuotes = false;
      else if (c == QLatin1Char('\\') && i + 1 < exec.size()) current += exec[++i];
      else current += c;
    } else if (c == QLatin1Char('"')) {
      inQuotes = any = true;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      if (any) args << current;
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args << current;
  return args;
}

// Field codes: %u %U %f %F take the URI, %% is a percent sign, the others are dropped.
QStringList expandFieldCodes(const QStringList& args, const QString& uri) {
  QStringList out;
  for (const QString& arg : args) {
    if (arg == QLatin1String("%u") || arg == QLatin1String("%U") || arg == QLatin1String("%f") ||
        arg == QLatin1String("%F")) {
      out << uri;
      continue;
    }
    QString expanded;
    for (int i = 0; i < arg.size(); ++i) {
      if (arg[i] != QLatin1Char('%') || i + 1 >= arg.size()) {
        expanded += arg[i];
        continue;
      }
      QChar code = arg[++i];
      if (code == QLatin1Char('%')) expanded += QLatin1Char('%');
      else if (QStringLiteral("uUfF").contains(code)) expanded += uri;
    }
    if (!expanded.isEmpty()) out << expanded;
  }
  return out;
}
}  // namespace

QByteArray smsUri(const std::vector<std::string>& recipients, const std::string& body) {
  QByteArray uri("sms:");
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    if (i) uri += ',';
    uri += encoded(recipients[i]);
  }
  uri += "?body=";
  uri += encoded(body);
  return uri;
}

QByteArray smsUri(const std::string& recipient, const std::string& body) {
  return smsUri(std::vector<std::string>{recipient}, body);
}

QString smsHandlerDesktopId() {
  QProcess query;
  query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                           QStringLiteral("x-scheme-handler/sms")});
  if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
    query.kill();
    query.waitForFinished(500);
    return {};
  }
  QString id = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
  // xdg-mime may answer a name whose file has gone; only an existing entry counts.
  if (id.isEmpty() || QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id).isEmpty()) return {};
  return id;
}

QStringList desktopEntryCommand(const QString& desktopFilePath, const QString& uri) {
  QFile file(desktopFilePath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QTextStream in(&file);
  in.setCodec("UTF-8");
  bool inEntry = false;
  while (!in.atEnd()) {
    QString line = in.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry || !line.startsWith(QLatin1String("Exec"))) continue;
    int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec")) continue;
    return expandFieldCodes(splitExec(unescapeValue(line.mid(eq + 1).trimmed())), uri);
  }
  return {};
}

bool openSmsUri(const QByteArray& uri) {
  QUrl url = QUrl::fromEncoded(uri, QUrl::StrictMode);
  if (!url.isValid()) return false;
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS) || defined(Q_OS_MACOS) || defined(Q_OS_WIN)
  return QDesktopServices::openUrl(url);
#else
  // On a Linux desktop xdg-open answers yes as soon as it starts, handler or not, and then
  // falls back on a web browser: ask first whether anything handles sms: at all.
  QString handler = smsHandlerDesktopId();
  if (handler.isEmpty()) return false;
  // Platforms without desktop services (offscreen, minimal) cannot open it: start the handler
  // ourselves there.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
      QDesktopServices::openUrl(url))
    return true;
  QStringList command = desktopEntryCommand(
      QStandardPaths::locate(QStandardPaths::ApplicationsLocation, handler), QString::fromLatin1(uri));
  if (command.isEmpty()) return false;
  QString program = command.takeFirst();
  return QProcess::startDetached(program, command);
#endif
}

}  // namespace veyrol::qt
