#pragma once

#include <QString>

// The interface language: the stored "CurrentLanguage" when it is a text, else the system's
// language code (empty when the system has none).
QString interfaceLanguage();

// The text of `key` in the interface language, from the bundle's strings table of that
// language (the bundle reads each table once). The key itself when the table lacks it or is empty; the
// empty text when there is no usable table for the language.
QString localized(const QString& key);
