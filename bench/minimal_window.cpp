// The baseline of the start-up benchmark: the smallest Qt program that shows
// one window, quitting once that window has been painted.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!painted_) QTimer::singleShot(0, qApp, &QApplication::quit);
        painted_ = true;
    }

private:
    bool painted_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(249, 216);
    window.setWindowTitle("baseline");
    window.show();
    return app.exec();
}
