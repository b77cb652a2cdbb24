/*
 * Builds the edit form for one add-on row of the table opcional, and the list that opens it. The
 * form's constructor names the query and binds its controls to columns; after that the overrides
 * work on the shared dataset qrCadastro and leave the rest of each action to the base class. The
 * list passes the base class a function that creates the form for a given id.
 */
#include "registers/uOpcional.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace registers {

using namespace core;

TfrmDetalheOpcional::TfrmDetalheOpcional(QWidget *owner, int id_opcional)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("id_opcional"), QStringLiteral("id_situacao"), id_opcional, true,
                                true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Opcional"));
    // The row is looked up by id and company together, so an id belonging to another company finds
    // nothing.
    DefineCadastro(QStringLiteral("select * from opcional where id_opcional = :id_opcional and id_empresa = :id_empresa"),
                   QStringLiteral("opcional"), QStringLiteral("id_empresa"));
    auto *layout = new QVBoxLayout(pnPrincipal);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    edCodigo = new QLineEdit(pnPrincipal);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->setMaxLength(100);
    edValor = new QDoubleSpinBox(pnPrincipal);
    edValor->setDecimals(2);
    // The spin box keeps the price within 0 to 999, so a negative price cannot be entered and
    // 999.50 is already too high.
    edValor->setRange(0, 999);
    edValor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(QStringLiteral("Descrição"), edDescricao);
    form->addRow(QStringLiteral("Valor"), edValor);
    grTipo = new QGroupBox(QStringLiteral("Tipo"), pnPrincipal);
    auto *lt = new QVBoxLayout(grTipo);
    cbTipo = new QComboBox(grTipo);
    // The position in this array is the code kept as item data: Geral is 0, the value
    // qrCadastroNewRecord gives, and Massa is 1. Reordering the names would change the meaning of
    // rows already stored.
    const char *tipos[] = {"Geral", "Massa", "Recheio", "Complemento", "Molho", "Cobertura"};
    for (int i = 0; i < 6; ++i)
        cbTipo->addItem(QString::fromUtf8(tipos[i]), i);
    lt->addWidget(cbTipo);
    layout->addWidget(grTipo);

    Vincula(edCodigo, QStringLiteral("id_opcional"));
    Vincula(edDescricao, QStringLiteral("descricao"), QStringLiteral("Descrição"));
    Vincula(edValor, QStringLiteral("valor"), QStringLiteral("Valor"));
    Vincula(cbTipo, QStringLiteral("tipo"), QStringLiteral("Tipo"));
    edCodigo->setReadOnly(true);
    teclas()->enterComoTab = true;
}

void TfrmDetalheOpcional::showEvent(QShowEvent *ev)
{
    // The setting is read at each showing. With types off the group is hidden and the form is 150
    // high instead of 215; the combo stays bound, so a new record keeps type 0.
    const bool tipos = settings_print::chaves::CKTRABALHARTIPOOPCIONAIS.ler();
    grTipo->setVisible(tipos);
    resize(width(), tipos ? 215 : 150);
    TfrmModeloCadastroSimples::showEvent(ev);
}

void TfrmDetalheOpcional::qrCadastroNewRecord()
{
    // The code shown is the one stored (the table has no default for it).
    qrCadastro.setValue(QStringLiteral("id_opcional"),
                        NovoId(QStringLiteral("opcional"), QStringLiteral("id_opcional"), RecProj().iEmp,
                               QStringLiteral("id_empresa")));
    qrCadastro.setValue(QStringLiteral("tipo"), 0);
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
}

void TfrmDetalheOpcional::btNovoClick()
{
    TfrmModeloCadastroSimples::btNovoClick();
    edDescricao->setFocus();
}

void TfrmDetalheOpcional::btSalvarClick()
{
    if (!qrCadastro.editando())
        return;
    // Taking the focus to the button makes the field being typed in lose it, so its end-of-edit
    // handling runs before the check and the save.
    btSalvar->setFocus();
    if (edDescricao->text().trimmed().isEmpty()) {
        informacao(QStringLiteral("Preencha o campo descrição!"));
        edDescricao->setFocus();
        return;
    }
    TfrmModeloCadastroSimples::btSalvarClick();
}

TfrmConsOpcionais::TfrmConsOpcionais(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Opcionais"), QStringLiteral("id_opcional"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheOpcional>(o, id); })
{
}

} // namespace registers
