#pragma once
// Handing a message to the desktop's SMS app: an RFC 5724 "sms:" URI opened through the URL
// handler the user registered for x-scheme-handler/sms.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace veyrol::qt {

// "sms:<recipient>[,<recipient>...]?body=<body>". Recipients and body are percent-encoded as
// UTF-8, every byte but A-Z a-z 0-9 - . _ ~, so no text can add a recipient or a field or cut
// the URI short.
QByteArray smsUri(const std::vector<std::string>& recipients, const std::string& body);
QByteArray smsUri(const std::string& recipient, const std::string& body);

// The desktop entry that handles sms: URIs ("org.example.Messages.desktop"), or empty when none
// is registered. Asks xdg-mime, which follows the XDG data and config directories.
QString smsHandlerDesktopId();

// The command line of a desktop entry's Exec key for one URI: field codes replaced, quoting
// undone. Empty when the entry has no usable Exec line.
QStringList desktopEntryCommand(const QString& desktopFilePath, const QString& uri);

// Opens the URI with the registered handler; answers whether it was handed over.
bool openSmsUri(const QByteArray& uri);

}  // namespace veyrol::qt
