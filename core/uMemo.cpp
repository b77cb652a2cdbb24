/*
 * Asks the user for a justification and hands the text back to the caller. Chama_Justificativa
 * fills the memo, runs the dialog modally and reads the memo after acceptance. The confirm handler
 * refuses a blank text, so an empty result means the dialog was not confirmed.
 */
#include "core/uMemo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace core {

TfrmMemo::TfrmMemo(const QString &Nome_Janela, const QString &Titulo, const QString &Corpo_Titulo, QWidget *owner)
    : TfrmModelo(owner)
{
    setWindowTitle(Nome_Janela);
    auto *l = new QVBoxLayout(pnPrincipal);
    l->setContentsMargins(0, 0, 0, 0);
    lbTitulo = new QLabel(Titulo, pnPrincipal);
    edTitulo = new QLineEdit(Corpo_Titulo, pnPrincipal);
    edTitulo->setObjectName(QStringLiteral("edTitulo"));
    edTitulo->setReadOnly(true);
    lbObs = new QLabel(QStringLiteral("Justificativa"), pnPrincipal);
    Memo1 = new QPlainTextEdit(pnPrincipal);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    lbNumCaracteres = new QLabel(QStringLiteral("0 Caracter(es)"), pnPrincipal);
    lbNumCaracteres->setObjectName(QStringLiteral("lbNumCaracteres"));
    for (QWidget *w : {static_cast<QWidget *>(lbTitulo), static_cast<QWidget *>(edTitulo),
                       static_cast<QWidget *>(lbObs), static_cast<QWidget *>(Memo1),
                       static_cast<QWidget *>(lbNumCaracteres)})
        l->addWidget(w);
    btCancela = novoBotao("btCancela", QStringLiteral("Cancelar"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    conecta(btCancela, this, &TfrmMemo::btCancelaClick);
    conecta(btConfirma, this, &TfrmMemo::btConfirmaClick);
    conecta(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
    // Enter in the memo moves the focus to the confirm button instead of breaking the line, so a
    // second Enter can confirm.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (alvo == Memo1 && (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter)) {
            btConfirma->setFocus();
            return true;
        }
        return false;
    };
    resize(460, 300);
}

void TfrmMemo::Memo1Change()
{
    // Counts as the confirm check does, without outer blanks: "  abc " shows 3.
    lbNumCaracteres->setText(QStringLiteral("%1 Caracter(es)").arg(Memo1->toPlainText().trimmed().size()));
}

void TfrmMemo::btConfirmaClick()
{
    // Blanks and line breaks alone count as no text; the dialog stays open for another try.
    if (Memo1->toPlainText().trimmed().isEmpty()) {
        informacao(QStringLiteral("É necessário informar uma justificativa."));
        return;
    }
    accept();
}

void TfrmMemo::btCancelaClick()
{
    reject();
}

QString Chama_Justificativa(const QString &Nome_Janela, const QString &Titulo, const QString &Corpo_Titulo,
                            const QString &texto)
{
    TfrmMemo dlg(Nome_Janela, Titulo, Corpo_Titulo);
    // Setting the text fires textChanged, so the counter is right before the dialog appears.
    dlg.Memo1->setPlainText(texto);
    if (dialogs().exec(&dlg) != QDialog::Accepted)
        return {};
    // Returned as typed: the trimming above serves only the check and the counter.
    return dlg.Memo1->toPlainText();
}

} // namespace core
