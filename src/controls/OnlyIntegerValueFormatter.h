#pragma once

#include <QValidator>

// Keeps a PIN field to what a six-digit PIN can be while the user types: an edit is accepted only
// when the field's whole new text is empty or reads as a base-10 integer of at most six
// characters. Attach it to a QLineEdit with setValidator(); a refused edit leaves the text as it
// was, and the formatter never proposes a corrected text.
class OnlyIntegerValueFormatter : public QValidator {
  Q_OBJECT

 public:
  explicit OnlyIntegerValueFormatter(QObject* parent = nullptr);

  // The partial-string check, run on the field's whole text as it would be after the edit.
  // Returns true to accept the edit. It never writes `newEditingString` or `errorDescription`;
  // both may be null.
  bool isPartialStringValid(const QString& partialString, QString* newEditingString,
                            QString* errorDescription) const;

  // QValidator: Acceptable when isPartialStringValid accepts the text, Invalid otherwise (never
  // Intermediate, so QLineEdit refuses the edit at once). Leaves the text and the cursor alone.
  State validate(QString& input, int& pos) const override;

  static constexpr int maximumLength = 6;
};
