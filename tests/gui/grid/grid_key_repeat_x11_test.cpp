// A key held down as an X server delivers it, through Qt's xcb platform: the
// first press, then release and press pairs with one time stamp each, the
// press of every other pair sent only once the grid has handled the release,
// then the real release. Events come from a second X connection.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "GridFixture.h"

namespace {

// The keysym searched for in the server's keyboard mapping to find the keycode that Send uses.
constexpr xcb_keysym_t kKeysymDown = 0xff54;

// XKeys opens its own connection to the display and sends synthetic key events for one keycode to
// one window; the constructor looks up that keycode, and Ready reports whether the connection and
// the lookup both succeeded.
class XKeys {
  public:
    explicit XKeys(xcb_window_t window) : window_(window) {
        connection_ = xcb_connect(nullptr, nullptr);
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        // The mapping covers every keycode from min to max inclusive; keysym k of keycode min +
        // code sits at code * keysyms_per_keycode + k.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        // When the request fails, down_ stays 0 and Ready returns false.
        if (!reply) return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        // The outer loop stops after the first keycode that carries the keysym in any of its
        // columns.
        for (int code = 0; code < count && !down_; ++code) {
            for (int k = 0; k < reply->keysyms_per_keycode; ++k) {
                if (syms[code * reply->keysyms_per_keycode + k] == kKeysymDown) {
                    down_ = static_cast<xcb_keycode_t>(setup->min_keycode + code);
                }
            }
        }
        // An xcb reply is allocated with malloc and belongs to the caller, hence free.
        std::free(reply);
    }
    ~XKeys() { xcb_disconnect(connection_); }
    bool Ready() const { return !xcb_connection_has_error(connection_) && down_ != 0; }

    // The caller passes the time stamp, so a release and the press after it can share one; with an
    // empty event mask, xcb_send_event delivers the event to the client that created window_.
    void Send(bool press, xcb_timestamp_t time) {
        xcb_key_press_event_t e{};
        e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        e.detail = down_;
        e.time = time;
        e.root = root_;
        e.event = window_;
        e.same_screen = 1;
        xcb_send_event(connection_, false, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&e));
        // Flushing at once puts each event on the wire before the sender thread sleeps or polls.
        xcb_flush(connection_);
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_window_t root_ = 0;
    xcb_keycode_t down_ = 0;
};

using GridKeyRepeatX11 = GridTest;

TEST_F(GridKeyRepeatX11, HeldDownKeyRunsTheReleaseOnceForTheRowReached) {
    // The events are raw X events, so the test needs Qt's xcb platform.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    MakeRows(40);
    OpenQuery();
    QWidget* window = vcl::WidgetOf(form.get());
    form->Show();
    window->activateWindow();
    // The window must be active before sending, because Qt hands the keys of its X window to the
    // focus widget, checked below to be the grid.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    TDBGridEh* g = form->dbgrdh1;
    g->SetFocus();
    QApplication::processEvents();
    ASSERT_EQ(vcl::ControlOf(QApplication::focusWidget()), g);
    std::vector<int> released_at;  // RecNo in each key-up of Down
    form->on_key_up = [&](Word key, TShiftState) {
        if (key == VK_DOWN) released_at.push_back(form->qry1->RecNo());
    };
    // Counts the releases that reach the grid.
    struct ReleaseCounter : QObject {
        std::atomic<int> seen{0};
        // Each KeyRelease reaching the view is counted, auto-repeat ones included, and none is
        // consumed; the sender thread polls seen, hence the atomic.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyRelease) ++seen;
            return false;
        }
    } releases;
    View(g)->installEventFilter(&releases);
    XKeys keys(static_cast<xcb_window_t>(window->winId()));
    ASSERT_TRUE(keys.Ready());

    constexpr int kPairs = 12;
    std::atomic<bool> sent{false};
    // The sender sends one press, waits 60 ms, then sends kPairs release and press pairs with time
    // stamps 33 apart, and last the real release 20 later.
    std::thread sender([&] {
        using namespace std::chrono_literals;
        xcb_timestamp_t time = 100000;
        keys.Send(true, time);
        std::this_thread::sleep_for(60ms);
        for (int i = 0; i < kPairs; ++i) {
            time += 33;
            keys.Send(false, time);
            // For odd i, it waits up to about 2000 ms until the view has seen i + 1 releases, so
            // that press arrives only after the grid has handled the release before it.
            if (i % 2) {  // the press comes late
                for (int wait = 0; releases.seen < i + 1 && wait < 2000; ++wait) {
                    std::this_thread::sleep_for(1ms);
                }
            }
            keys.Send(true, time);
            std::this_thread::sleep_for(8ms);
        }
        keys.Send(false, time + 20);
        sent = true;
    });
    // Waits up to 10 s until the sender has finished and at least one key-up of Down has arrived.
    const bool done = QTest::qWaitFor([&] { return sent && !released_at.empty(); }, 10000);
    sender.join();
    View(g)->removeEventFilter(&releases);
    ASSERT_TRUE(done);
    QTest::qWait(400);  // nothing more comes
    // The first press and each of the 12 repeat presses move one row from record 1, giving 1 + 1 +
    // 12 = 14, reported by a single key-up.
    EXPECT_EQ(released_at, (std::vector<int>{1 + 1 + kPairs}));
}

}  // namespace
