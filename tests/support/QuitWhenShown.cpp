/*
 * Installs a filter on the application object that waits for the first paint event of a top-level
 * window. It then removes itself, asks Application to terminate from a zero-delay timer and
 * deletes itself later.
 */
#include "QuitWhenShown.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "vcl/Forms.h"

namespace {

class QuitWhenPainted : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The timer lets the paint that triggered this finish before the loop is told to stop.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                if (Application) Application->Terminate();
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

void QuitWhenFirstWindowPainted() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new QuitWhenPainted(app));
}
