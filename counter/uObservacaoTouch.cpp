#include "counter/uObservacaoTouch.h"

#include "core/TecladoTouch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace counter {

TfrmObservacaoTouch::TfrmObservacaoTouch(QWidget *owner, const QString &observacao) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Observação no Item."));
    auto *raiz = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("ADICIONAR OBSERVAÇÃO NO ITEM"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    titulo->setAlignment(Qt::AlignCenter);
    raiz->addWidget(titulo);
    edObservacaoItem = new QPlainTextEdit(this);
    edObservacaoItem->setObjectName(QStringLiteral("edObservacaoItem"));
    raiz->addWidget(edObservacaoItem, 1);
    teclado = new core::TecladoLetras(this, false);
    raiz->addWidget(teclado);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    for (QPushButton *b : {btCancelar, btConfirmar}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(50);
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);
    connect(btConfirmar, &QPushButton::clicked, this, [this] {
        Tag = 1;
        accept();
    });
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        Tag = 0;
        reject();
    });
    connect(edObservacaoItem, &QPlainTextEdit::textChanged, this, [this] { maiusculas(); });
    edObservacaoItem->setPlainText(observacao);
}

QString TfrmObservacaoTouch::observacao() const
{
    return edObservacaoItem->toPlainText();
}

void TfrmObservacaoTouch::maiusculas()
{
    if (m_ajustando)
        return;
    const QString texto = edObservacaoItem->toPlainText();
    const QString maior = texto.toUpper();
    if (maior == texto)
        return;
    m_ajustando = true;
    const int pos = edObservacaoItem->textCursor().position();
    edObservacaoItem->setPlainText(maior);
    QTextCursor c = edObservacaoItem->textCursor();
    c.setPosition(qMin(pos, int(maior.size())));
    edObservacaoItem->setTextCursor(c);
    m_ajustando = false;
}

void TfrmObservacaoTouch::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    edObservacaoItem->setFocus();
}

} // namespace counter
