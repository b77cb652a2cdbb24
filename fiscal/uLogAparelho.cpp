/*
 * Reads the given text file whole into a read-only memo when the dialog is built, and lets the
 * user copy that text to the clipboard. VisualizadorLogAparelho wraps this in a single call for
 * the settings screen.
 */
#include "fiscal/uLogAparelho.h"

#include "core/Dialogs.h"
#include "core/uPadrao.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace fiscal {

TfrmLogAparelho::TfrmLogAparelho(QWidget *owner, const QString &arquivo) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmLogAparelho"));
    setWindowTitle(QStringLiteral("Log Aparelho SAT"));
    auto *barra = new QHBoxLayout;
    btCopiarTudo = new QToolButton(this);
    btCopiarTudo->setObjectName(QStringLiteral("btCopiarTudo"));
    btCopiarTudo->setText(QStringLiteral("Copiar Tudo"));
    btSair = new QToolButton(this);
    btSair->setObjectName(QStringLiteral("btSair"));
    btSair->setText(QStringLiteral("Sair"));
    barra->addWidget(btCopiarTudo);
    barra->addWidget(btSair);
    barra->addStretch();
    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    mmoLog->setReadOnly(true);
    mmoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    layout->addWidget(mmoLog);
    resize(700, 500);

    QFile f(arquivo);
    // A file that cannot be opened leaves the memo empty; the dialog still opens and shows no
    // message.
    if (f.open(QIODevice::ReadOnly))
        mmoLog->setPlainText(QString::fromUtf8(f.readAll()));
    // setPlainText puts the cursor at the start, so the move to the end has to follow the load.
    mmoLog->moveCursor(QTextCursor::End);
    mmoLog->ensureCursorVisible();

    core::conecta(btCopiarTudo, this, &TfrmLogAparelho::btCopiarTudoClick);
    QObject::connect(btSair, &QToolButton::clicked, this, &QDialog::reject);
}

void TfrmLogAparelho::btCopiarTudoClick()
{
    // The selection is only visible feedback: the clipboard gets toPlainText(), which returns the
    // whole text whatever is selected.
    mmoLog->selectAll();
    QApplication::clipboard()->setText(mmoLog->toPlainText());
    core::informacao(QStringLiteral("Conteúdo copiado com sucesso!"));
}

void VisualizadorLogAparelho::mostra(const QString &arquivo)
{
    // With no active window the parent is null and the dialog opens as a top-level window.
    TfrmLogAparelho tela(QApplication::activeWindow(), arquivo);
    core::dialogs().exec(&tela);
}

} // namespace fiscal
