#pragma once
// Scripted answers of the program's common dialogs, for the screen tests.
#include "core/uBuscaRegistro.h"
#include "core/uConfirmacaoSenha.h"
#include "testsupport/ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace testsupport {

// The password confirmation answered with the login and password; a confirmation it refuses is then cancelled.
inline void respondeConfirmacaoSenha(ScriptedDialogs &d, const QString &login, const QString &senha)
{
    d.answerDialog([login, senha](QDialog *dlg) {
        auto *f = static_cast<core::TfrmConfirmacaoSenha *>(dlg);
        f->edUsuario->setText(login);
        f->edSenha->setText(senha);
        f->btConfirma->click();
        if (f->isVisible())
            f->btCancelar->click();
        return f->result();
    });
}

// What a lookup listed when it opened and, after the typing, the values of the column read.
struct BuscaDigitada {
    int aoAbrir = -1;
    QStringList listados;
};

// The next lookup answered as a user searching as he types: `texto` typed in the search column `coluna`, then
// the row whose column `campo` of the query holds `escolha` chosen (none: cancelled).
inline void respondeBuscaDigitada(ScriptedDialogs &d, int coluna, const QString &texto, int campo, const QString &escolha,
                                  BuscaDigitada &visto)
{
    d.answerDialog([coluna, texto, campo, escolha, &visto](QDialog *dlg) {
        auto *b = qobject_cast<core::TfrmBuscaRegistro *>(dlg);
        if (!b)
            return int(QDialog::Rejected);
        visto.aoAbrir = b->qrBusca->rowCount();
        visto.listados.clear();
        b->cbCampoFiltro->setCurrentIndex(coluna);
        QTest::keyClicks(b->edBusca, texto);
        int escolhida = -1;
        for (int r = 0; r < b->qrBusca->rowCount(); ++r) {
            visto.listados << b->qrBusca->result().field(r, campo).asString();
            if (visto.listados.last() == escolha)
                escolhida = r;
        }
        if (escolhida < 0)
            return int(QDialog::Rejected);
        b->cxGrid1->selectRow(escolhida);
        b->btConfirma->click();
        return b->result();
    });
}

} // namespace testsupport
