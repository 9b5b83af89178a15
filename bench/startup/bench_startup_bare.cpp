// The yardstick for bench_startup: a bare Qt Widgets program that shows one dialog.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    (new QVBoxLayout(&dialog))->addWidget(new QLabel(QStringLiteral("系统登录"), &dialog));
    dialog.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
