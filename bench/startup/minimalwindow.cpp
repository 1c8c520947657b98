// The yardstick for start-up time: the least a Qt program does to show a window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(980, 600);
    window.show();
    return app.exec();
}
