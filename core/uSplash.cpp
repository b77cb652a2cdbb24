/*
 * Shows a frameless start-up window whose contents are built once in the constructor and then
 * changed only by a timer. Showing the dialog starts the timer, and each tick moves the bar,
 * blinks the caption and checks for the end. The bar's value decides when loading counts as done,
 * while a separate counter that runs a little further decides when the dialog accepts itself. The
 * progress is purely timed: no loading work reports to it.
 */
#include "core/uSplash.h"

#include "core/AppContext.h"
#include "core/uFuncoes.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace core {

namespace {
const char *corCinza = "#808080";
const char *corAzul = "#000080";

void pintaQuadrado(QLabel *l, bool verde)
{
    l->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #404040;")
                         .arg(verde ? QStringLiteral("#00c000") : QStringLiteral("#e00000")));
    // Keeps the state beside the colour, because concluido() reads this property and not the style
    // sheet.
    l->setProperty("verde", verde);
}
} // namespace

Tfrmsplash::Tfrmsplash(QWidget *owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("frmsplash"));
    setWindowTitle(QStringLiteral("Vantora"));
    setFixedSize(773, 507);

    imgFundo = new QLabel(this);
    imgFundo->setObjectName(QStringLiteral("imgFundo"));
    imgFundo->setGeometry(0, 0, 773, 507);
    imgFundo->setAlignment(Qt::AlignCenter);
    const QString figura = appPath(QStringLiteral("imagens/SPLASH.png"));
    QPixmap px;
    // The picture must both exist and decode; otherwise a gradient with the name in large type
    // fills the same area.
    if (QFile::exists(figura) && px.load(figura)) {
        imgFundo->setPixmap(px.scaled(773, 507, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        imgFundo->setText(QStringLiteral("VANTORA"));
        imgFundo->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #12355b, "
                                               "stop:1 #2c7da0); color: white; font-size: 64px; font-weight: bold;"));
    }

    shpStatus = new QLabel(this);
    shpStatus->setObjectName(QStringLiteral("shpStatus"));
    shpStatus->setGeometry(773 - 26, 10, 14, 14);
    pintaQuadrado(shpStatus, false);

    lblVersao = new QLabel(this);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setGeometry(16, 10, 400, 20);
    lblVersao->setStyleSheet(QStringLiteral("color: white;"));
    lblVersao->setText(QStringLiteral("Versão: ") % GetFileVersion(QCoreApplication::applicationFilePath()));

    lblCarregando = new QLabel(QStringLiteral("AGUARDE... Carregando Sistema"), this);
    lblCarregando->setObjectName(QStringLiteral("lblCarregando"));
    lblCarregando->setGeometry(0, 440, 773, 28);
    lblCarregando->setAlignment(Qt::AlignCenter);
    lblCarregando->setStyleSheet(QStringLiteral("background: #f0f0f0; color: %1; font-weight: bold; font-size: 15px;")
                                     .arg(QLatin1String(corCinza)));

    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setGeometry(0, 468, 773, 39);
    pbProgresso->setRange(0, 100);
    pbProgresso->setValue(0);
    pbProgresso->setTextVisible(false);

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &Tfrmsplash::Timer1Timer);
}

bool Tfrmsplash::concluido() const
{
    return shpStatus->property("verde").toBool();
}

void Tfrmsplash::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // rect() is in the dialog's own coordinates, so subtracting its centre from the screen's gives
    // the top-left corner that centres the window in the area left free by task bars.
    if (QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    Timer1->start();
}

void Tfrmsplash::Timer1Timer()
{
    // This counter goes on after the bar stops at 100: the bar is full at tick 20 (20 x 5), but
    // 110 is reached at tick 22, so the green square and final caption stay visible for about 400
    // ms.
    m_contador += 5;
    pbProgresso->setValue(qMin(100, pbProgresso->value() + 5));
    // The bar moves in steps of 5, so its value is even on every second tick (10, 20, 30...) and
    // the caption changes colour about every 400 ms. Once it stays at 100, the colour changes on
    // each tick.
    if (pbProgresso->value() % 2 == 0) {
        m_cinza = !m_cinza;
        lblCarregando->setStyleSheet(QStringLiteral("background: #f0f0f0; color: %1; font-weight: bold; font-size: 15px;")
                                         .arg(QLatin1String(m_cinza ? corCinza : corAzul)));
    }
    // The concluido() test makes this change happen once, although the bar is still at 100 on the
    // following ticks.
    if (pbProgresso->value() >= 100 && !concluido()) {
        lblCarregando->setText(QStringLiteral("Sistema Vantora Carregado com sucesso!"));
        pintaQuadrado(shpStatus, true);
    }
    if (m_contador >= 110) {
        Timer1->stop();
        accept();
    }
}

} // namespace core
