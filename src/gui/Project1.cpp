// Program entry of the bench: the application with its title, the bench window and the event
// loop, which ends when the window closes.
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorind TEST"));
    TForm1 Form1; // its creation runs FormCreate
    Form1.show();
    return QApplication::exec();
}
