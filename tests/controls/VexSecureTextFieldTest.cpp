/*
 * Checks a password field whose cell is exchanged as its flags change: the cell decides whether
 * the text is readable and whether room is kept for a toggle button. A table covers the flag
 * combinations on a bare field. The window tests then follow one field through typing, showing,
 * hiding and moving, and confirm what survives an exchange of cells and what does not. Geometry
 * and painting of the strip at the right come last.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <ostream>
#include <string>

#include "controls/OnlyIntegerValueFormatter.h"
#include "controls/TextFieldCell.h"
#include "controls/VexPasswordButton.h"
#include "controls/VexSecureTextField.h"

namespace {

// The class name comes from the meta-object, so it gives the cell's actual class and not the base
// class of the pointer.
QString cellClass(const VexSecureTextField& field) {
  return QString::fromLatin1(field.cell()->metaObject()->className());
}

// Three flags and the state they must lead to. The strip is wanted only when the button is
// displayed and showing is allowed, whether or not the text is visible at the moment.
struct FlagsCase {
  bool displayToggleButton;
  bool allowShowPassword;
  bool passwordIsVisible;
  const char* cellClass;
  bool clear;
  // The strip is 1.25 times the height, so 20 gives 25.
  int strip;  // right text margin of a field 20 high
};

void PrintTo(const FlagsCase& c, std::ostream* os) {
  *os << "display " << c.displayToggleButton << " allow " << c.allowShowPassword << " visible "
      << c.passwordIsVisible;
}

class CellByFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(CellByFlags, CarriesTheCellOfItsFlags) {
  const FlagsCase& c = GetParam();
  VexSecureTextField field;
  field.resize(200, 20);
  field.setText(QStringLiteral("482913"));
  // Visibility has to be set last, because setAllowShowPassword hides the text again and would
  // undo it.
  field.setDisplayToggleButton(c.displayToggleButton);
  field.setAllowShowPassword(c.allowShowPassword);
  field.setPasswordIsVisible(c.passwordIsVisible);

  EXPECT_EQ(cellClass(field), QString::fromLatin1(c.cellClass));
  EXPECT_EQ(field.cell()->controlView(), &field);
  EXPECT_EQ(field.echoMode(), c.clear ? QLineEdit::Normal : QLineEdit::Password);
  EXPECT_EQ(field.displayText() == field.text(), c.clear);
  EXPECT_EQ(field.text(), QStringLiteral("482913"));
  EXPECT_EQ(field.textMargins(), QMargins(0, 0, c.strip, 0));
  // The setters may have exchanged the cell several times by now. A single one left among the
  // children shows that the replaced cells were removed and did not pile up.
  EXPECT_EQ(field.findChildren<TextFieldCell*>().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CellByFlags,
    ::testing::Values(FlagsCase{true, true, false, "VexPasswordTextFieldCell", false, 25},
                      FlagsCase{true, true, true, "VexPlainTextFieldCell", true, 25},
                      FlagsCase{true, false, false, "SecureTextFieldCell", false, 0},
                      FlagsCase{true, false, true, "SecureTextFieldCell", false, 0},
                      FlagsCase{false, true, true, "TextFieldCell", true, 0},
                      FlagsCase{false, true, false, "SecureTextFieldCell", false, 0},
                      // A field that may not show its text never does.
                      FlagsCase{false, false, true, "SecureTextFieldCell", false, 0},
                      FlagsCase{false, false, false, "SecureTextFieldCell", false, 0}),
    [](const ::testing::TestParamInfo<FlagsCase>& param) {
      const FlagsCase& c = param.param;
      // Builds names such as ButtonAllowedHidden, which differ for each combination of flags, as
      // GoogleTest requires of names in one suite.
      return std::string(c.displayToggleButton ? "Button" : "NoButton") +
             (c.allowShowPassword ? "Allowed" : "NotAllowed") +
             (c.passwordIsVisible ? "Shown" : "Hidden");
    });

TEST(VexSecureTextField, StartsHiddenWithTheToggleCell) {
  VexSecureTextField field;
  EXPECT_TRUE(field.displayToggleButton());
  EXPECT_TRUE(field.allowShowPassword());
  EXPECT_FALSE(field.passwordIsVisible());
  EXPECT_EQ(cellClass(field), QStringLiteral("VexPasswordTextFieldCell"));
  EXPECT_EQ(field.echoMode(), QLineEdit::Password);
}

TEST(VexSecureTextField, FlagsAreWritableByName) {
  VexSecureTextField field;
  // The flags must be declared properties for this to succeed; a plain setter would not be
  // reachable by name.
  ASSERT_TRUE(field.setProperty("passwordIsVisible", true));
  EXPECT_EQ(cellClass(field), QStringLiteral("VexPlainTextFieldCell"));
  ASSERT_TRUE(field.setProperty("displayToggleButton", false));
  EXPECT_EQ(cellClass(field), QStringLiteral("TextFieldCell"));
  // Writing allowShowPassword hides the text, whichever value is written.
  ASSERT_TRUE(field.setProperty("allowShowPassword", true));
  EXPECT_FALSE(field.passwordIsVisible());
  EXPECT_EQ(cellClass(field), QStringLiteral("SecureTextFieldCell"));
}

// A window on screen holding the field and a second widget, built anew for each test. The window
// is a member and the other widgets are its children, so they go with it unless a test takes them
// out.
class ShownField : public ::testing::Test {
 protected:
  void SetUp() override {
    layout = new QHBoxLayout(&window);
    field = new VexSecureTextField(&window);
    other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Keyboard focus needs an active window. Without this wait, setFocus() could come too early
    // and the checks on hasFocus() would mean nothing.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  QWidget window;
  QHBoxLayout* layout = nullptr;
  VexSecureTextField* field = nullptr;
  // A second widget that can take the focus, so the field is not alone in the window.
  QLineEdit* other = nullptr;
};

TEST_F(ShownField, ShowAndHideKeepTextPlaceholderAndFont) {
  QFont font(QStringLiteral("DejaVu Sans"), 19);
  font.setBold(true);
  field->setFont(font);
  field->setPlaceholderText(QStringLiteral("PIN"));
  // The validator shows itself gone later, when letters are accepted. As a local it has to outlive
  // the typing of the digits.
  OnlyIntegerValueFormatter formatter;
  field->setValidator(&formatter);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("4821"));
  ASSERT_EQ(field->text(), QStringLiteral("4821"));
  EXPECT_NE(field->displayText(), QStringLiteral("4821"));

  field->setPasswordIsVisible(true);
  EXPECT_EQ(cellClass(*field), QStringLiteral("VexPlainTextFieldCell"));
  EXPECT_EQ(field->text(), QStringLiteral("4821"));
  EXPECT_EQ(field->displayText(), QStringLiteral("4821"));
  EXPECT_EQ(field->placeholderText(), QStringLiteral("PIN"));
  EXPECT_EQ(field->font(), font);
  EXPECT_FALSE(field->isReadOnly());
  // The edit under way ended, and the validator went with the old cell.
  EXPECT_FALSE(field->hasFocus());
  EXPECT_EQ(field->validator(), nullptr);

  // Showing the text ended the edit, so the focus must be set again before more keys are sent.
  // end(false) puts the cursor behind the text without selecting it, so ab is appended and
  // replaces nothing.
  field->setFocus();
  field->end(false);
  QTest::keyClicks(field, QStringLiteral("ab"));
  EXPECT_EQ(field->text(), QStringLiteral("4821ab"));

  // Hiding is checked with the longer text, so that the new cell must take over what was typed
  // since the last exchange.
  field->setPasswordIsVisible(false);
  EXPECT_EQ(cellClass(*field), QStringLiteral("VexPasswordTextFieldCell"));
  EXPECT_EQ(field->text(), QStringLiteral("4821ab"));
  EXPECT_NE(field->displayText(), QStringLiteral("4821ab"));
  EXPECT_EQ(field->placeholderText(), QStringLiteral("PIN"));
  EXPECT_EQ(field->font(), font);
}

// A shown password does not follow the field into another window: the move hides it but keeps the
// text. Having no parent counts as such a move too.
TEST_F(ShownField, HiddenAgainWhenMovedToAnotherWindow) {
  QWidget second;
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  field->setText(QStringLiteral("135790"));

  field->setPasswordIsVisible(true);
  field->setParent(&second);
  EXPECT_FALSE(field->passwordIsVisible());
  EXPECT_EQ(cellClass(*field), QStringLiteral("VexPasswordTextFieldCell"));
  EXPECT_EQ(field->text(), QStringLiteral("135790"));

  // Out of every window: a field without a parent is a window of its own.
  field->setPasswordIsVisible(true);
  field->setParent(nullptr);
  EXPECT_FALSE(field->passwordIsVisible());
  // Without a parent the field is no longer deleted by the window, so the test owns it. The
  // pointer is cleared so that it does not dangle in the fixture.
  delete field;
  field = nullptr;
}

TEST_F(ShownField, HiddenAgainWhenAnAncestorMovesToAnotherWindow) {
  auto* box = new QWidget(&window);
  layout->addWidget(box);
  // This field sits one level down, so moving the box leaves its own parent unchanged. It has to
  // notice the new window by other means than a change of its parent.
  auto* inner = new VexSecureTextField(box);
  box->show();
  inner->setPasswordIsVisible(true);
  ASSERT_TRUE(inner->passwordIsVisible());

  QWidget second;
  // From here on the second window owns the box and the field inside it, and deletes both at the
  // end of the test.
  box->setParent(&second);
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  EXPECT_FALSE(inner->passwordIsVisible());
  EXPECT_EQ(cellClass(*inner), QStringLiteral("VexPasswordTextFieldCell"));
}

// Hiding a window is not leaving it. Reacting to hide or show events alone would wrongly cover the
// text here.
TEST_F(ShownField, StaysShownWhileItsWindowIsHiddenAndShownAgain) {
  field->setPasswordIsVisible(true);
  window.hide();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(field->passwordIsVisible());
}

TEST_F(ShownField, ButtonTogglesVisibility) {
  auto* button = new VexPasswordButton(&window);
  button->setText(QStringLiteral("Show"));
  // A button that is not checkable never emits toggled, so the clicks would have no effect on the
  // field.
  button->setCheckable(true);
  layout->addWidget(button);
  // The field is the context object, so the connection ends if it is destroyed. The button is
  // passed on because visibilityChanged reads the wanted state from its sender.
  QObject::connect(button, &QAbstractButton::toggled, field,
                   [this, button] { field->visibilityChanged(button); });
  button->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(field->passwordIsVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(field->passwordIsVisible());
}

TEST(VexSecureTextField, VisibilityChangedFollowsTheSendersState) {
  VexSecureTextField field;
  QCheckBox box;
  box.setTristate(true);

  box.setCheckState(Qt::Checked);
  field.visibilityChanged(&box);
  EXPECT_TRUE(field.passwordIsVisible());

  // isChecked() is true for a partly checked box as well, so the field has to tell this state from
  // a full check to stay hidden.
  box.setCheckState(Qt::PartiallyChecked);
  field.visibilityChanged(&box);
  EXPECT_FALSE(field.passwordIsVisible());

  // Checking the box first makes the field visible, so the unchecked state that follows has
  // something to hide.
  box.setCheckState(Qt::Checked);
  field.visibilityChanged(&box);
  box.setCheckState(Qt::Unchecked);
  field.visibilityChanged(&box);
  EXPECT_FALSE(field.passwordIsVisible());

  // Starting from visible shows that a sender without a check state hides the text and does not
  // leave things as they were.
  field.setPasswordIsVisible(true);
  QObject notAButton;
  field.visibilityChanged(&notAButton);
  EXPECT_FALSE(field.passwordIsVisible());
}

TEST(VexSecureTextField, TextAreaLeavesAStripForTheButton) {
  // The height of 22 gives a strip of 27.5, so the width shrinks from 200 to 172.5 while the left
  // edge stays at 4. The fraction is kept here, whereas the field's text margins are whole
  // numbers.
  EXPECT_EQ(VexSecureTextField::textRectForFrame(QRectF(4, 2, 200, 22)), QRectF(4, 2, 172.5, 22));

  QWidget window;
  auto* field = new VexSecureTextField(&window);
  field->setGeometry(0, 0, 200, 20);
  field->setPasswordIsVisible(true);
  // The text must be longer than the field, or the cursor at its end would stay left of the strip
  // whatever the margin.
  field->setText(QStringLiteral("a rather long text that runs past the end of the field"));
  window.resize(200, 60);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_EQ(field->textMargins(), QMargins(0, 0, 25, 0));
  field->end(false);
  const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // The text area ends at 175. The second limit makes sure that the cursor was really pushed
  // towards that edge and is not resting near the start.
  EXPECT_LE(cursor.right(), 200 - 25);
  EXPECT_GT(cursor.right(), 100);

  // The strip follows the height.
  field->resize(200, 40);
  EXPECT_EQ(field->textMargins(), QMargins(0, 0, 50, 0));
}

// The strip keeps the field's background: painted over red, the field shows its base colour at
// both ends, framed or not, hidden or shown.
TEST(VexSecureTextField, BackgroundCoversTheWholeFrame) {
  // The field is left empty, so the sampled points show background and no letters.
  VexSecureTextField field;
  QPalette palette = field.palette();
  palette.setColor(QPalette::Base, QColor(20, 180, 60));
  field.setPalette(palette);
  field.resize(200, 20);

  for (const bool frame : {false, true}) {
    for (const bool visible : {false, true}) {
      field.setFrame(frame);
      field.setPasswordIsVisible(visible);
      QPixmap pixmap(field.size());
      // Red shows through wherever the field does not paint. DrawChildren is passed without
      // DrawWindowBackground, so render() does not fill the area itself first and hide a gap.
      pixmap.fill(Qt::red);
      field.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
      const QImage image = pixmap.toImage();
      const int y = field.height() / 2;
      // With a width of 200 this point lies at 194, inside the strip that starts at 175. Six
      // pixels from the edge also keeps it off the frame line in the framed runs.
      EXPECT_EQ(image.pixelColor(field.width() - 6, y), QColor(20, 180, 60))
          << "frame " << frame << " visible " << visible;
      EXPECT_EQ(image.pixelColor(6, y), QColor(20, 180, 60));
    }
  }
}

}  // namespace
