/*
 * Builds the frame its descendants fill: a main panel that takes the spare height, over a bar to
 * which novoBotao appends buttons.
 */
#include "core/uModelo.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace core {

TfrmModelo::~TfrmModelo()
{
    silenciaControles(this);
}

TfrmModelo::TfrmModelo(QWidget *owner) : QDialog(owner), m_teclas(new TeclasFormulario(this))
{
    m_teclas->enterComoTab = false;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    pnPrincipal = new QWidget(this);
    pnPrincipal->setObjectName(QStringLiteral("pnPrincipal"));
    raiz->addWidget(pnPrincipal, 1);
    pnBotoes = new QWidget(this);
    pnBotoes->setObjectName(QStringLiteral("pnBotoes"));
    m_barra = new QHBoxLayout(pnBotoes);
    m_barra->setContentsMargins(0, 4, 0, 0);
    // The stretch comes first, so buttons added later line up at the right edge.
    m_barra->addStretch(1);
    raiz->addWidget(pnBotoes);
}

QPushButton *TfrmModelo::novoBotao(const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pnBotoes);
    b->setObjectName(QLatin1String(nome));
    // Otherwise Enter in a field could press this button, as QDialog makes its push buttons
    // auto-default.
    b->setAutoDefault(false);
    m_barra->addWidget(b);
    return b;
}

} // namespace core
