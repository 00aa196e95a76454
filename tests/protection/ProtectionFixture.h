#pragma once

// What the protection tests share: a simulated Mac that this test process's child processes
// use, and a way to read what the code under test printed.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

#include "hostsim/SimulatedMac.h"

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace protection_testing {

// A fresh simulated Mac, exported to this process's environment (each test runs in a process
// of its own), so that everything the application starts runs against it.
class ExportedMac {
 public:
  ExportedMac() {
    EXPECT_TRUE(mac.isValid()) << mac.errorString().toStdString();
    mac.exportToEnvironment();
  }
  trevlin::hostsim::SimulatedMac mac;
};

// The lines written on standard output while `work` ran.
inline QStringList printedLines(const std::function<void()>& work) {
  ::testing::internal::CaptureStdout();
  work();
  const QString text = QString::fromStdString(::testing::internal::GetCapturedStdout());
  QStringList lines = text.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The networksetup calls recorded by the stand-in, each as one command text.
inline QStringList networksetupCalls(const trevlin::hostsim::SimulatedMac& mac) {
  QStringList calls;
  for (const QStringList& call : mac.calls()) {
    if (call.value(0) == QLatin1String("networksetup")) calls << call.mid(1).join(u'|');
  }
  return calls;
}

}  // namespace protection_testing

namespace protection_testing {

// Whether `lines` holds `expected` in this order (other lines may come between). An expected
// line that ends with "*" matches any line that begins with the text before it.
inline ::testing::AssertionResult containsInOrder(const QStringList& lines,
                                                  const QStringList& expected) {
  qsizetype at = 0;
  for (const QString& line : expected) {
    const bool prefix = line.endsWith(u'*');
    const QString text = prefix ? line.chopped(1) : line;
    while (at < lines.size() && !(prefix ? lines.at(at).startsWith(text) : lines.at(at) == text))
      ++at;
    if (at >= lines.size()) {
      return ::testing::AssertionFailure()
             << "missing, in order: " << line.toStdString() << "\nprinted:\n"
             << lines.join(u'\n').toStdString();
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace protection_testing
