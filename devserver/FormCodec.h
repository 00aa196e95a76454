#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace devserver {

// Decodes an application/x-www-form-urlencoded body (or a query): "&"-separated name=value
// pairs, "+" as a blank, percent-escapes as UTF-8. Pairs keep their order.
QList<QPair<QString, QString>> decodeForm(const QByteArray& encoded);

}  // namespace devserver
