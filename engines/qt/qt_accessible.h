#pragma once
// The painted screens for Qt's accessibility (and so for AT-SPI on Linux): the window lists the
// stage beside the Quick Controls items (fields, alerts), and the stage lists what the core's
// display list describes (display/accessibility.h) as tabs, buttons, check boxes, radio
// buttons, rows, texts and the title, each with its frame on screen and a press action that
// acts as a touch.

#include <QStringList>

class QAccessibleInterface;
class QObject;
class QQuickItem;

namespace veyrol::qt {

class StageItem;

// Installs the factory for the window and its stage; once per process, before the first query.
void installAccessibility();

// Tells an assistive technology that the keyboard's focus moved to the stage's focused object.
void announceFocus(StageItem& stage);

// A native field or box: read as the core describes the object under it (named by its label,
// its prompt as the hint rather than its text), its focus told as it moves.
void describeFieldItem(QQuickItem& item);

// An open alert: read as an alert named by its title, described by its message, with its
// buttons as push buttons; the reader hears it open (its first button takes the focus).
void announceAlert(QObject& dialog, const QString& title, const QString& message, const QStringList& buttons);

}  // namespace veyrol::qt
