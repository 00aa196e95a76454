/*
 * Checks the left padding twice: as plain geometry on a cell without a field, and as the visible
 * shift of the text in a QLineEdit the cell is attached to. The shift is measured against an
 * unpadded field of the same width, so the style's own margins cancel out.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "controls/PaddedTextFieldCell.h"

namespace {

// With the cursor at position 0, the left edge of this rectangle tells where the text begins, in
// the field's own coordinates.
QRect cursorRect(const QLineEdit& field) {
  return field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

TEST(PaddedTextFieldCell, DrawingRectStartsLeftPaddingFurtherRight) {
  PaddedTextFieldCell cell;
  EXPECT_EQ(cell.leftPadding(), 10.0);
  // The left edge moves in and the right edge stays: x goes from 0 to 10 and the width from 100 to
  // 90.
  EXPECT_EQ(cell.drawingRectForBounds(QRectF(0, 0, 100, 22)), QRectF(10, 0, 90, 22));
  EXPECT_EQ(cell.drawingRectForBounds(QRectF(5, 3, 100, 30)), QRectF(15, 3, 90, 30));

  cell.setLeftPadding(0);
  EXPECT_EQ(cell.drawingRectForBounds(QRectF(5, 3, 100, 30)),
            cell.TextFieldCell::drawingRectForBounds(QRectF(5, 3, 100, 30)));
}

// Two fields side by side, one padded: the padded field's text starts leftPadding further right
// and follows a later change of the padding by name, as interface files set it.
TEST(PaddedTextFieldCell, MovesTheFieldsTextArea) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* plain = new QLineEdit(&window);
  auto* padded = new QLineEdit(&window);
  layout->addWidget(plain);
  layout->addWidget(padded);
  plain->setText(QStringLiteral("alex@example.com"));
  padded->setText(plain->text());
  auto* cell = new PaddedTextFieldCell(padded);
  window.resize(240, 80);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(plain->width(), padded->width());

  // setText leaves the cursor at the end, so both cursors go to the start before they are
  // compared.
  plain->setCursorPosition(0);
  padded->setCursorPosition(0);
  EXPECT_EQ(cell->controlView(), padded);
  EXPECT_EQ(cell->parent(), padded);
  EXPECT_EQ(padded->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(padded->textMargins().left(), 10);
  EXPECT_EQ(cursorRect(*padded).x(), cursorRect(*plain).x() + 10);

  // setProperty returns true for a declared property only. For an unknown name it would store a
  // dynamic one and return false, and the padding would not move.
  ASSERT_TRUE(cell->setProperty("leftPadding", 24.0));
  EXPECT_EQ(cell->leftPadding(), 24.0);
  EXPECT_EQ(cursorRect(*padded).x(), cursorRect(*plain).x() + 24);

  cell->setLeftPadding(0);
  EXPECT_EQ(cursorRect(*padded).x(), cursorRect(*plain).x());
}

}  // namespace
