#include "ui/window/when_shown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tarvolin {
namespace {

// Waits for the first expose of a window; the window paints itself in answer to it, and the
// action follows from the event loop once that is done.
class ExposeWatcher : public QObject {
  public:
    ExposeWatcher(QWidget* widget, std::function<void()> action)
        : QObject(widget), widget_(widget), action_(std::move(action)) {
        widget->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && widget_->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, widget_, std::move(action_));
            deleteLater();
        }
        return false;
    }

  private:
    QWidget* widget_;
    std::function<void()> action_;
};

} // namespace

void RunWhenShown(QWidget* window, std::function<void()> action) {
    window->winId(); // the window system's window, which is exposed
    if (window->windowHandle()->isExposed()) {
        QTimer::singleShot(0, window, std::move(action));
        return;
    }
    new ExposeWatcher(window, std::move(action));
}

} // namespace tarvolin
