/*
 * Gives the numeric keypad of a touch screen: the installed factory builds it when there is one,
 * otherwise the twelve-key grid below. The grid's keys know no target and send key strokes, so the
 * field to fill must have the focus first.
 */
#include "tables/TecladoNumerico.h"

#include "core/TecladoTouch.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tables {

namespace {
FabricaTeclado &fabrica()
{
    static FabricaTeclado f;
    return f;
}
} // namespace

// An empty function brings the touch keypad back, since criaTecladoNumerico tests the factory on
// each call.
void setFabricaTeclado(FabricaTeclado f)
{
    fabrica() = std::move(f);
}

QWidget *criaTecladoNumerico(QLineEdit *alvo, QWidget *pai)
{
    if (fabrica())
        return fabrica()(alvo, pai);
    if (alvo)
        alvo->setFocus();
    return tecladoToqueNumerico(pai);
}

QWidget *tecladoToqueNumerico(QWidget *pai)
{
    auto *w = new QWidget(pai);
    w->setObjectName(QStringLiteral("pnTeclado"));
    auto *g = new QGridLayout(w);
    const char *teclas[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", ",", "0", "Del"};
    for (int i = 0; i < 12; ++i) {
        const QString rotulo = QString::fromLatin1(teclas[i]);
        auto *b = new QPushButton(rotulo, w);
        b->setObjectName(QStringLiteral("tecla_") + rotulo);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumHeight(50);
        // A digit's caption gives its key code: "7" is sent as Qt::Key_0 + 7, which is Qt::Key_7.
        QObject::connect(b, &QPushButton::clicked, w, [rotulo] {
            if (rotulo == QLatin1String("Del"))
                core::enviaTecla(Qt::Key_Backspace, QString());
            else if (rotulo == QLatin1String(","))
                core::enviaTecla(Qt::Key_Comma, rotulo);
            else
                core::enviaTecla(Qt::Key(Qt::Key_0 + rotulo.toInt()), rotulo);
        });
        g->addWidget(b, i / 3, i % 3);
    }
    return w;
}

} // namespace tables
