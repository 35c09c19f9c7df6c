#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mossgate Dadov"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Mossgate Dadov"));
    window.resize(1200, 760);
    window.show();
    return app.exec();
}
