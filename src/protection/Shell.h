#pragma once

#include <QByteArray>
#include <QString>

// Runs one command line through "/bin/zsh -c", with standard output and standard error on one
// pipe and no standard input, and returns everything it printed, decoded as UTF-8 (invalid
// bytes become replacement characters, so output that was not empty never comes back empty).
// The exit status is not consulted. When zsh cannot be started the result is a text that says
// so, never the empty text.
QString shell(const QString& commandLine);

// The same run, its output as the bytes printed (for output that names files, whose names need
// not be text); when zsh cannot be started, the UTF-8 of the text that says so.
QByteArray shellBytes(const QString& commandLine);
