// The baseline of the start-up benchmark: the least a Qt program needs to show
// what the login window shows: five labelled edits in a captioned group box and
// two captioned buttons in another, in a CJK font, in the login window's places,
// quitting once the window has been painted.
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")});
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);

    Window window;
    window.setWindowTitle(QStringLiteral("登录窗口"));
    window.resize(249, 216);
    auto* connection = new QGroupBox(QStringLiteral("数据库连接设置"), &window);
    connection->setGeometry(0, 0, 249, 167);
    auto* buttons = new QGroupBox(&window);
    buttons->setGeometry(0, 167, 249, 49);
    const struct {
        const char16_t* label;
        const char16_t* text;
        int label_left, label_width, top;
    } rows[] = {{u"主机地址:", u"127.0.0.111", 7, 63, 16},
                {u"端口:", u"1521", 15, 55, 48},
                {u"SID:", u"tx52744", 15, 55, 76},
                {u"　用户名:", u"system", 19, 51, 104},
                {u"密码:", u"", 15, 55, 134}};
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf16(row.label), connection);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setGeometry(row.label_left, row.top + 6, row.label_width, 13);
        auto* edit = new QLineEdit(QString::fromUtf16(row.text), connection);
        edit->setGeometry(72, row.top, 169, 21);
        if (row.text[0] == u'\0') edit->setEchoMode(QLineEdit::Password);
    }
    auto* log_in = new QPushButton(QStringLiteral("登录(&L)"), buttons);
    log_in->setGeometry(8, 11, 114, 33);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), buttons);
    cancel->setGeometry(125, 10, 114, 33);
    window.show();
    return app.exec();
}
