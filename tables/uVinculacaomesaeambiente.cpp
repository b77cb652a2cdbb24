/*
 * Builds a dialog of four rows, each with an environment name and a from/to pair of table numbers,
 * filled from what lerAmbientes returns. One index, 0 to 3, ties together the widget arrays, the
 * values read and the row named in a refusal. Salvar gathers the rows, has recusaAmbientes judge
 * them, and only then calls gravaAmbientes and closes; Cancelar closes without writing.
 */
#include "tables/uVinculacaomesaeambiente.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "tables/CadastroMesa.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tables {

using namespace core;

TfrmVinculacaomesaeambiente::TfrmVinculacaomesaeambiente(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Vinculação mesa e ambiente"));
    auto *grade = new QGridLayout(pnPrincipal);
    grade->addWidget(new QLabel(QStringLiteral("Faixa de Mesas"), pnPrincipal), 0, 2, 1, 3);
    const AmbientesMesa atuais = lerAmbientes(conexao(), RecProj().iEmp);
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        grade->addWidget(new QLabel(QStringLiteral("Ambiente ") + n, pnPrincipal), i + 1, 0);
        edAmbiente[i] = new QLineEdit(pnPrincipal);
        edAmbiente[i]->setObjectName(QStringLiteral("edAmbiente") + n);
        edAmbiente[i]->setMaxLength(50);
        edAmbiente[i]->setText(atuais[i].nome);
        edDe[i] = new QSpinBox(pnPrincipal);
        edDe[i]->setObjectName(QStringLiteral("edDe") + n);
        edAte[i] = new QSpinBox(pnPrincipal);
        edAte[i]->setObjectName(QStringLiteral("edAte") + n);
        // The range must be set before the values: a QSpinBox starts with a maximum of 99, so a
        // stored 250 would be cut to 99.
        for (QSpinBox *s : {edDe[i], edAte[i]})
            s->setRange(0, 99999);
        edDe[i]->setValue(atuais[i].de);
        edAte[i]->setValue(atuais[i].ate);
        grade->addWidget(edAmbiente[i], i + 1, 1);
        grade->addWidget(new QLabel(QStringLiteral("De"), pnPrincipal), i + 1, 2);
        grade->addWidget(edDe[i], i + 1, 3);
        grade->addWidget(new QLabel(QStringLiteral("a"), pnPrincipal), i + 1, 4);
        grade->addWidget(edAte[i], i + 1, 5);
        // The first row gets no button, so btNaoUtilizar[0] stays null.
        if (i > 0) {
            btNaoUtilizar[i] = new QPushButton(QStringLiteral("Não Utilizar"), pnPrincipal);
            btNaoUtilizar[i]->setObjectName(QStringLiteral("btNaoUtilizar") + n);
            grade->addWidget(btNaoUtilizar[i], i + 1, 6);
            conecta(btNaoUtilizar[i], &QPushButton::clicked, this, [this, i] { btNaoUtilizarClick(i); });
        }
    }
    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmVinculacaomesaeambiente::btSalvarClick);
    conecta(btCancelar, this, &TfrmVinculacaomesaeambiente::btCancelarClick);
    teclas()->enterComoTab = true;
}

// Clears only the range and keeps the name; nothing is stored until Salvar.
void TfrmVinculacaomesaeambiente::btNaoUtilizarClick(int ambiente)
{
    edDe[ambiente]->setValue(0);
    edAte[ambiente]->setValue(0);
}

void TfrmVinculacaomesaeambiente::btSalvarClick()
{
    AmbientesMesa a;
    for (int i = 0; i < 4; ++i)
        a[i] = AmbienteMesa{edAmbiente[i]->text().trimmed(), edDe[i]->value(), edAte[i]->value()};
    // A refusal leaves the dialog open with the typed values. A negative ambiente points to no
    // row, so the focus is then left alone.
    if (const auto recusa = recusaAmbientes(a)) {
        aviso(recusa->texto, QStringLiteral("Atenção"));
        if (recusa->ambiente >= 0)
            edDe[recusa->ambiente]->setFocus();
        return;
    }
    gravaAmbientes(conexao(), RecProj().iEmp, a);
    accept();
}

void TfrmVinculacaomesaeambiente::btCancelarClick()
{
    reject();
}

} // namespace tables
