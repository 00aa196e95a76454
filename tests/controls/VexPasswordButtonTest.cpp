/*
 * Checks the look of a newly built button and where its tooltip comes from: the installed
 * translation if there is one, otherwise the key.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "controls/VexPasswordButton.h"

namespace {

// Answers the button's key the way the application's strings table does.
class FrenchTable : public QTranslator {
 public:
  // A translator with no file loaded counts as empty, and installTranslator would refuse it.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    Q_UNUSED(context)
    Q_UNUSED(disambiguation)
    Q_UNUSED(n)
    if (QLatin1String(sourceText) == QLatin1String("Toggle password visibility")) {
      return QStringLiteral("Afficher ou masquer le mot de passe");
    }
    // A null text tells Qt that this translator has no entry, so the lookup goes on elsewhere.
    return QString();
  }
};

TEST(VexPasswordButton, BorderlessWithPointingHandAndTooltip) {
  VexPasswordButton button;
  EXPECT_TRUE(button.isFlat());
  EXPECT_TRUE(button.icon().isNull());
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
  // Without a translation the key itself is shown.
  EXPECT_EQ(button.toolTip(), QStringLiteral("Toggle password visibility"));
}

TEST(VexPasswordButton, TooltipComesFromTheInstalledTranslation) {
  FrenchTable table;
  ASSERT_TRUE(QCoreApplication::installTranslator(&table));
  VexPasswordButton button;
  // Taking the table out before the check shows that the button fetched its text while being
  // built, not when toolTip() is read.
  QCoreApplication::removeTranslator(&table);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Afficher ou masquer le mot de passe"));
}

}  // namespace
