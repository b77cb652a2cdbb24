/*
 * Shows a memo above an on-screen letter keyboard and rewrites its text in capitals after each
 * change. The text handed to the constructor goes through the same conversion, because it is set
 * only after textChanged is connected.
 */
#include "counter/uObservacaoTouch.h"

#include "core/TecladoTouch.h"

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
    const core::BotoesConfirmacao botoes = core::botoesConfirmacaoTouch(this, &Tag);
    btCancelar = botoes.cancelar;
    btConfirmar = botoes.confirmar;
    raiz->addLayout(botoes.layout);
    connect(btConfirmar, &QPushButton::clicked, this, [this] {
        Tag = 1;
        accept();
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
    // The setPlainText below emits textChanged again and re-enters this method; the flag ends that
    // nested call at once.
    if (m_ajustando)
        return;
    const QString texto = edObservacaoItem->toPlainText();
    const QString maior = texto.toUpper();
    if (maior == texto)
        return;
    m_ajustando = true;
    // setPlainText sends the cursor back to the start, so its position is saved first and restored
    // afterwards. The cap keeps setPosition in range, as toUpper may change the length: "ß"
    // becomes "SS".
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
