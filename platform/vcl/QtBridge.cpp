/*
 * Bridges library values to Qt and carries calls onto the main thread. Fonts get a cached family
 * list and a pixel size, and colours become RGB or a palette colour. PostTo appends calls to a
 * MainThreadQueue that lives on the main thread and wakes it with a queued Drain.
 * StartMainThreadQueue must run before any PostTo from a worker, since the queue is made on first
 * use and needs the application object.
 */
#include "QtBridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace vcl {

bool OnMainThread() {
    auto* app = QCoreApplication::instance();
    // False when no application object exists yet.
    return app && QThread::currentThread() == app->thread();
}

void SetFontFace(QFont& font, const AnsiString& name) {
    font.setFamilies(FontFamilies(name));
    font.setHintingPreference(QFont::PreferNoHinting);
}

QStringList FontFamilies(const AnsiString& name) {
    // Asked of the font database once a name: a family that no installed font
    // provides would send every lookup, at every size, through the toolkit's
    // fallback search before the first CJK face is tried.
    static std::mutex lock;
    static std::map<AnsiString, QStringList> known;
    std::lock_guard guard(lock);
    // Each name is resolved once; later calls return a copy of the cached list.
    auto it = known.find(name);
    if (it != known.end()) return it->second;
    QStringList families{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")};
    const QString face = ToQString(name);
    // The requested face goes first only when an installed family matches it, ignoring case; an
    // empty name never does.
    if (!face.isEmpty() && QFontDatabase::families().contains(face, Qt::CaseInsensitive))
        families.prepend(face);
    return known.emplace(name, families).first->second;
}

QFont ToQFont(const TFont& font) {
    QFont q;
    SetFontFace(q, font.Name());
    // The magnitude of Height is the pixel size, with a floor of 1: -11 and 11 both give 11, and 0
    // gives 1.
    q.setPixelSize(std::max(1, std::abs(font.Height())));
    q.setBold(font.Style().Contains(fsBold));
    q.setItalic(font.Style().Contains(fsItalic));
    q.setUnderline(font.Style().Contains(fsUnderline));
    q.setStrikeOut(font.Style().Contains(fsStrikeOut));
    return q;
}

QColor ToQColor(TColor color) {
    if (color & clSystemColor) {
        const QPalette palette = QApplication::palette();
        switch (color) {
            case clWindow:
                return palette.color(QPalette::Base);
            case clWindowText:
                return palette.color(QPalette::WindowText);
            case clHighlight:
                return palette.color(QPalette::Highlight);
            case clHighlightText:
                return palette.color(QPalette::HighlightedText);
            case clBtnShadow:
                return palette.color(QPalette::Mid);
            case clGrayText:
                return palette.color(QPalette::PlaceholderText);
            case clBtnText:
                return palette.color(QPalette::ButtonText);
            case clInfoText:
                return palette.color(QPalette::ToolTipText);
            case clInfoBk:
                return palette.color(QPalette::ToolTipBase);
            default:
                // clScrollBar and clBackground also fall here, along with clBtnFace.
                return palette.color(QPalette::Button);  // clBtnFace and the rest
        }
    }
    // The low byte is red, then green, then blue: clTeal 0x808000 gives (0, 0x80, 0x80).
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace vcl

namespace {

// Calls posted from any thread wait here, under a lock that ThreadSanitizer
// can follow; the main thread is woken by a queued call by name, which stays
// inside Qt and carries no data of ours.
class MainThreadQueue : public QObject {
    Q_OBJECT

  public:
    void Push(QObject* context, std::function<void()> call) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({QPointer<QObject>(context), std::move(call)});
        }
        // Every Push posts one Drain. A Drain that finds the deque already emptied by an earlier
        // one does nothing.
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
    }

  public slots:
    void Drain() {
        std::deque<Posted> calls;
        {
            std::lock_guard lock(mutex_);
            // The calls are taken out under the lock and run after it is released, so a call may
            // Push again without deadlocking. Those new calls wait for their own Drain.
            calls.swap(calls_);
        }
        for (Posted& posted : calls) {
            // A call whose context was destroyed in the meantime sees a null QPointer and is
            // dropped.
            if (posted.context) posted.call();
        }
    }

  private:
    struct Posted {
        QPointer<QObject> context;
        std::function<void()> call;
    };
    std::mutex mutex_;
    std::deque<Posted> calls_;
};

MainThreadQueue& Queue() {
    static MainThreadQueue* queue = [] {
        auto* q = new MainThreadQueue;
        // Moved to the application's thread so the queued Drain runs there. The static is built
        // once, on the first call.
        q->moveToThread(QCoreApplication::instance()->thread());
        return q;
    }();
    return *queue;
}

}  // namespace

void vcl::PostTo(QObject* context, std::function<void()> call) {
    Queue().Push(context, std::move(call));
}

void vcl::StartMainThreadQueue() { Queue(); }

#include "QtBridge.moc"
