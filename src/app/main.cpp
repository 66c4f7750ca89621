// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/AppUtilsQt.h"
#include "app/MmlcplEditorU.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelorund"));
  pelorund::InstallQtTranslations();  // without them the standard buttons stay English
  TfrmMmlcplEditor window(QApplication::arguments().mid(1));
  window.show();
  return QApplication::exec();
}
